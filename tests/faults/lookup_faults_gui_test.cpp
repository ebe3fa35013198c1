// A package lookup against an index that fails or answers with hostile data:
// the lookup always ends, the window ends unlocked with the panel shown, no
// process is left behind and Config.ini stays as it was.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "core/config_file.hpp"
#include "tests/faults/fault_checks.hpp"
#include "tests/support/index_suite.hpp"
#include "tests/support/local_http.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

// Each test starts its own program against the index that IndexSuite shares across the suite, and
// the faults are cleared both before and after every test so that none carry over.
class LookupFaultsGui : public IndexSuite<> {
protected:
    // adopt_orphans runs before the base class sets up the shared index, so it comes before any
    // process the suite starts.
    static void SetUpTestSuite() {
        adopt_orphans();
        IndexSuite::SetUpTestSuite();
    }

    void SetUp() override {
        // The faults are cleared first, so start-up and the wait for the unlocked window run
        // against a sound index whatever the previous test left.
        index().set_faults({});
        // The config points info_host at the local index, and the pip settings point at it too.
        program_ = std::make_unique<ProgramFixture>(
            ProgramOptions{.config = "[com]\nn0=[当前]豆瓣源\ninfo_host=" + index().host() + "\n",
                           .pip = index().pip_settings()});
        ASSERT_EQ(program_->start(), core::StartupOutcome::ready);
        ASSERT_TRUE(program_->wait_until_unlocked());
        // Hostile rows embed this path in shell and script text; expect_clean_end fails if the
        // file ever exists.
        canary_ = program_->run_dir().path() / "canary";
    }
    // The faults are cleared here as well, so an ASSERT that leaves a row loop early cannot leave
    // a hang or drop active for the next test.
    void TearDown() override { index().set_faults({}); }

    ProgramFixture& program() { return *program_; }

    // Requests of the lookup's JSON interface; pip's background check for
    // newer releases asks the same index for its simple pages.
    static std::size_t lookup_requests() {
        // Only requests whose path holds "/pypi/web/pypi/" count. For example, one simple-page
        // request and two JSON requests give 2.
        const auto requests = index().requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [](const std::string& request) {
                return request.find("/pypi/web/pypi/") != std::string::npos;
            }));
    }

    // What every row must leave: an unlocked window showing the panel for the
    // name, no failure box, no child, the same Config.ini, no canary.
    void expect_clean_end(const std::string& row, const std::string& name,
                          const std::string& config_before, const ChildWatch& watch) {
        EXPECT_TRUE(program().unlocked()) << row;
        EXPECT_TRUE(program().visible("mn")) << row;
        EXPECT_EQ(program().text_of("mn"), name) << row;
        EXPECT_TRUE(program().prompter().failures.empty()) << row;
        // The watch is created before the lookup, so it judges only the processes started since
        // then.
        EXPECT_TRUE(watch.wait_until_clean()) << row << "\n" << watch.describe();
        // This is a byte-for-byte comparison with the copy read after the row's own arrange step,
        // so a deliberate info_host rewrite is part of the baseline.
        EXPECT_EQ(read_file(program().config_path()), config_before) << row;
        EXPECT_FALSE(std::filesystem::exists(canary_)) << row;
    }

    // The index gave no answer: the panel and the status bar say so.
    void expect_unreachable_index(const std::string& row) {
        EXPECT_EQ(program().text_of("var"), "") << row;
        EXPECT_FALSE(program().enabled("安装")) << row;
        EXPECT_TRUE(program().text_of("minfo").starts_with("[失败] 无法获取 包信息: ")) << row;
    }

    std::unique_ptr<ProgramFixture> program_;
    std::filesystem::path canary_;
};

TEST_F(LookupFaultsGui, a_failing_index_ends_the_lookup_reported_as_a_failure) {
    // reaches_index defaults to true. Only the refused-connection row clears it, because its host
    // is a closed loopback port and the index records nothing.
    struct Row {
        const char* name;
        std::function<void()> arrange;
        bool reaches_index = true;
    };
    // This writes into the running program's Config.ini, which each row's arrange step and the
    // loop use to switch info_host.
    const core::ConfigFile config(program().config_path().string());
    // The real host is kept so that info_host can be restored at the start of every row and after
    // the loop, undoing the refused-connection row.
    const std::string index_host = index().host();
    // The oversized row sends 200 << 20 = 209,715,200 bytes and must fail like the rest.
    const std::vector<Row> rows = {
        {"refuses connections",
         [&] {
             config.write_config_value("info_host",
                                       "127.0.0.1:" + std::to_string(closed_loopback_port()));
         },
         false},
        {"accepts and never answers", [] { index().set_faults({.hang = true}); }},
        {"sends 200 MB, over the body cap", [] { index().set_faults({.huge_bytes = 200 << 20}); }},
        {"closes without an answer", [] { index().set_faults({.drop = true}); }},
        {"answers 500", [] { index().set_faults({.fail_status = 500}); }},
    };
    // The order is: restore the host, arrange the fault, then snapshot the config. The snapshot
    // must follow arrange, or the refused row's own write would count as a change.
    for (const Row& row : rows) {
        config.write_config_value("info_host", index_host);
        row.arrange();
        const std::string config_before = read_file(program().config_path());
        const ChildWatch watch;
        // The check below allows exactly one new JSON request for a row that reaches the index,
        // and none otherwise. For example, 4 before gives 5 after, or stays 4 for the refused row.
        const std::size_t requests_before = lookup_requests();
        // The 120-second bound lets the hanging and trickling rows end on the program's own
        // limits; on failure the status bar is printed.
        ASSERT_TRUE(search(program(), "vxdemo", SearchBy::button, std::chrono::seconds(120)))
            << program().status(0);
        EXPECT_EQ(program().status(0), " [失败] 获取 vxdemo 信息 失败 ...") << row.name;
        EXPECT_EQ(lookup_requests(), requests_before + (row.reaches_index ? 1 : 0)) << row.name;
        expect_unreachable_index(row.name);
        expect_clean_end(row.name, "vxdemo", config_before, watch);
        // The faults are reset at the end of each row, so the next row's arrange starts from none.
        index().set_faults({});
    }
    // The index is fine again: the same window looks the package up as usual.
    config.write_config_value("info_host", index_host);
    // The index is back to normal here, so this search checks that the same window recovers
    // without a restart.
    ASSERT_TRUE(search(program(), "vxdemo", SearchBy::button, std::chrono::seconds(120)))
        << program().status(0);
    EXPECT_EQ(program().text_of("var"), "2.0");
}

