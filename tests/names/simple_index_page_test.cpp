// Reading the project names out of an index's project list page, including
// pages that are no name list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names/simple_index_page.hpp"
#include "tests/support/simple_pages.hpp"

namespace vx::names {
namespace {

// A page that yields no list becomes the marker entry, so a single vector comparison covers both
// cases.
std::vector<std::string> read_names(const std::string& page) {
    const auto names = read_simple_index(page);
    if (!names) {
        return {"(no list)"};
    }
    return {names->begin(), names->end()};
}

// The page mixes upper-case tags, single quotes, a tab before href, extra attributes and
// whitespace around the text, and the text is read trimmed. Tags such as abbr and area that merely
// begin with 'a' give no names.
TEST(SimpleIndexPage, reads_the_anchor_texts_in_page_order) {
    const std::string page =
        "<!DOCTYPE html><html><head><title>Simple index</title></head><body>\n"
        "<a href=\"/simple/zope-interface/\">zope.interface</a><br/>\n"
        "<A HREF='/simple/django/'>\n  Django\n</A>\n"
        "<a\thref=\"/simple/typing-extensions/\" data-x=\"1\">typing_extensions</a>\n"
        "<abbr>notaname</abbr><area href=x>alsonot</area>\n"
        "</body></html>";
    EXPECT_EQ(read_names(page),
              (std::vector<std::string>{"zope.interface", "Django", "typing_extensions"}));
}

// Anchors whose text is no project name are skipped one by one: blanks inside, empty text, a
// leading separator, entity text. The page still counts as a list because valid anchors remain.
TEST(SimpleIndexPage, skips_anchors_whose_text_is_no_project_name) {
    const std::string page =
        "<a href=\"/simple/a/\">a</a><a href=\"#\">two words</a><a href=\"#\"></a>"
        "<a href=\"#\">-lead</a><a href=\"#\">&lt;x&gt;</a><a href=\"/simple/b/\">b</a>";
    EXPECT_EQ(read_names(page), (std::vector<std::string>{"a", "b"}));
}

TEST(SimpleIndexPage, reads_a_generated_page_whole) {
    const auto names = test::generated_project_names(2000);
    EXPECT_EQ(read_names(test::simple_index_page(names)), names);
}

struct HostileRow {
    const char* what;
    std::string page;
};

// Unlike the skipped anchors above, each of these rows refuses the whole page, even after a good
// anchor. The NUL row passes its length, 17, so the embedded zero byte stays in the string. The
// last row makes the page exactly max_page_bytes + 1 bytes long.
TEST(SimpleIndexPage, a_page_that_is_no_name_list_gives_nothing) {
    const std::string good = "<a href=\"/simple/a/\">a</a>\n";
    const HostileRow rows[] = {
        {"empty", ""},
        {"no anchors", "<html><body><p>Service unavailable</p></body></html>"},
        {"JSON instead of HTML", "{\"projects\": [{\"name\": \"a\"}]}"},
        {"megabyte-long name", good + "<a href=\"#\">" + std::string(1 << 20, 'a') + "</a>"},
        {"megabyte-long name at the end, unclosed",
         good + "<a href=#>" + std::string(1 << 20, 'b')},
        {"megabyte-long tag", good + "<a href=\"" + std::string(1 << 20, 'h') + "\">c</a>"},
        {"unclosed tag at the end", good + "<a href=\"" + std::string(5000, 'h')},
        {"NUL byte", good + std::string("<a href=#>b\0c</a>", 17)},
        {"binary bytes", good + "\x01\x02\x7f\x1b[0m" + good},
        {"one byte over the cap", good + std::string(max_page_bytes - good.size() + 1, ' ')},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(read_simple_index(row.page).has_value()) << row.what;
    }
}

// The page is exactly max_page_bytes long. Non-ASCII text outside the anchors does not count as
// binary bytes.
TEST(SimpleIndexPage, a_page_at_the_cap_and_non_ascii_text_are_still_read) {
    const std::string good = "<p>Überblick</p><a href=\"/simple/a/\">a</a>\n";
    EXPECT_EQ(read_names(good + std::string(max_page_bytes - good.size(), ' ')),
              (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace vx::names
