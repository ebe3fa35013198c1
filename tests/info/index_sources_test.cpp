// The lookup's list of sources: which info_fallback words count, how the
// name goes in, and how the replies of the sources decide the outcome.
#include <gtest/gtest.h>

#include "info/index_sources.hpp"

namespace vx::info {
namespace {

TEST(FallbackTemplates, keeps_http_addresses_with_the_marker_in_order) {
    struct Row {
        const char* name;
        std::string value;
        std::vector<std::string> templates;
    };
    const std::vector<Row> rows = {
        {"empty: no fallback", "", {}},
        {"blanks only", "  \t ", {}},
        {"the shipped default",
         "https://pypi.org/pypi/{name}/json",
         {"https://pypi.org/pypi/{name}/json"}},
        {"two, blanks around and between",
         "  http://a.test/{name}  https://b.test/x?p={name} ",
         {"http://a.test/{name}", "https://b.test/x?p={name}"}},
        {"no marker: the same page for every name", "https://pypi.org/pypi/json", {}},
        {"not http(s)", "file:///etc/{name} ftp://x.test/{name}", {}},
        {"quotes are no address", "https://x.test/'{name}'", {}},
        {"a bad word between good ones",
         "https://a.test/{name} nonsense https://b.test/{name}",
         {"https://a.test/{name}", "https://b.test/{name}"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fallback_templates(row.value), row.templates) << row.name;
    }
}

TEST(FillTemplate, puts_the_encoded_name_at_every_marker) {
    EXPECT_EQ(fill_template("https://pypi.org/pypi/{name}/json", "vx_demo.x-1"),
              "https://pypi.org/pypi/vx_demo.x-1/json");
    EXPECT_EQ(fill_template("https://a.test/{name}?q={name}", "a/b c"),
              "https://a.test/a%2Fb%20c?q=a%2Fb%20c");
}

TEST(AddressHost, names_host_and_port_without_user_info) {
    EXPECT_EQ(address_host("https://pypi.org/pypi/x/json"), "pypi.org");
    EXPECT_EQ(address_host("http://127.0.0.1:8080?x"), "127.0.0.1:8080");
    EXPECT_EQ(address_host("https://user:secret@mirror.test:444/x"), "mirror.test:444");
}

TEST(JudgeReply, tells_record_not_found_and_failure_apart) {
    struct Row {
        const char* name;
        SourceReply reply;
        SourceVerdict verdict;
    };
    const std::vector<Row> rows = {
        {"200 with JSON", {200, "{}", true}, SourceVerdict::record},
        {"404 status", {404, "Not Found", false}, SourceVerdict::not_found},
        {"404 status with JSON",
         {404, R"({"message": "Not Found"})", true},
         SourceVerdict::not_found},
        {"the text 404 with 200", {200, "404", false}, SourceVerdict::not_found},
        {"no connection", {0, "", false}, SourceVerdict::failed},
        {"500 with JSON", {500, "{}", true}, SourceVerdict::failed},
        {"200 with HTML", {200, "<html></html>", false}, SourceVerdict::failed},
        {"redirect not followed", {301, "", false}, SourceVerdict::failed},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(judge_reply(row.reply), row.verdict) << row.name;
    }
}

TEST(AskSources, stops_at_the_first_record_and_counts_404_only_from_those_that_knew) {
    struct Row {
        const char* name;
        std::vector<SourceReply> replies;
        SourceVerdict verdict;
        std::size_t source;
        std::size_t asked;
    };
    const SourceReply record{200, "{}", true};
    const SourceReply missing{404, "404", false};
    const SourceReply down{0, "", false};
    const SourceReply broken{500, "error", false};
    const std::vector<Row> rows = {
        {"first has it", {record, record}, SourceVerdict::record, 0, 1},
        {"first down, second has it", {down, record}, SourceVerdict::record, 1, 2},
        {"first lags (404), second has it", {missing, record}, SourceVerdict::record, 1, 2},
        {"both 404", {missing, missing}, SourceVerdict::not_found, 0, 2},
        {"404, then down", {missing, down}, SourceVerdict::not_found, 0, 2},
        {"down, then 404", {broken, missing}, SourceVerdict::not_found, 0, 2},
        {"both fail", {broken, down}, SourceVerdict::failed, 0, 2},
        {"one source that fails", {broken}, SourceVerdict::failed, 0, 1},
    };
    for (const Row& row : rows) {
        std::vector<std::string> addresses;
        for (std::size_t i = 0; i < row.replies.size(); ++i) {
            addresses.push_back("https://s" + std::to_string(i) + ".test/");
        }
        std::vector<std::string> asked;
        std::vector<std::string> announced;
        const SourceSearch search = ask_sources(
            addresses,
            [&](const std::string& address) {
                asked.push_back(address);
                return row.replies[asked.size() - 1];
            },
            [&](const std::string& next) { announced.push_back(next); });
        EXPECT_EQ(search.verdict, row.verdict) << row.name;
        EXPECT_EQ(search.source, row.source) << row.name;
        EXPECT_EQ(asked.size(), row.asked) << row.name;
        // Every move to another source is announced before it is asked.
        EXPECT_EQ(announced,
                  std::vector<std::string>(asked.begin() + (asked.empty() ? 0 : 1), asked.end()))
            << row.name;
    }
}

}  // namespace
}  // namespace vx::info