TEST_F(LookupFaultsGui, hostile_replies_are_read_as_data_or_not_at_all) {
    using namespace std::string_literals;
    const std::string canary = canary_.string();
    struct Row {
        const char* name;
        std::string package;
        std::string body;
        // This is passed to set_faults; only the byte-by-byte row sets it, to 0.02.
        double trickle_seconds;
        std::string version;  // what the panel shows afterwards
        std::string in_info;  // a piece the information text holds
    };
    // An empty version means the lookup must fail outright. In the UTF-8 row the invalid bytes
    // must show as U+FFFD (EF BF BD). The NUL row uses an s literal so that the embedded NUL stays
    // in the body.
    const std::vector<Row> rows = {
        {"answers byte by byte", "vxslow",
         R"({"info": {"version": "1.5", "summary": "slow"}, "urls": []})", 0.02, "1.5",
         "摘要: slow"},
        {"invalid UTF-8", "vxutf",
         "{\"info\": {\"version\": \"3.0\", \"summary\": \"bad \xff\xfe\xc3 bytes\"}}", 0, "3.0",
         "bad \xef\xbf\xbd"},
        {"NUL bytes in a string", "vxnul",
         "{\"info\": {\"version\": \"5.0\", \"summary\": \"a\0b\"}}"s, 0, "", ""},
        {"JSON nested 100,000 deep", "vxdeep",
         std::string(100'000, '[') + std::string(100'000, ']'), 0, "", ""},
        {"objects nested 100,000 deep", "vxdeepobj",
         [] {
             // The body is an info object with version 6.0, then "x" holding 100,000 nested {"a":
             // objects around 1, closed by 100,000 braces plus one for the outer object. The row
             // expects no version, so the valid info is not used either.
             std::string body = "{\"info\": {\"version\": \"6.0\"}, \"x\": ";
             for (int i = 0; i < 100'000; ++i)
                 body += "{\"a\": ";
             body += "1";
             body += std::string(100'000, '}');
             return body + "}";
         }(),
         0, "", ""},
        {"script: endless loop", "vxloop", "1); while(1){}//", 0, "", ""},
        {"script: would make a canary", "vxcanary",
         "(function(){ var p = require('child_process'); p.execSync('touch " + canary +
             "'); })(); ({\"info\": {\"version\": \"7.0\"}})",
         0, "", ""},
        {"shell words", "vxshell", "$(touch " + canary + ") `touch " + canary + "`", 0, "", ""},
    };
    // set_faults names only trickle_seconds, so every other fault field takes its default for the
    // row.
    for (const Row& row : rows) {
        index().set_json_reply_bytes(row.package, row.body);
        index().set_faults({.trickle_seconds = row.trickle_seconds});
        const std::string config_before = read_file(program().config_path());
        const ChildWatch watch;
        ASSERT_TRUE(search(program(), row.package, SearchBy::button, std::chrono::seconds(120)))
            << program().status(0);
        EXPECT_EQ(program().text_of("var"), row.version) << row.name;
        // Rows with a version must enable the "安装" button and show in_info somewhere in the
        // information text.
        if (row.version.empty()) {
            // No source gave usable data: the lookup says it failed.
            expect_unreachable_index(row.name);
            EXPECT_EQ(program().status(0), " [失败] 获取 " + row.package + " 信息 失败 ...")
                << row.name;
        } else {
            EXPECT_TRUE(program().enabled("安装")) << row.name;
            EXPECT_NE(program().text_of("minfo").find(row.in_info), std::string::npos)
                << row.name << "\n"
                << program().text_of("minfo");
        }
        expect_clean_end(row.name, row.package, config_before, watch);
    }
}

}  // namespace
}  // namespace vx::test
