// Names compared as the index compares them.
#include <gtest/gtest.h>

#include "names/name_rules.hpp"

namespace vx::names {
namespace {

// Each row pairs a spelling with the key that normalize_name must give. The what text is streamed
// into the failure message, so a failing row is named.
struct NormalizeRow {
    const char* what;
    const char* name;
    const char* key;
};

// A run of '-', '_' and '.' in any mix becomes one '-', so "a___...---b" gives "a-b". Separators
// at the ends are kept, not trimmed: "_a." gives "-a-". Bytes beyond ASCII pass through unchanged,
// and an empty name gives an empty key.
TEST(NameRules, normalize_folds_case_and_runs_of_separators) {
    const NormalizeRow rows[] = {
        {"already normal", "requests", "requests"},
        {"capitals", "Django", "django"},
        {"underscore", "typing_extensions", "typing-extensions"},
        {"dot", "zope.interface", "zope-interface"},
        {"mixed run", "a-_.b", "a-b"},
        {"long run", "a___...---b", "a-b"},
        {"leading and trailing", "_a.", "-a-"},
        {"non-ASCII stays", "Ä_b", "Ä-b"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(normalize_name(row.name), row.key) << row.what;
    }
}

// name is a std::string rather than a const char* so that rows can be built at run time from
// max_name_bytes.
struct ValidRow {
    const char* what;
    std::string name;
    bool valid;
};

// The last two rows pin the length limit exactly. max_name_bytes letters are accepted, and one
// letter more is refused.
TEST(NameRules, project_names_follow_the_packaging_rules) {
    const ValidRow rows[] = {
        {"one letter", "a", true},
        {"one digit", "0", true},
        {"separators inside", "zope.interface_x-y", true},
        {"capitals", "Django", true},
        {"leading separator", "-a", false},
        {"trailing separator", "a.", false},
        {"blank inside", "a b", false},
        {"markup", "a<b", false},
        {"entity", "a&amp;b", false},
        {"non-ASCII", "名字", false},
        {"empty", "", false},
        {"longest kept", std::string(max_name_bytes, 'a'), true},
        {"one byte over", std::string(max_name_bytes + 1, 'a'), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(is_project_name(row.name), row.valid) << row.what;
    }
}

// Only the first field of each line is taken as the name. The expected vector shows the keys come
// back normalized and in sorted order, and the empty line adds no key.
TEST(NameRules, installed_keys_are_the_normalized_first_fields) {
    const auto keys = installed_keys({"typing_extensions 4.9.0", "Django 5.0", "pip 24.0", ""});
    EXPECT_EQ(keys, (std::vector<std::string>{"django", "pip", "typing-extensions"}));
    EXPECT_TRUE(contains_key(keys, "typing-extensions"));
    // contains_key compares against the stored keys as they are, so a spelling that is not
    // normalized is not found.
    EXPECT_FALSE(contains_key(keys, "typing_extensions"));
}

}  // namespace
}  // namespace vx::names
