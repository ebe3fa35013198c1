// The start-up on the real main window: Config.ini normalisation, the default
// Python directory check, a second copy, and the interface routines.
#include <gtest/gtest.h>

#include "core/startup.hpp"
#include "packages/env_check.hpp"
#include "platform/single_instance.hpp"
#include "tests/support/program_fixture.hpp"
#include "ui/mask_widget.hpp"

namespace vx::test {
namespace {

using core::StartupOutcome;

TEST(StartupGui, missing_py_shows_the_py_message_with_the_chooser_button) {
    // Built with with_py false, start() has to stop at the Py directory check and return
    // py_directory_faulty; the rest of the test checks what the window and Config.ini hold after
    // that.
    ProgramFixture program({.with_py = false});
    EXPECT_EQ(program.start(), StartupOutcome::py_directory_faulty);
    EXPECT_TRUE(program.visible("err"));
    // The Windows text, then what can be done on this system.
    EXPECT_EQ(program.text_of("err"),
              "Py 目录异常, 请关闭软件 先运行【Quillomar】\n或 设置其它Python目录\n"
              "在本系统上: 点击下方按钮 选择其它 Python 解释器,\n或 运行 python3 -m venv \"" +
                  program.run_dir_str() + "/Py\" 重新建立 Py, 然后 重新打开本软件");
    EXPECT_TRUE(program.visible("选择"));
    EXPECT_TRUE(program.enabled("选择"));
    // All four status panes, 0 to 3, stay empty on this path. The pane index is streamed so that a
    // failure names the pane.
    for (int pane = 0; pane < 4; ++pane) {
        EXPECT_EQ(program.status(pane), "") << pane;
    }
    // "n" stays disabled because a faulty Py directory leaves the interface locked.
    EXPECT_FALSE(program.enabled("n"));
    EXPECT_EQ(program.window().windowTitle().toStdString(), "Verdanex");
    // Config.ini is still written on the faulty path: r1 points at the run folder's Py/bin/ and
    // sel becomes 1. These are the same rules sel_is_normalised_and_r1_rewritten checks.
    const std::string config = read_file(program.config_path());
    EXPECT_NE(config.find("r1=" + program.run_dir_str() + "/Py/bin/"), std::string::npos);
    EXPECT_NE(config.find("sel=1"), std::string::npos);
}

// This process takes the single-instance lock first, so start() meets another copy. It must return
// another_copy_running, keep the window hidden and leave Config.ini byte for byte unchanged, so
// sel=0 is not rewritten to 1.
TEST(StartupGui, a_second_copy_closes_and_leaves_config_untouched) {
    ProgramFixture program({.with_py = false, .config = "[com]\nsel=0\nn1=PyPI源\n"});
    platform::SingleInstanceLock first_copy;
    // If acquire did not report held_here, start() would not be facing a second copy, so the test
    // stops here.
    ASSERT_EQ(first_copy.acquire(std::string(core::single_instance_name)),
              platform::LockOutcome::held_here);
    const std::string before = read_file(program.config_path());
    EXPECT_EQ(program.start(), StartupOutcome::another_copy_running);
    EXPECT_FALSE(program.window().isVisible());
    EXPECT_EQ(read_file(program.config_path()), before);
}

TEST(StartupGui, a_lock_file_that_cannot_be_opened_is_no_other_copy) {
    ProgramFixture program({.with_py = false});
    // The runtime folder's lock file is something no lock can be taken on
    // (as a file of another user would be): the next folder takes the lock.
    TempDir runtime("vx-runtime-blocked");
    TempDir second_place("vx-tmpdir");
    // A directory under the lock file's name means no lock can be taken in the runtime folder.
    // start() must move on to TMPDIR rather than take this for another copy.
    std::filesystem::create_directory(
        runtime.path() /
        platform::SingleInstanceLock::file_name(std::string(core::single_instance_name)));
    // Both variables stay set until the end of the test, so start() and the later acquire look in
    // the same two folders.
    ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.str());
    ScopedEnv tmpdir_env("TMPDIR", second_place.str());
    // The result is py_directory_faulty, not another_copy_running: the lock was taken in the
    // second folder and start-up went on to the Py check.
    EXPECT_EQ(program.start(), StartupOutcome::py_directory_faulty);
    EXPECT_TRUE(program.window().isVisible());
    EXPECT_TRUE(program.visible("err"));
    // A second lock object in this same process is refused, which shows that start() really holds
    // the lock in the TMPDIR folder.
    platform::SingleInstanceLock another_copy;
    EXPECT_EQ(another_copy.acquire(std::string(core::single_instance_name)),
              platform::LockOutcome::held_by_another_copy);
}

// A sel that is absent, empty or exactly "0" becomes "1". Any other text, even "00", is kept, so
// the comparison is on text, not number. r1 is rewritten to the run folder's Py/bin/ even when it
// named somewhere else.
TEST(StartupGui, sel_is_normalised_and_r1_rewritten) {
    struct Row {
        const char* name;
        std::string config;
        std::string expected_sel;
    };
    const Row rows[] = {
        {"absent", "[com]\nr1=/moved/away/Py/bin/\n", "1"},
        {"empty", "[com]\nsel=\n", "1"},
        {"zero", "[com]\nsel=0\n", "1"},
        {"kept", "[com]\nsel=2\nr2=/nowhere/\n", "2"},
        {"only exactly zero counts as zero", "[com]\nsel=00\n", "00"},
    };
    for (const auto& row : rows) {
        ProgramFixture program({.with_py = false, .config = row.config});
        program.start();
        // The file is read back from disk after start(), so the check sees what was written and
        // not the program's state.
        core::ConfigFile config(program.config_path().string());
        EXPECT_EQ(config.read_config_value("sel"), row.expected_sel) << row.name;
        EXPECT_EQ(config.read_config_value("r1"), program.run_dir_str() + "/Py/bin/") << row.name;
    }
}

TEST(StartupGui, another_slot_skips_the_py_check_and_names_its_directory) {
    TempDir elsewhere("vx-no-python");
    const std::string dir = elsewhere.str() + "/";
    // sel=2 selects slot r2, so start() skips the Py directory check and returns ready. The title
    // names r2's directory and pane 2 names the n0 source.
    ProgramFixture program(
        {.with_py = false, .config = "[com]\nsel=2\nr2=" + dir + "\nn0=[当前]豆瓣源\n"});
    EXPECT_EQ(program.start(), StartupOutcome::ready);
    EXPECT_EQ(program.window().windowTitle().toStdString(), "Verdanex - " + dir);
    EXPECT_FALSE(program.status(1).empty());
    EXPECT_EQ(program.status(2), "pip [当前]豆瓣源");
    // No interpreter there: the check reports it and the window stays locked.
    EXPECT_TRUE(wait_until([&] { return program.visible("err"); }));
    EXPECT_EQ(program.text_of("err"),
              "Python was not found 【Python文件不存在】\n请 设置其它Python目录");
    // Pane 0 keeps the version query message and pane 3 stays empty, because the check stopped at
    // the missing interpreter.
    EXPECT_EQ(program.status(0), " 获取 Python 解释器 版本 ...");
    EXPECT_EQ(program.status(3), "");
    EXPECT_FALSE(program.unlocked());
}

TEST(StartupGui, lock_unlock_and_hide_switch_the_real_controls) {
    ProgramFixture program({.with_py = false});
    program.start();
    ui::MainWindow& window = program.window();
    auto* mask = program.find<ui::MaskWidget>("遮罩");
    // These controls are disabled by lock_interface and enabled by unlock_interface, while the
    // mask widget blocks input over the rest of the window.
    const char* locked_controls[] = {"name", "n", "ss", "s", "源选择框", "导入2", "导出2"};

    window.unlock_interface();
    EXPECT_FALSE(mask->blocking());
    for (const char* name : locked_controls)
        EXPECT_TRUE(program.enabled(name)) << name;

    // Locking after an unlock shows that the routine works from the unlocked state too: the mask
    // blocks with a wait cursor.
    window.lock_interface();
    EXPECT_TRUE(mask->blocking());
    EXPECT_EQ(mask->cursor().shape(), Qt::WaitCursor);
    for (const char* name : locked_controls)
        EXPECT_FALSE(program.enabled(name)) << name;

    // After showing and then hiding the info panel, the package detail widgets are hidden, and so
    // are the import, export and source controls.
    window.show_info_panel();
    window.hide_info_panel();
    for (const char* name : {"mn", "mv", "minfo", "var", "var1", "安装", "卸载"}) {
        EXPECT_FALSE(program.visible(name)) << name;
    }
    for (const char* name : {"导入2", "导出2", "源选择框"}) {
        EXPECT_FALSE(program.visible(name)) << name;
    }
}

TEST(StartupGui, controls_without_text_have_accessible_names_and_tab_follows_the_top_row) {
    ProgramFixture program({.with_py = false});
    program.start();
    // The labels (panes, mn, mv, err) show text, and are named by it.
    for (const char* name : {"name", "n", "s", "var", "minfo", "列表框", "遮罩"}) {
        EXPECT_FALSE(program.find<QWidget>(name)->accessibleName().isEmpty()) << name;
    }
    auto* filter = program.find<QWidget>("name");
    // Tab goes from name to n and then to ss, the order of the top row.
    EXPECT_EQ(filter->nextInFocusChain(), program.find<QWidget>("n"));
    EXPECT_EQ(program.find<QWidget>("n")->nextInFocusChain(), program.find<QWidget>("ss"));
}

}  // namespace
}  // namespace vx::test
