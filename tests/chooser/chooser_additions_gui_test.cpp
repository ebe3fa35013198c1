// The chooser's additions with real interpreters: a new environment made from
// the selected row appears as a row and can be chosen, the program then works
// on it; a failing or cancelled creation leaves nothing; an added interpreter stays listed
// across starts, is marked once it no longer starts and can be taken off the
// list; a file that is no Python 3 is refused.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTreeWidget>

#include <filesystem>

#include "core/config_file.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"
#include "ui/chooser_window.hpp"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Null when choose() reports failure, so every test asserts on the result before using the window.
ui::ChooserWindow* open_chooser(ProgramFixture& program) {
    return choose(program, "选择Python目录") ? program.controller().chooser_window() : nullptr;
}

// Closes the chooser as its frame would, and waits until it is gone.
void close_chooser(ProgramFixture& program) {
    program.controller().chooser_window()->close();
    // Waiting until the controller's pointer is null means a later open_chooser gets a new window,
    // not the one being closed.
    ASSERT_TRUE(wait_until([&] { return program.controller().chooser_window() == nullptr; }));
}

QTreeWidget* list_of(ui::ChooserWindow* chooser) {
    return chooser->findChild<QTreeWidget*>("列表框");
}

// Linear search of the top-level rows by the path in column 0. The -1 for no match is what the
// tests use to prove a row is absent.
int row_of(ui::ChooserWindow* chooser, const std::string& path) {
    QTreeWidget* list = list_of(chooser);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->text(0).toStdString() == path) {
            return row;
        }
    }
    return -1;
}

// Text of one cell as a std::string. The row must exist, since topLevelItem returns null for an
// index out of range.
std::string column(ui::ChooserWindow* chooser, int row, int col) {
    return list_of(chooser)->topLevelItem(row)->text(col).toStdString();
}

// Selects the row of path, as a click would; its number, -1 when not listed.
int select_row_of(ui::ChooserWindow* chooser, const std::string& path) {
    const int row = row_of(chooser, path);
    if (row >= 0) {
        list_of(chooser)->setCurrentItem(list_of(chooser)->topLevelItem(row));
    }
    return row;
}

// The object name is taken as UTF-8, so the non-ASCII button names used below match.
QPushButton* button(ui::ChooserWindow* chooser, const char* name) {
    return chooser->findChild<QPushButton*>(QString::fromUtf8(name));
}

TEST(ChooserAdditionsGui, a_new_environment_from_the_system_python_is_listed_chosen_and_used) {
    TempDir places("vx-envs");
    // Limits the search path, so the system rows come from /usr/bin and /bin alone.
    ScopedEnv path("PATH", "/usr/bin:/bin");
    ProgramFixture program;
    ASSERT_EQ(program.start(), core::StartupOutcome::ready);
    ASSERT_TRUE(program.wait_until_unlocked());
    ui::ChooserWindow* chooser = open_chooser(program);
    ASSERT_NE(chooser, nullptr);
    // Row 0 is the run folder's Py, listed as a virtual environment.
    EXPECT_EQ(column(chooser, 0, 2), "虚拟环境");
    EXPECT_TRUE(column(chooser, 0, 1).starts_with("Python 3.")) << column(chooser, 0, 1);

    // Base: the system's python3, selected in the list.
    const int system_row = select_row_of(chooser, "/usr/bin/python3");
    ASSERT_GE(system_row, 0);
    EXPECT_EQ(column(chooser, system_row, 2), "系统");
    // The scripted prompter answers the next new-environment question with a parent folder and a
    // name. The question it records keeps the base interpreter as its second element, checked
    // below.
    program.prompter().environment_answers.push_back(
        core::NewEnvironmentAnswer{places.str(), "work env"});
    button(chooser, "新建环境")->click();
    EXPECT_EQ(program.prompter().environment_questions.back().second, "/usr/bin/python3");
    // Creation runs without blocking the click. The button is enabled again only once it has
    // ended.
    ASSERT_TRUE(wait_until([&] { return button(chooser, "新建环境")->isEnabled(); }));

    // The folder is parent plus name, so a name with a blank stays one folder. Its interpreter is
    // bin/python inside it.
    const std::string folder = places.str() + "/work env";
    const std::string interpreter = folder + "/bin/python";
    EXPECT_EQ(program.status(0), " [新建环境] 创建 " + folder + " 完成 OK ...");
    EXPECT_TRUE(program.prompter().failures.empty());
    const int new_row = row_of(chooser, interpreter);
    // The new row comes after the system row it was made from and becomes the current row.
    ASSERT_GT(new_row, system_row);
    EXPECT_EQ(column(chooser, new_row, 2), "虚拟环境");
    EXPECT_EQ(list_of(chooser)->currentItem(), list_of(chooser)->topLevelItem(new_row));
    const core::ConfigFile config(program.config_path().string());
    // The new interpreter is also stored as added interpreter py1, which keeps it listed after a
    // restart.
    EXPECT_EQ(config.read_config_value("py1"), interpreter);

    // Choosing writes sel as the 1-based row and that row's r key as its bin folder with a
    // trailing slash. For example, new_row 3 gives sel=4 and r4.
    button(chooser, "选择1")->click();
    EXPECT_EQ(config.read_config_value("sel"), std::to_string(new_row + 1));
    EXPECT_EQ(config.read_config_value("r" + std::to_string(new_row + 1)), folder + "/bin/");

    program.stop();
    // After a restart the title names the chosen bin folder, and pip is listed from the new
    // environment.
    ASSERT_EQ(program.start(), core::StartupOutcome::ready);
    ASSERT_TRUE(program.wait_until_unlocked());
    EXPECT_EQ(program.window().windowTitle().toStdString(), "Verdanex - " + folder + "/bin/");
    EXPECT_TRUE(program.listed("pip"));
}

