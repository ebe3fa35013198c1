// The cached list: written whole, read back whole, and a damaged file is no list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "names/name_cache.hpp"
#include "tests/support/temp_dir.hpp"

namespace vx::names {
namespace {

// The views point into the caller's vector, which stays alive for the whole build call.
NameIndex index_of(const std::vector<std::string>& names) {
    std::vector<std::string_view> views(names.begin(), names.end());
    return NameIndex::build(views);
}

// The last field is the one written as the checked line of the cache text.
const ListOrigin origin{"https://127.0.0.1:1/simple/", "\"abc\"", "Sat, 12 Dec 2026 10:00:00 GMT",
                        1'765'000'000};

// Names come back in the index's order, so Django, sorted by normalized key, is at place 0.
TEST(NameCache, a_list_reads_back_as_written) {
    const NameIndex index = index_of({"requests", "Django", "typing_extensions"});
    const auto read = read_cache_text(cache_file_text(origin, index));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->origin, origin);
    ASSERT_EQ(read->index->size(), 3u);
    EXPECT_EQ(read->index->shown(0), "Django");
    EXPECT_EQ(read->index->shown(2), "typing_extensions");
}

TEST(NameCache, validators_with_line_breaks_cannot_add_fields) {
    ListOrigin sly = origin;
    // Line breaks in a validator are dropped on writing, so the injected count line becomes part
    // of the etag, and the real count of 1 stands.
    sly.etag = "\"x\"\ncount 0\n\n";
    const auto read = read_cache_text(cache_file_text(sly, index_of({"a"})));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->origin.etag, "\"x\"count 0");
    EXPECT_EQ(read->index->size(), 1u);
}

struct DamageRow {
    const char* what;
    std::string from;  // replaced in the good text
    std::string to;
};

TEST(NameCache, a_damaged_file_is_no_list) {
    const std::string good =
        cache_file_text(origin, index_of({"alpha", "beta", "gamma", "Delta.Two"}));
    ASSERT_TRUE(read_cache_text(good).has_value());
    // Each row damages one spot: the format line, the name count, the check time, the sort order,
    // a repeat under normalization, a name with a blank, a NUL byte, or the blank line that ends
    // the header.
    const DamageRow rows[] = {
        {"another format", "verdanex index names 1", "verdanex index names 2"},
        {"count too high", "count 4", "count 5"},
        {"count too low", "count 4", "count 3"},
        {"count not a number", "count 4", "count four"},
        {"no check time", "checked 1765000000\n", ""},
        {"out of order", "alpha\nbeta", "beta\nalpha"},
        {"repeated name", "beta\n", "beta\nBeta\n"},
        {"no project name", "gamma", "gam ma"},
        {"binary bytes", "gamma", std::string("ga\0ma", 5)},
        {"header never ends", "\n\n", "\n"},
    };
    for (const auto& row : rows) {
        std::string damaged = good;
        const std::size_t at = damaged.find(row.from);
        // The fragment must be found, so a row cannot pass vacuously if the written format
        // changes.
        ASSERT_NE(at, std::string::npos) << row.what;
        damaged.replace(at, row.from.size(), row.to);
        EXPECT_FALSE(read_cache_text(damaged).has_value()) << row.what;
    }
    // Dropping the last three bytes cuts the final name short, and that must fail as well.
    EXPECT_FALSE(read_cache_text(good.substr(0, good.size() - 3)).has_value()) << "cut short";
    EXPECT_FALSE(read_cache_text("").has_value()) << "empty";
}

TEST(NameCache, saved_in_its_folder_and_a_failed_save_keeps_the_old_file) {
    test::TempDir home("vx-names-cache");
    const std::string path = home.str() + "/cache/verdanex/index-names";
    // The cache and verdanex folders do not exist yet, so saving has to create them.
    ASSERT_TRUE(save_cache(path, origin, index_of({"alpha"})));
    const auto loaded = load_cache(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->index->shown(0), "alpha");

    // A folder that cannot take the new file: the old list stays whole.
    const std::string old_text = test::read_file(path);
    const std::string folder = home.str() + "/cache/verdanex";
    // The folder is made read-only; access() shows whether this user can still write there, and in
    // that case no save is tried.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    const bool writes_anyway = access(folder.c_str(), W_OK) == 0;
    const bool saved = !writes_anyway && save_cache(path, origin, index_of({"beta"}));
    // Write permission is restored before any skip, so the temporary folder can still be removed.
    chmod(folder.c_str(), 0700);
    if (writes_anyway) {
        GTEST_SKIP() << "running as a user that writes anywhere";
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::read_file(path), old_text);
    EXPECT_FALSE(load_cache(home.str() + "/missing").has_value());
}

TEST(NameCache, the_default_file_follows_xdg_cache_home) {
    {
        // ScopedEnv restores the variable when its block ends, so this setting is gone before HOME
        // is set.
        test::ScopedEnv cache("XDG_CACHE_HOME", "/somewhere/cache");
        EXPECT_EQ(default_cache_file(), "/somewhere/cache/verdanex/index-names");
    }
    test::ScopedEnv home("HOME", "/home/someone");
    // An empty or relative XDG_CACHE_HOME is ignored, and the file goes under HOME/.cache instead.
    for (const char* unusable : {"", "relative/cache"}) {
        test::ScopedEnv cache("XDG_CACHE_HOME", std::string(unusable));
        EXPECT_EQ(default_cache_file(), "/home/someone/.cache/verdanex/index-names") << unusable;
    }
}

}  // namespace
}  // namespace vx::names
