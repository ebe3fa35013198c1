// The lookup asks info_fallback's sources when the index host has no record:
// two local indexes, the first failing in each way, the second answering.
#include <gtest/gtest.h>

#include <functional>

#include "core/config_file.hpp"
#include "info/index_sources.hpp"
#include "info/package_lookup.hpp"
#include "tests/support/local_http.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"

namespace vx::test {
namespace {

class LookupFallbackGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        first_ = new PackageIndex();
        second_ = new PackageIndex();
    }
    static void TearDownTestSuite() {
        delete first_;
        delete second_;
        first_ = second_ = nullptr;
    }

    void SetUp() override {
        program_ = std::make_unique<ProgramFixture>(ProgramOptions{
            .config = "[com]\ninfo_host=" + first_->host() + "\n", .pip = first_->pip_settings()});
        ASSERT_EQ(program_->start(), core::StartupOutcome::ready);
        ASSERT_TRUE(program_->wait_until_unlocked());
    }
    void TearDown() override {
        for (PackageIndex* index : {first_, second_}) {
            index->set_faults({});
            index->set_json_reply("vxdemo", R"({"info": {"version": "2.0"}})");
        }
    }

    ProgramFixture& program() { return *program_; }
    core::ConfigFile config() const { return core::ConfigFile(program_->config_path().string()); }

    static std::string second_source() { return second_->json_url(std::string(info::name_marker)); }

    // Searches name and waits until the lookup has ended. When moved_to is
    // given, pane 0 must have named that source on the way.
    void search(const std::string& name, const std::string& moved_to = {}) {
        program().find<QLineEdit>("n")->setText(QString::fromStdString(name));
        program().find<QPushButton>("ss")->click();
        bool moved = false;
        const std::string moving = " 获取 " + name + " 信息 [换源] " + moved_to + " ...";
        ASSERT_TRUE(wait_until(
            [&] {
                moved = moved || program().status(0) == moving;
                // Done: with a record or a 404, or failed when no source answered.
                const std::string status = program().status(0);
                return (status == " 获取 " + name + " 信息 完成 OK ..." ||
                        status == " [失败] 获取 " + name + " 信息 失败 ...") &&
                       program().unlocked();
            },
            std::chrono::seconds(120)))
            << name << ": " << program().status(0);
        if (!moved_to.empty()) {
            EXPECT_TRUE(moved) << name << ": pane 0 never said " << moving;
        }
    }

    static PackageIndex* first_;
    static PackageIndex* second_;
    std::unique_ptr<ProgramFixture> program_;
};

PackageIndex* LookupFallbackGui::first_ = nullptr;
PackageIndex* LookupFallbackGui::second_ = nullptr;

TEST_F(LookupFallbackGui, a_failing_or_lagging_index_host_hands_over_to_the_next_source) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
    };
    const std::string closed = "127.0.0.1:" + std::to_string(closed_loopback_port());
    const std::vector<Row> rows = {
        {"refuses connections", [&] { config().write_config_value("info_host", closed); }},
        {"answers 500", [] { first_->set_faults({.fail_status = 500}); }},
        {"answers HTML",
         [] { first_->set_json_reply("vxdemo", "<html><body>mirror</body></html>"); }},
        {"says 404 (not synced yet)", [] { first_->set_json_reply("vxdemo", "404", 404); }},
    };
    const std::string second_host = "127.0.0.1:" + std::to_string(second_->port());
    for (const Row& row : rows) {
        config().write_config_value("info_host", first_->host());
        config().write_config_value("info_fallback", second_source());
        first_->set_json_reply("vxdemo", R"({"info": {"version": "2.0"}})");
        second_->set_json_reply("vxdemo", R"({"info": {"version": "9.1", "summary": "second"}})");
        // Slow enough for pane 0 to be seen naming the second source.
        second_->set_faults({.delay_seconds = 0.5});
        row.arrange();
        const std::size_t second_before = second_->requests().size();
        search("vxdemo", second_host);
        EXPECT_EQ(second_->requests().size(), second_before + 1) << row.name;
        EXPECT_EQ(program().text_of("var"), "9.1") << row.name;
        EXPECT_NE(program().text_of("minfo").find("摘要: second"), std::string::npos) << row.name;
        EXPECT_TRUE(program().enabled("安装")) << row.name;
        first_->set_faults({});
    }
}

