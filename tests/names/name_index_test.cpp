// The type-ahead's answers: prefix matches first (the name itself, then the
// shortest), then names that contain the text; installed names marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "names/name_index.hpp"
#include "names/name_rules.hpp"
#include "tests/support/simple_pages.hpp"

namespace vx::names {
namespace {

NameIndex index_of(const std::vector<std::string>& names) {
    std::vector<std::string_view> views(names.begin(), names.end());
    return NameIndex::build(views);
}

// Only the names are kept, without the installed flags, for comparing against plain lists.
std::vector<std::string> shown(const std::vector<Suggestion>& suggestions) {
    std::vector<std::string> names;
    for (const auto& suggestion : suggestions) {
        names.push_back(suggestion.name);
    }
    return names;
}

// An absent name gives names.size(), so a place below the size means the name is present.
std::size_t place_of(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

TEST(NameIndex, keeps_names_as_spelt_in_normalized_order_without_repeats) {
    // Zope.Interface and zope_interface share the key zope-interface: only the first spelling is
    // kept, and names sort by key, so A comes before b regardless of case.
    const NameIndex index = index_of({"Zope.Interface", "b", "zope_interface", "A"});
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index.shown(0), "A");
    EXPECT_EQ(index.shown(1), "b");
    EXPECT_EQ(index.shown(2), "Zope.Interface");  // the first spelling stays
    EXPECT_EQ(index.key(2), "zope-interface");
}

struct SuggestRow {
    const char* what;
    const char* typed;
    std::vector<std::string> expected;
};

TEST(NameIndex, suggests_prefix_matches_by_length_then_names_that_contain_the_text) {
    const NameIndex index =
        index_of({"pip-requests-thing", "requests-oauthlib", "requests", "grequests", "req", "reqs",
                  "typing_extensions", "typing", "Django", "django-rest", "mydjango"});
    // For Req, the prefix matches come first by length: req (3), reqs (4), requests (8),
    // requests-oauthlib (17). After them come the names that only contain the text. Typed text is
    // trimmed and normalized, so the run requests-- becomes requests-, which plain requests does
    // not match.
    const SuggestRow rows[] = {
        {"capitals typed",
         "Req",
         {"req", "reqs", "requests", "requests-oauthlib", "grequests", "pip-requests-thing"}},
        {"underscore typed for a hyphen", "typing_ext", {"typing_extensions"}},
        {"dot typed for an underscore", "TYPING.EXTENSIONS", {"typing_extensions"}},
        {"the exact name first", "django", {"Django", "django-rest", "mydjango"}},
        {"blanks around the text", "  typing ", {"typing", "typing_extensions"}},
        {"a run of separators typed", "requests--", {"requests-oauthlib", "pip-requests-thing"}},
        {"contained only", "oauth", {"requests-oauthlib"}},
        {"no match", "zzz", {}},
        {"nothing typed", "", {}},
        {"only separators typed", "-_", {}},
        {"not a name at all", "名字", {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(shown(index.suggest(row.typed, 50)), row.expected) << row.what;
    }
}

TEST(NameIndex, marks_installed_names_whatever_their_spelling) {
    const NameIndex index = index_of({"typing_extensions", "typing", "Django"});
    // Each line is a name and a version; the name is normalized, so typing-extensions marks
    // typing_extensions.
    const auto installed = installed_keys({"typing-extensions 4.0", "django 5.0"});
    EXPECT_EQ(index.suggest("typ", 50, installed),
              (std::vector<Suggestion>{{"typing", false}, {"typing_extensions", true}}));
    EXPECT_EQ(index.suggest("DJ", 50, installed), (std::vector<Suggestion>{{"Django", true}}));
}

TEST(NameIndex, stops_at_the_limit_with_the_shortest_prefix_matches) {
    std::vector<std::string> names;
    // Name i is pkg, then i%7 letters x, then i, so pkg0, pkg7 and pkg14 have no x. With a limit
    // of 3, the 4-character pkg0 and pkg7 come first, then pkg14, which sorts before the equally
    // long pkgx1.
    for (int i = 0; i < 300; ++i) {
        names.push_back("pkg" + std::string(static_cast<std::size_t>(i % 7), 'x') +
                        std::to_string(i));
    }
    names.push_back("a-pkg");
    const NameIndex index = index_of(names);
    const auto suggestions = shown(index.suggest("pkg", 50));
    ASSERT_EQ(suggestions.size(), 50u);
    for (std::size_t i = 1; i < suggestions.size(); ++i) {
        EXPECT_LE(suggestions[i - 1].size(), suggestions[i].size()) << i;
    }
    EXPECT_EQ(suggestions.front(), "pkg0");
    // a-pkg only contains pkg, and the 300 prefix matches fill all 50 places, so it is absent.
    EXPECT_EQ(place_of(suggestions, "a-pkg"), suggestions.size());  // prefix matches fill it
    EXPECT_EQ(shown(index.suggest("pkg", 3)), (std::vector<std::string>{"pkg0", "pkg7", "pkg14"}));
}

TEST(NameIndex, over_a_generated_list_of_600000_names) {
    const auto names = test::generated_project_names(600'000);
    const NameIndex index = index_of(names);
    // An equal size shows that no two generated names collapse to one key.
    ASSERT_EQ(index.size(), names.size());

    const auto req = shown(index.suggest("Req", 50));
    ASSERT_LT(place_of(req, "requests"), req.size());
    EXPECT_LT(place_of(req, "requests"), place_of(req, "pip-requests-thing"));
    const auto typing = shown(index.suggest("typing_ext", 50));
    EXPECT_EQ(typing.front(), "typing_extensions");
    // Every answer for a common text is a real match, at most 50 of them.
    const auto data = index.suggest("data", 50);
    EXPECT_EQ(data.size(), 50u);
    for (const auto& suggestion : data) {
        EXPECT_NE(normalize_name(suggestion.name).find("data"), std::string::npos)
            << suggestion.name;
    }
}

}  // namespace
}  // namespace vx::names