TEST(ChooserAdditionsGui, a_failing_creation_shows_the_commands_words_and_leaves_nothing) {
    TempDir places("vx-envs");
    fs::create_directories(places.path() / "taken");
    test::write_file(places.path() / "taken" / "mine.txt", "mine");
    ScopedEnv path("PATH", "/usr/bin:/bin");
    ProgramFixture program({.with_py = false});
    program.start();
    ui::ChooserWindow* chooser = open_chooser(program);
    ASSERT_NE(chooser, nullptr);
    // Row count before any attempt, so it can be shown that no attempt adds a row.
    const std::size_t rows = std::size_t(list_of(chooser)->topLevelItemCount());

    // Row 0 (this run folder has no Py) cannot make anything: venv's own words.
    program.prompter().environment_answers.push_back(
        core::NewEnvironmentAnswer{places.str(), "fresh"});
    button(chooser, "新建环境")->click();
    ASSERT_TRUE(wait_until([&] { return button(chooser, "新建环境")->isEnabled(); }));
    // A command that really ran and failed goes to failures: the header first, the command's
    // output second.
    ASSERT_EQ(program.prompter().failures.size(), 1u);
    EXPECT_EQ(program.prompter().failures[0].first,
              "[新建环境] 创建 " + places.str() + "/fresh 失败, 命令的输出如下:");
    EXPECT_FALSE(program.prompter().failures[0].second.empty());
    EXPECT_FALSE(fs::exists(places.path() / "fresh"));

    // Three names refused before anything runs: an existing folder, a name with a separator, and
    // an empty name. No wait comes between clicks, and each refusal lands in informations, not
    // failures.
    for (const char* name : {"taken", "a/b", ""}) {
        program.prompter().environment_answers.push_back(
            core::NewEnvironmentAnswer{places.str(), name});
        button(chooser, "新建环境")->click();
    }
    ASSERT_EQ(program.prompter().informations.size(), 3u);
    EXPECT_TRUE(program.prompter().informations[0].starts_with("文件夹已存在"));
    // The existing folder's file is untouched, and neither a row nor a py1 entry was added.
    EXPECT_EQ(test::read_file(places.path() / "taken" / "mine.txt"), "mine");
    EXPECT_EQ(std::size_t(list_of(chooser)->topLevelItemCount()), rows);
    EXPECT_EQ(core::ConfigFile(program.config_path().string()).read_config_value("py1"), "");
}