TEST_F(LookupFallbackGui, an_index_host_with_the_record_is_the_only_one_asked) {
    config().write_config_value("info_fallback", second_source());
    const std::size_t second_before = second_->requests().size();
    search("vxapp");
    EXPECT_EQ(program().text_of("var"), "1.0");
    EXPECT_EQ(second_->requests().size(), second_before);
}

TEST_F(LookupFallbackGui, the_outcome_when_no_source_has_the_record) {
    struct Row {
        const char* name;
        std::string fallback;
        std::function<void()> arrange;
        bool not_found;  // the not-found panel, else the failure
    };
    const std::string refusing =
        "https://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/{name}";
    const std::vector<Row> rows = {
        {"both say 404", second_source(), [] {}, true},
        {"404, then the second refuses", refusing, [] {}, true},
        {"both fail", second_source(),
         [] {
             first_->set_faults({.fail_status = 500});
             second_->set_faults({.fail_status = 502});
         },
         false},
        {"no fallback: 500 ends it", "", [] { first_->set_faults({.fail_status = 500}); }, false},
        {"no fallback: 404 ends it", "", [] {}, true},
    };
    for (const Row& row : rows) {
        config().write_config_value("info_fallback", row.fallback);
        row.arrange();
        const std::size_t second_before = second_->requests().size();
        search("vxnowhere");
        if (row.not_found) {
            EXPECT_EQ(program().text_of("minfo"), info::not_found_text) << row.name;
        } else {
            EXPECT_TRUE(program().text_of("minfo").starts_with("[失败] 无法获取 包信息: "))
                << row.name << ": " << program().text_of("minfo");
        }
        EXPECT_EQ(program().status(0), row.not_found ? " 获取 vxnowhere 信息 完成 OK ..."
                                                     : " [失败] 获取 vxnowhere 信息 失败 ...")
            << row.name;
        EXPECT_EQ(program().text_of("var"), "") << row.name;
        EXPECT_FALSE(program().enabled("安装")) << row.name;
        EXPECT_TRUE(program().unlocked()) << row.name;
        const bool second_asked = row.fallback == second_source();
        EXPECT_EQ(second_->requests().size(), second_before + (second_asked ? 1 : 0)) << row.name;
        first_->set_faults({});
        second_->set_faults({});
    }
}

TEST_F(LookupFallbackGui, a_hostile_second_source_is_read_as_data_and_capped) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string version;
    };
    const std::filesystem::path canary = program().run_dir().path() / "canary";
    const std::vector<Row> rows = {
        {"200 MB, over the body cap", [] { second_->set_faults({.huge_bytes = 200 << 20}); }, ""},
        {"script that would make a canary",
         [&] {
             second_->set_json_reply(
                 "vxdemo", "(function(){ require('child_process').execSync('touch " +
                               canary.string() + "'); })(); ({\"info\": {\"version\": \"7.0\"}})");
         },
         ""},
        {"JSON nested 100,000 deep",
         [] {
             second_->set_json_reply("vxdemo",
                                     std::string(100'000, '[') + std::string(100'000, ']'));
         },
         ""},
        {"script text inside JSON strings",
         [&] {
             second_->set_json_reply(
                 "vxdemo", R"({"info": {"version": "8.0", "summary": "$(touch )" + canary.string() +
                               R"() <script>x()</script>"}})");
         },
         "8.0"},
    };
    config().write_config_value("info_fallback", second_source());
    for (const Row& row : rows) {
        first_->set_faults({.fail_status = 500});
        row.arrange();
        search("vxdemo");
        EXPECT_EQ(program().text_of("var"), row.version) << row.name;
        EXPECT_EQ(program().enabled("安装"), !row.version.empty()) << row.name;
        EXPECT_EQ(program().status(0).starts_with(" [失败] "), row.version.empty()) << row.name;
        EXPECT_FALSE(std::filesystem::exists(canary)) << row.name;
        first_->set_faults({});
        second_->set_faults({});
        second_->set_json_reply("vxdemo", R"({"info": {"version": "2.0"}})");
    }
}

}  // namespace
}  // namespace vx::test
