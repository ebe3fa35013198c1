// The environment check and first load on a real virtual environment: the
// interpreter's answer, pip.conf seeding, pip's presence, the core upgrade
// when pip asks for it, and what a broken interpreter shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/config_file.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/run_command.hpp"

namespace vx::test {
namespace {

bool contains(const std::vector<std::string>& items, const std::string& wanted) {
    return std::find(items.begin(), items.end(), wanted) != items.end();
}

// The config gives y2 as the mirror address and n0 as its label. The title ends with the Py/bin/
// directory under the run directory, the interpreter used when no other is configured.
TEST(EnvCheckGui, first_load_lists_the_environment_and_unlocks) {
    ProgramFixture program(
        {.config = "[com]\ny2=https://mirror.example/simple/\nn0=[当前]豆瓣源\n"});
    ASSERT_EQ(program.start(), core::StartupOutcome::ready);
    EXPECT_EQ(program.window().windowTitle().toStdString(),
              "Verdanex - " + program.run_dir_str() + "/Py/bin/");
    ASSERT_TRUE(program.wait_until_unlocked());

    EXPECT_EQ(program.status(0), " 加载 [已安装] 包 完成 OK ...");
    EXPECT_TRUE(program.status(3).starts_with("Python 3.")) << program.status(3);
    // The label from n0 follows "pip " in the third status field.
    EXPECT_EQ(program.status(2), "pip [当前]豆瓣源");
    const auto names = program.listed_names();
    EXPECT_TRUE(contains(names, "pip"));
    // The same count as pip list shows the tree neither drops nor adds packages.
    EXPECT_EQ(names.size(), program.py()->pip_list_names().size());
    // The hidden column holds the version pip reported.
    auto* list = program.find<QTreeWidget>("列表框");
    // Column 0 holds the name and is matched exactly, so a single row named pip is expected.
    const auto pip_rows = list->findItems("pip", Qt::MatchExactly, 0);
    ASSERT_EQ(pip_rows.size(), 1);
    EXPECT_EQ(pip_rows.front()->text(1).toStdString(), *program.py()->installed_version("pip"));

    // A user without pip configuration gets one with the second mirror.
    const std::string seeded = read_file(program.pip_environment().user_pip_conf());
    // The seeded file takes its index URL from y2.
    EXPECT_EQ(seeded, "[global]\nindex-url=https://mirror.example/simple/\n");
}

TEST(EnvCheckGui, an_existing_pip_configuration_is_never_touched) {
    struct Row {
        const char* name;
        bool legacy;  // $HOME/.pip/pip.conf instead of the XDG one
    };
    // Rows are copied by value from the initializer list. Each row gets a fresh program, so the
    // two cases share no files.
    for (const Row row : {Row{"xdg file", false}, Row{"legacy file", true}}) {
        ProgramFixture program({.config = "[com]\ny2=https://mirror.example/simple/\n"});
        const auto existing = row.legacy ? program.pip_environment().home() / ".pip" / "pip.conf"
                                         : program.pip_environment().user_pip_conf();
        write_file(existing, "[global]\ntimeout = 5\n");
        program.start();
        ASSERT_TRUE(program.wait_until_unlocked()) << row.name;
        EXPECT_EQ(read_file(existing), "[global]\ntimeout = 5\n") << row.name;
        // A legacy file also stops the XDG file from being created, so any existing user
        // configuration blocks seeding.
        EXPECT_EQ(std::filesystem::exists(program.pip_environment().user_pip_conf()), !row.legacy)
            << row.name;
    }
}

TEST(EnvCheckGui, missing_pip_in_py_shows_the_pip_message) {
    ProgramFixture program;
    // Only the pip script is removed. The interpreter still answers, so status(3) holds its
    // version while status(0) stays at the pip check.
    std::filesystem::remove(program.py()->root() / "bin" / "pip");
    program.start();
    ASSERT_TRUE(wait_until([&] { return program.visible("err"); }));
    // The Windows text, then what can be done on this system.
    EXPECT_EQ(program.text_of("err"),
              "Pip 异常, 请关闭软件 先运行【Quillomar】\n或 设置其它Python目录\n"
              "在本系统上: 点击下方按钮 选择其它 Python 解释器,\n或 运行 python3 -m venv \"" +
                  program.run_dir_str() + "/Py\" 重新建立 Py, 然后 重新打开本软件");
    // The program stays locked with an empty list, and the button named 选择 lets another
    // interpreter be chosen.
    EXPECT_EQ(program.status(0), " 检查 pip 包管理工具 ...");
    EXPECT_TRUE(program.status(3).starts_with("Python 3."));
    EXPECT_TRUE(program.visible("选择"));
    EXPECT_FALSE(program.unlocked());
    EXPECT_TRUE(program.listed_names().empty());
}

TEST(EnvCheckGui, an_interpreter_without_pip_shows_pip_s_words_in_the_error_not_in_the_list) {
    TempDir other("vx-nopip");
    // A venv made with --without-pip has an interpreter but no pip module at all.
    const auto venv = run_command({PythonEnv::base_interpreter(), "-m", "venv", "--without-pip",
                                   (other.path() / "env").string()});
    ASSERT_TRUE(venv.ok()) << venv.output;
    const std::string dir = (other.path() / "env" / "bin").string() + "/";
    // sel=2 with r2 points the program at that bin directory, with a trailing '/'. No Py directory
    // is made.
    ProgramFixture program({.with_py = false, .config = "[com]\nsel=2\nr2=" + dir + "\n"});
    program.start();
    ASSERT_TRUE(wait_until([&] { return program.visible("err"); }));
    const std::string error = program.text_of("err");
    EXPECT_TRUE(
        error.starts_with("Pip 异常, 请关闭软件 先运行【Quillomar】\n或 设置其它Python目录\n"))
        << error;
    // Python's own error text is appended to the fixed message, not shown in the package list.
    EXPECT_NE(error.find("No module named pip"), std::string::npos) << error;
    EXPECT_TRUE(program.listed_names().empty());
    EXPECT_FALSE(program.unlocked());
}

TEST(EnvCheckGui, pip_s_upgrade_notice_brings_the_core_packages_up_to_date) {
    PackageIndex index;
    const CoreUpgradeWheels upgrades = index.add_core_upgrade_wheels();
    // version_check=true lets pip print its upgrade notice, which starts the core upgrade. The
    // five-minute wait covers three installs.
    ProgramFixture program({.pip = index.pip_settings(/*version_check=*/true)});
    const std::string old_pip = *program.py()->installed_version("pip");
    ASSERT_NE(old_pip, upgrades.pip_version);
    program.start();
    ASSERT_TRUE(program.wait_until_unlocked(std::chrono::minutes(5)));

    EXPECT_EQ(*program.py()->installed_version("pip"), upgrades.pip_version);
    auto* list = program.find<QTreeWidget>("列表框");
    const auto pip_rows = list->findItems("pip", Qt::MatchExactly, 0);
    ASSERT_EQ(pip_rows.size(), 1);
    EXPECT_EQ(pip_rows.front()->text(1).toStdString(), upgrades.pip_version);
    // wheel is checked only when the index offers a newer wheel.
    if (!upgrades.wheel_version.empty()) {
        EXPECT_EQ(program.py()->installed_version("wheel"), upgrades.wheel_version);
    }
    const auto requests = index.requests();
    // The project pages of pip, setuptools and wheel must all have been requested from the index.
    for (const char* package : {"/simple/pip/", "/simple/setuptools/", "/simple/wheel/"}) {
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const std::string& r) {
            return r.find(package) != std::string::npos;
        })) << package;
    }
}

