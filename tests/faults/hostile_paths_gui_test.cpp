// The run folder and the Python folder named with blanks, quotes, "$",
// backticks and non-ASCII letters: the program starts, lists, installs and
// uninstalls there with real pip, and no name is ever run as a command.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include "core/config_file.hpp"
#include "tests/faults/fault_checks.hpp"
#include "tests/support/index_suite.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Would make a "vxcanary" file if it ever reached a shell unquoted.
const std::string hostile_name =
    "sp ace 'single' \"double\" $HOME $(touch vxcanary) `touch vxcanary` ;& 包 é";

class HostilePathsGui : public IndexSuite<> {
protected:
    static void SetUpTestSuite() {
        adopt_orphans();
        IndexSuite::SetUpTestSuite();
    }

    static void install_and_uninstall(ProgramFixture& program, PythonEnv& py) {
        ASSERT_TRUE(search(program, "vxdemo"));
        ASSERT_EQ(program.text_of("var"), "2.0");
        confirm_and_press(program, "安装");
        ASSERT_TRUE(wait_for_reload(program)) << program.status(0);
        EXPECT_TRUE(program.listed("vxdemo"));
        EXPECT_EQ(py.installed_version("vxdemo"), "2.0");

        ASSERT_TRUE(click_listed(program, "vxdemo"));
        confirm_and_press(program, "卸载");
        ASSERT_TRUE(wait_for_reload(program)) << program.status(0);
        EXPECT_FALSE(program.listed("vxdemo"));
        EXPECT_FALSE(py.installed_version("vxdemo"));
    }
};

TEST_F(HostilePathsGui, the_program_works_in_folders_with_shell_characters_in_their_names) {
    struct Row {
        const char* name;
        bool own_py_folder;  // slot 2 in a folder of its own, else the run folder's Py
    };
    for (const Row row : {Row{"run folder", false}, Row{"Python folder", true}}) {
        const ChildWatch watch;
        TempDir base("vx-hostile");
        const fs::path hostile = base.path() / hostile_name;
        fs::create_directories(hostile);
        // Every temporary folder of the program below lands in the hostile
        // one: run folder, runtime folder, HOME and pip's folders.
        ScopedEnv tmpdir("TMPDIR", hostile.string());
        std::unique_ptr<PythonEnv> own_py;
        std::string config = "[com]\ninfo_host=" + index().host() + "\n";
        if (row.own_py_folder) {
            own_py = std::make_unique<PythonEnv>(hostile / ("py " + hostile_name));
            config += "sel=2\nr2=" + own_py->bin_dir() + "\n";
        }
        ProgramFixture program(
            {.with_py = !row.own_py_folder, .config = config, .pip = index().pip_settings()});
        PythonEnv& py = own_py ? *own_py : *program.py();
        ASSERT_NE(program.run_dir_str().find(hostile_name), std::string::npos);

        ASSERT_EQ(program.start(), core::StartupOutcome::ready) << row.name;
        ASSERT_TRUE(program.wait_until_unlocked()) << row.name << ": " << program.text_of("err");
        EXPECT_EQ(
            program.window().windowTitle().toStdString(),
            "Verdanex - " + (row.own_py_folder ? py.bin_dir() : program.run_dir_str() + "/Py/bin/"))
            << row.name;
        EXPECT_TRUE(program.status(3).starts_with("Python 3.")) << row.name;
        EXPECT_TRUE(program.listed("pip")) << row.name;

        install_and_uninstall(program, py);

        const core::ConfigFile file(program.config_path().string());
        EXPECT_EQ(file.read_config_value("r1"), program.run_dir_str() + "/Py/bin/") << row.name;
        if (row.own_py_folder) {
            EXPECT_EQ(file.read_config_value("r2"), py.bin_dir()) << row.name;
        }
        EXPECT_TRUE(program.prompter().failures.empty()) << row.name;
        for (const auto& entry : fs::recursive_directory_iterator(base.path())) {
            EXPECT_NE(entry.path().filename(), "vxcanary") << row.name << ": " << entry.path();
        }
        EXPECT_FALSE(fs::exists(fs::current_path() / "vxcanary")) << row.name;
        program.stop();
        EXPECT_TRUE(watch.wait_until_clean()) << row.name << "\n" << watch.describe();
    }
}

}  // namespace
}  // namespace vx::test