TEST(ChooserAdditionsGui, a_cancelled_creation_leaves_nothing_and_no_row) {
    TempDir places("vx-envs");
    ScopedEnv path("PATH", "/usr/bin:/bin");
    ProgramFixture program;
    ASSERT_EQ(program.start(), core::StartupOutcome::ready);
    ASSERT_TRUE(program.wait_until_unlocked());
    ui::ChooserWindow* chooser = open_chooser(program);
    ASSERT_NE(chooser, nullptr);
    const int rows = list_of(chooser)->topLevelItemCount();
    ASSERT_GE(select_row_of(chooser, "/usr/bin/python3"), 0);
    program.prompter().environment_answers.push_back(
        core::NewEnvironmentAnswer{places.str(), "halfway"});
    const fs::path folder = places.path() / "halfway";

    // The cancel button is shown only while a creation runs.
    EXPECT_FALSE(button(chooser, "取消新建")->isVisible());
    button(chooser, "新建环境")->click();
    EXPECT_TRUE(button(chooser, "取消新建")->isVisible());
    // venv writes its configuration first and pip into it last.
    ASSERT_TRUE(wait_until([&] { return fs::exists(folder / "pyvenv.cfg"); }));
    // Cancelling after venv has begun writing proves the half-made folder is removed, not only
    // that nothing was started.
    button(chooser, "取消新建")->click();
    ASSERT_TRUE(wait_until([&] { return button(chooser, "新建环境")->isEnabled(); }));

    // A cancel is reported in the status line with its own prefix. The partial folder, the row and
    // the py1 entry all stay absent.
    EXPECT_EQ(program.status(0), " [取消] [新建环境] 创建 " + folder.string() + " 已取消 ...");
    EXPECT_TRUE(program.prompter().failures.empty()) << "a cancel is no failure";
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(button(chooser, "取消新建")->isVisible());
    EXPECT_EQ(list_of(chooser)->topLevelItemCount(), rows);
    EXPECT_EQ(core::ConfigFile(program.config_path().string()).read_config_value("py1"), "");
}

TEST(ChooserAdditionsGui, an_added_interpreter_stays_is_marked_when_gone_and_can_be_taken_off) {
    TempDir base("vx-added");
    // Held in a unique_ptr so the environment can be dropped before its folder is deleted below.
    auto env = std::make_unique<PythonEnv>(base.path() / "project" / ".venv");
    const std::string interpreter = env->bin_dir() + "python";
    const fs::path not_python = base.path() / "tool";
    test::write_file(not_python, "#!/bin/sh\necho 'not a python'\n");
    // Made executable so the script runs and answers. The refusal then rests on that answer not
    // being Python 3's.
    fs::permissions(not_python, fs::perms::owner_all);
    ScopedEnv path("PATH", "/usr/bin:/bin");
    ProgramFixture program({.with_py = false});
    program.start();

    ui::ChooserWindow* chooser = open_chooser(program);
    // The scripted prompter answers the next file question with this path.
    program.prompter().file_answers.push_back(not_python.string());
    button(chooser, "添加解释器")->click();
    // A refused file is reported once through informations and gets no row.
    ASSERT_EQ(program.prompter().informations.size(), 1u);
    EXPECT_TRUE(program.prompter().informations[0].starts_with("不是 Python 3 解释器, 未添加: "));
    EXPECT_EQ(row_of(chooser, not_python.string()), -1);

    program.prompter().file_answers.push_back(interpreter);
    button(chooser, "添加解释器")->click();
    ASSERT_GE(row_of(chooser, interpreter), 0);
    // Remove is enabled while the added interpreter's row is current.
    EXPECT_TRUE(button(chooser, "移除")->isEnabled());
    close_chooser(program);

    // Still listed after a restart, with its version and kind.
    program.stop();
    program.start();
    chooser = open_chooser(program);
    // After a restart the stored path is probed again, which fills its version and kind columns.
    int row = row_of(chooser, interpreter);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(column(chooser, row, 1).starts_with("Python 3.")) << column(chooser, row, 1);
    EXPECT_EQ(column(chooser, row, 2), "虚拟环境");
    close_chooser(program);

    // Gone from disk: marked, then taken off the list (nothing is deleted).
    env.reset();
    fs::remove_all(base.path() / "project" / ".venv");
    ASSERT_FALSE(fs::exists(interpreter));
    chooser = open_chooser(program);
    row = row_of(chooser, interpreter);
    ASSERT_GE(row, 0);
    // An interpreter that no longer starts keeps its row. Its version column shows the
    // not-starting mark instead of a version.
    EXPECT_EQ(column(chooser, row, 1), "[无法启动]");
    list_of(chooser)->setCurrentItem(list_of(chooser)->topLevelItem(0));
    // Row 0, the run folder's Py, is no added interpreter, so remove stays disabled for it.
    EXPECT_FALSE(button(chooser, "移除")->isEnabled());
    list_of(chooser)->setCurrentItem(list_of(chooser)->topLevelItem(row));
    ASSERT_TRUE(button(chooser, "移除")->isEnabled());
    button(chooser, "移除")->click();
    EXPECT_EQ(row_of(chooser, interpreter), -1);
    // Removal clears py1 in the config. The refused tool file is still on disk.
    EXPECT_EQ(core::ConfigFile(program.config_path().string()).read_config_value("py1"), "");
    EXPECT_TRUE(fs::exists(not_python));
}

}  // namespace
}  // namespace vx::test