TEST(EnvCheckGui, a_cancel_during_the_core_upgrade_goes_on_to_load_the_list) {
    PackageIndex index;
    const CoreUpgradeWheels upgrades = index.add_core_upgrade_wheels();
    // The new pip arrives so slowly that only the cancel ends its download.
    index.set_faults({.slow_project = "pip", .slow_seconds_per_kib = 0.5});
    ProgramFixture program({.pip = index.pip_settings(/*version_check=*/true)});
    const std::string old_pip = *program.py()->installed_version("pip");
    program.start();
    ASSERT_TRUE(wait_until(
        [&] {
            // The panel title and the download text naming the new pip file show the cancel lands
            // during the pip step itself.
            return program.visible("输出") && program.text_of("输出标题") == "[更新核心]" &&
                   program.text_of("下载").find("pip-" + upgrades.pip_version) != std::string::npos;
        },
        std::chrono::minutes(3)))
        << program.text_of("输出内容");
    program.find<QPushButton>("取消")->click();

    // The index's requests are taken at the unlock, before the background
    // check for newer releases (which starts then) asks it about every package.
    std::vector<std::string> requests;
    ASSERT_TRUE(wait_until(
        [&] {
            if (!program.unlocked()) {
                return false;
            }
            requests = index.requests();
            return true;
        },
        std::chrono::minutes(3)))
        << program.status(0);
    EXPECT_EQ(program.status(0), " 加载 [已安装] 包 完成 OK ...");
    EXPECT_FALSE(program.visible("输出"));
    // The cancelled upgrade leaves the old pip installed, and the list reports that old version.
    EXPECT_EQ(*program.py()->installed_version("pip"), old_pip);
    auto* list = program.find<QTreeWidget>("列表框");
    const auto pip_rows = list->findItems("pip", Qt::MatchExactly, 0);
    ASSERT_EQ(pip_rows.size(), 1);
    EXPECT_EQ(pip_rows.front()->text(1).toStdString(), old_pip);
    // The upgrades after the cancelled one are given up too.
    EXPECT_FALSE(std::any_of(requests.begin(), requests.end(), [](const std::string& r) {
        return r.find("/simple/setuptools/") != std::string::npos;
    }));
}

}  // namespace
}  // namespace vx::test
