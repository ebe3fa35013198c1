// The distribution's own interpreter (Debian marks it EXTERNALLY-MANAGED):
// the program says so once the list has loaded, and every operation that
// would change its packages explains itself before any pip command runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "packages/externally_managed.hpp"
#include "tests/support/index_suite.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Held as std::string so that EXPECT_EQ compares its text with each recorded confirmation.
const std::string question(packages::externally_managed_question);

// The first python3* directory under /usr/lib that holds the marker decides. The system counts as
// managed only if /usr/bin/python3 also exists.
bool system_python_is_managed() {
    for (const auto& entry : fs::directory_iterator("/usr/lib")) {
        if (entry.path().filename().string().starts_with("python3") &&
            fs::exists(entry.path() / "EXTERNALLY-MANAGED")) {
            return fs::exists("/usr/bin/python3");
        }
    }
    return false;
}

class ExternallyManagedGui : public IndexSuite<> {
protected:
    void SetUp() override {
        if (!system_python_is_managed()) {
            GTEST_SKIP() << "this system's python3 is not marked EXTERNALLY-MANAGED";
        }
        // The program is pointed at /usr/bin/ through sel=2 and r2, with info lookups sent to the
        // test index.
        program_ = std::make_unique<ProgramFixture>(ProgramOptions{
            .with_py = false,
            .config = "[com]\nsel=2\nr2=/usr/bin/\ninfo_host=" + index().host() + "\n",
            .pip = index().pip_settings()});
        ASSERT_EQ(program_->start(), core::StartupOutcome::ready);
        // SetUp returns only once the list has loaded and the notice has replaced the load message
        // in status(0).
        ASSERT_TRUE(wait_until([&] {
            return program_->unlocked() &&
                   program_->status(0) == packages::externally_managed_notice;
        })) << program_->status(0);
    }

    ProgramFixture& program() { return *program_; }
    std::unique_ptr<ProgramFixture> program_;
};

TEST_F(ExternallyManagedGui, the_notice_follows_the_list_and_lookup_still_works) {
    EXPECT_NE(program().status(0).find("由系统管理"), std::string::npos);
    EXPECT_FALSE(program().listed_names().empty());
    // Lookup changes nothing, so it runs normally on a managed interpreter.
    ASSERT_TRUE(search(program(), "vxdemo")) << program().status(0);
    EXPECT_EQ(program().text_of("var"), "2.0");
}

TEST_F(ExternallyManagedGui, changes_are_explained_before_pip_runs_and_never_forced) {
    ASSERT_TRUE(search(program(), "vxdemo")) << program().status(0);
    const std::string looked_up = program().status(0);
    FakePrompter& prompter = program().prompter();

    // One refusal is queued before each of the four actions: the install button and three menu
    // entries. Each action must ask exactly once.
    prompter.confirm_answers.push_back(false);
    program().find<QPushButton>("安装")->click();
    for (const char* entry : {"导 入", "批量卸载", "从文件安装"}) {
        prompter.confirm_answers.push_back(false);
        ASSERT_TRUE(choose(program(), entry)) << entry;
    }
    ASSERT_EQ(prompter.confirmations.size(), 4u);
    for (const std::string& asked : prompter.confirmations) {
        EXPECT_EQ(asked, question);
    }
    // Nothing was asked for, nothing ran, nothing failed.
    EXPECT_TRUE(prompter.file_dialogs.empty());
    EXPECT_TRUE(prompter.failures.empty());
    EXPECT_EQ(program().status(0), looked_up);
    EXPECT_TRUE(program().unlocked());
    EXPECT_FALSE(program().listed("vxdemo"));
}

TEST_F(ExternallyManagedGui, ok_offers_a_new_environment_in_the_chooser) {
    program().prompter().confirm_answers.push_back(true);
    ASSERT_TRUE(choose(program(), "导 入"));
    // Answering yes opens the chooser instead of running the operation.
    EXPECT_NE(program().controller().chooser_window(), nullptr);
    // The new environment is offered on this very interpreter.
    ASSERT_EQ(program().prompter().environment_questions.size(), 1u);
    // The second element of the recorded question is the interpreter the new environment would be
    // based on.
    EXPECT_EQ(program().prompter().environment_questions[0].second, "/usr/bin/python3");
    EXPECT_TRUE(program().prompter().file_dialogs.empty());
}

// Not a fixture test, so it runs on any system. A folder without an interpreter and a fresh venv
// both count as unmanaged, and /usr/bin/ is checked only where the system is managed.
TEST(ExternallyManaged, a_virtual_environment_and_a_missing_interpreter_are_not_managed) {
    TempDir folder("vx-managed");
    core::ShellRunner runner(folder.str());
    EXPECT_FALSE(packages::is_externally_managed(runner, folder.str() + "/"));
    PythonEnv env(folder.path() / "venv");
    EXPECT_FALSE(packages::is_externally_managed(runner, env.bin_dir()));
    if (system_python_is_managed()) {
        EXPECT_TRUE(packages::is_externally_managed(runner, "/usr/bin/"));
    }
}

}  // namespace
}  // namespace vx::test
