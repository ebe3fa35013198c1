/*
 * Checks compare_versions and newest_first against pip's version order. Each row names its case,
 * and that name is attached to any failure message. compare_versions is expected to return -1, 0
 * or 1. Ordered rows are checked in both directions, so each pair must give the opposite sign when
 * swapped. newest_first must place strings that are not versions after every real release, and
 * must return an empty list for empty input.
 */
#include "packages/version_order.hpp"

#include <gtest/gtest.h>

namespace vx::packages {
namespace {

TEST(CompareVersions, follows_pips_order) {
    struct Row {
        const char* name;
        const char* older;
        const char* newer;
    };
    // Rows are ordered pairs. "no version is oldest" puts an unparseable string below every
    // release. "big numbers" uses segments above the 32-bit range (99999999999 and 100000000000)
    // that must still compare by value.
    const Row rows[] = {
        {"numbers, not letters", "9.0", "10.0"},
        {"longer release", "1.0", "1.0.1"},
        {"release candidate before the release", "2.0rc1", "2.0"},
        {"alpha before beta", "1.0a2", "1.0b1"},
        {"beta before candidate", "1.0b9", "1.0rc1"},
        {"c is a candidate", "1.0b1", "1.0c1"},
        {"development before pre-release", "1.0.dev1", "1.0a1"},
        {"development of a pre-release", "1.0a1.dev1", "1.0a1"},
        {"post after release", "1.0", "1.0.post1"},
        {"post after pre of the next", "1.0.post1", "1.1a1"},
        {"development of a post", "1.0.post1.dev1", "1.0.post1"},
        {"epoch beats release", "2020.1", "1!0.1"},
        {"local after plain", "1.0", "1.0+local"},
        {"local number after local word", "1.0+abc", "1.0+5"},
        {"longer local", "1.0+ubuntu", "1.0+ubuntu.1"},
        {"implicit post number", "1.0", "1.0-1"},
        {"no version is oldest", "not a version", "0.0.1"},
        {"big numbers", "1.99999999999", "1.100000000000"},
    };
    for (const Row& row : rows) {
        // Both calls are needed: a comparison that returned -1 for every pair would pass the first
        // check and fail the second.
        EXPECT_EQ(compare_versions(row.older, row.newer), -1) << row.name;
        EXPECT_EQ(compare_versions(row.newer, row.older), 1) << row.name;
    }
}

TEST(CompareVersions, counts_spellings_of_one_version_as_equal) {
    struct Row {
        const char* name;
        const char* a;
        const char* b;
    };
    // Each pair is a different spelling that must compare as equal. These are checked in one
    // direction only.
    const Row rows[] = {
        {"trailing zeros", "1.0", "1.0.0"},
        {"upper case", "1.0RC1", "1.0rc1"},
        {"spelled out", "1.0alpha1", "1.0a1"},
        {"separators", "1.0-rc.1", "1.0rc1"},
        {"leading v", "v1.2", "1.2"},
        {"implicit pre number", "1.0a", "1.0a0"},
        {"rev is post", "1.0rev2", "1.0.post2"},
        {"zero epoch", "0!1.0", "1.0"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(compare_versions(row.a, row.b), 0) << row.name;
    }
}

TEST(NewestFirst, sorts_releases_as_pip_would_list_them) {
    // Expected order, traced: 10.0 sorts above 9.0 by number, not text. Next come 2.0.post1, then
    // 2.0, then 2.0rc1, then 1.0 above 1.0.dev0. "junk" is no version and comes last.
    EXPECT_EQ(
        newest_first({"1.0", "10.0", "2.0rc1", "9.0", "2.0", "1.0.dev0", "junk", "2.0.post1"}),
        (std::vector<std::string>{"10.0", "9.0", "2.0.post1", "2.0", "2.0rc1", "1.0", "1.0.dev0",
                                  "junk"}));
    EXPECT_TRUE(newest_first({}).empty());
}

}  // namespace
}  // namespace vx::packages
