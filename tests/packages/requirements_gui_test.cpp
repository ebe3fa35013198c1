// Requirements export, import and batch uninstall, and the mirror switch, from
// the popup menu of the real window, with real pip against the local index.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "core/config_file.hpp"
#include "tests/support/index_suite.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

// Unlike a suite that owns one program, this fixture starts each program on demand, so one test
// can run two programs in turn against the same local index.
class RequirementsGui : public IndexSuite<> {
protected:
    // The config is always a "[com]" section plus the given lines, and pip is pointed at the local
    // index. The checks are EXPECT rather than ASSERT because gtest's ASSERT macros only compile
    // in functions returning void.
    std::unique_ptr<ProgramFixture> start_program(const std::string& extra_config = "") {
        auto program = std::make_unique<ProgramFixture>(
            ProgramOptions{.config = "[com]\n" + extra_config, .pip = index().pip_settings()});
        EXPECT_EQ(program->start(), core::StartupOutcome::ready);
        EXPECT_TRUE(program->wait_until_unlocked());
        return program;
    }
};

// Exports a freeze from one program, imports it with a second one, and checks that the second
// environment ends with the same freeze.
TEST_F(RequirementsGui, export_then_import_into_another_environment_gives_the_same_freeze) {
    TempDir files("vx-req");
    // A folder name that would run commands if it ever reached the shell unquoted.
    const auto folder = files.path() / "a b $(touch canary) `touch canary`; ' \" 包";
    // The folder must exist before the export, because the fake dialog only returns the path and
    // nothing creates the folder on the way.
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "requirements.txt").string();

    // Kept outside the block so the reference freeze outlives the first program, which is
    // destroyed at the block's closing brace before the second one starts.
    std::string exported_freeze;
    {
        auto program = start_program();
        // vxapp is installed with pip directly, not through the window. The freeze is taken right
        // after, and the check below expects vxdemo==2.0 in it, so vxapp brings vxdemo along.
        ASSERT_TRUE(program->py()->pip({"install", "vxapp"}).ok());
        exported_freeze = program->py()->pip_freeze();
        // The queued path is what the fake save dialog returns when the "导 出" menu entry asks for
        // a file.
        program->prompter().file_answers.push_back(path);
        ASSERT_TRUE(choose(*program, "导 出"));
        ASSERT_EQ(program->prompter().file_dialogs.size(), 1u);
        const auto& dialog = program->prompter().file_dialogs[0];
        EXPECT_EQ(dialog.kind, core::FileDialogSettings::Kind::save);
        EXPECT_EQ(dialog.title, "导出 requirements");
        EXPECT_EQ(dialog.initial_name, "requirements.txt");
        EXPECT_EQ(dialog.initial_folder, program->run_dir_str());
        EXPECT_EQ(program->status(0), " [Pip] 导出 requirements 完成 OK ...");
        // Byte-for-byte equality: the written file is the freeze itself, with nothing added around
        // it.
        EXPECT_EQ(read_file(path), exported_freeze);
        EXPECT_NE(exported_freeze.find("vxdemo==2.0"), std::string::npos);
    }
    auto program = start_program();
    program->prompter().file_answers.push_back(path);
    // One true answer covers the single confirmation, which appears after pip's dry run of the
    // file.
    program->prompter().confirm_answers.push_back(true);
    ASSERT_TRUE(choose(*program, "导 入"));
    ASSERT_TRUE(wait_for_reload(*program));
    // Before it installs, the import shows what pip would install for the file.
    ASSERT_EQ(program->prompter().confirmations.size(), 1u);
    // The box quotes the full path, shell characters and all, exactly as given. Only the start is
    // compared because pip's plan lists packages in an order not fixed here, so each planned line
    // is searched for below.
    const std::string& box = program->prompter().confirmations[0];
    EXPECT_TRUE(
        box.starts_with("点击 [确认] 开始 导入 [安装] requirements " + path + "\n\npip 将安装:"))
        << box;
    for (const char* planned : {"\n    vxapp 1.0", "\n    vxdemo 2.0"}) {
        EXPECT_NE(box.find(planned), std::string::npos) << box;
    }
    EXPECT_EQ(program->prompter().file_dialogs[0].title, "导入 requirements");
    EXPECT_EQ(program->prompter().file_dialogs[0].kind, core::FileDialogSettings::Kind::open);
    // Equal freezes mean the import installed the same versions, not merely the same names.
    EXPECT_EQ(program->py()->pip_freeze(), exported_freeze);
    const auto names = program->listed_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "vxapp"), names.end());
    EXPECT_TRUE(program->prompter().failures.empty());
    // The canary is looked for both in the chosen folder and in the interpreter's folder. bin_dir
    // is a string here, so the name is appended to it directly.
    EXPECT_FALSE(std::filesystem::exists(folder / "canary"));
    EXPECT_FALSE(std::filesystem::exists(program->py()->bin_dir() + "canary"));
}

// Vx_Mixed.Name is checked under its normalized name vx-mixed-name, so the list's spelling must
// reach pip unchanged. vxdemo, which vxapp pulled in, must stay at 2.0.
TEST_F(RequirementsGui, batch_uninstall_removes_exactly_the_listed_packages) {
    auto program = start_program();
    ASSERT_TRUE(program->py()->pip({"install", "vxapp", "Vx_Mixed.Name"}).ok());
    const auto list = program->run_dir().path() / "remove.txt";
    write_file(list, "vxapp\nVx_Mixed.Name\n");
    // No confirm answer is queued: nothing installed outside the list depends on vxapp or
    // Vx_Mixed.Name, so no question is expected.
    program->prompter().file_answers.push_back(list.string());
    ASSERT_TRUE(choose(*program, "批量卸载"));
    ASSERT_TRUE(wait_for_reload(*program));
    EXPECT_EQ(program->prompter().file_dialogs[0].title, "选择 requirements 批量卸载.");
    EXPECT_FALSE(program->py()->installed_version("vxapp"));
    EXPECT_FALSE(program->py()->installed_version("vx-mixed-name"));
    EXPECT_EQ(program->py()->installed_version("vxdemo"), "2.0");
}

// Uninstalling pip itself succeeds, but the reload that follows runs pip list, which can no longer
// import pip.
TEST_F(RequirementsGui, a_reload_after_pip_uninstalled_itself_is_a_failure_never_a_list) {
    auto program = start_program();
    const auto list = program->run_dir().path() / "remove-pip.txt";
    write_file(list, "pip\n");
    program->prompter().file_answers.push_back(list.string());
    ASSERT_TRUE(choose(*program, "批量卸载"));
    // Waits for both conditions at once: the failure sentence alone could appear before the
    // controls are unlocked again.
    ASSERT_TRUE(wait_until([&] {
        return program->status(0) == " [失败] 重新 加载 [已安装] 包 失败 ..." &&
               program->unlocked();
    })) << program->status(0);
    // The uninstall itself worked; the reload's pip list is what failed.
    ASSERT_EQ(program->prompter().failures.size(), 1u);
    EXPECT_EQ(program->prompter().failures[0].first, "重新 加载 [已安装] 包 失败, pip 的输出如下:");
    EXPECT_NE(program->prompter().failures[0].second.find("No module named pip"),
              std::string::npos);
    // After the failed reload the list is empty rather than still showing the packages from
    // before.
    EXPECT_TRUE(program->listed_names().empty());
    // The way on, another interpreter, is still open.
    EXPECT_TRUE(program->enabled("s"));
    bool chooser_entry_enabled = false;
    // Searches the popup menu by its visible text, since the entry has to be both present and
    // enabled.
    for (QAction* action : program->window().popup_menu()->actions()) {
        chooser_entry_enabled |=
            action->text() == QString::fromUtf8("选择Python目录") && action->isEnabled();
    }
    EXPECT_TRUE(chooser_entry_enabled);
}

// No file answer is queued, so every dialog comes back without a path. Each entry must then leave
// the status and the lock as they were.
TEST_F(RequirementsGui, cancelling_a_dialog_changes_nothing) {
    auto program = start_program();
    const std::string status = program->status(0);
    for (const char* entry : {"导 入", "导 出", "批量卸载"}) {
        ASSERT_TRUE(choose(*program, entry));
        EXPECT_EQ(program->status(0), status) << entry;
        EXPECT_TRUE(program->unlocked()) << entry;
    }
    // Three dialogs prove that each entry got as far as asking for a file.
    EXPECT_EQ(program->prompter().file_dialogs.size(), 3u);
}

// Breaks pip, then exports over an existing file. The file must survive, and the failure must
// carry pip's own error.
TEST_F(RequirementsGui, a_failed_export_keeps_the_existing_file) {
    auto program = start_program();
    const auto path = program->run_dir().path() / "requirements.txt";
    write_file(path, "keep==1.0\n");
    // pip cannot run any more: its package is gone from the environment.
    std::filesystem::rename(program->py()->site_packages() / "pip",
                            program->py()->site_packages() / "pip.gone");
    program->prompter().file_answers.push_back(path.string());
    ASSERT_TRUE(choose(*program, "导 出"));
    EXPECT_EQ(program->status(0), " [失败] [Pip] 导出 requirements 失败 ...");
    ASSERT_EQ(program->prompter().failures.size(), 1u);
    EXPECT_NE(program->prompter().failures[0].second.find("No module named pip"),
              std::string::npos);
    EXPECT_EQ(read_file(path), "keep==1.0\n");
    // The count covers every entry in the run folder, so any file left behind by the failed export
    // would raise it above three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program->run_dir().path()), {}),
              3);  // Config.ini, Py, requirements.txt: no temporary file left
}

// The file names vxbroken, yet pip's refusal is expected to name vxmissing, which pip only reaches
// while resolving vxbroken. The queued confirm answer stays unused because the dry run fails
// before any question.
TEST_F(RequirementsGui, an_import_pip_refuses_is_reported_and_never_run) {
    auto program = start_program();
    const auto list = program->run_dir().path() / "broken.txt";
    write_file(list, "vxdemo==1.0\nvxbroken\n");
    program->prompter().file_answers.push_back(list.string());
    program->prompter().confirm_answers.push_back(true);
    ASSERT_TRUE(choose(*program, "导 入"));
    ASSERT_TRUE(wait_until([&] { return program->unlocked(); }));
    ASSERT_EQ(program->prompter().failures.size(), 1u);
    EXPECT_NE(program->prompter().failures[0].first.find("No matching distribution found for "
                                                         "vxmissing"),
              std::string::npos)
        << program->prompter().failures[0].first;
    EXPECT_NE(program->prompter().failures[0].second.find("vxmissing"), std::string::npos);
    EXPECT_EQ(program->status(0), " [失败] 分析 导入 [安装] requirements 失败 ...");
    EXPECT_TRUE(program->prompter().confirmations.empty());
    // vxdemo==1.0 from the same file is not installed either: a refused dry run installs nothing
    // at all.
    EXPECT_FALSE(program->py()->installed_version("vxdemo"));
}

// Two rounds. First, a list holding only vxdemo (with comment lines and a mixed-case specifier)
// triggers the warning about vxapp, and the answer is no. Second, a list holding both goes ahead
// without a question.
TEST_F(RequirementsGui, batch_uninstall_names_the_packages_outside_the_file_that_need_it) {
    auto program = start_program();
    ASSERT_TRUE(program->py()->pip({"install", "vxapp"}).ok());
    const auto list = program->run_dir().path() / "remove.txt";
    write_file(list, "# only the library\nVXDemo>=1.0  # the app stays\n");
    program->prompter().file_answers.push_back(list.string());
    program->prompter().confirm_answers.push_back(false);
    ASSERT_TRUE(choose(*program, "批量卸载"));
    ASSERT_EQ(program->prompter().confirmations.size(), 1u);
    EXPECT_EQ(program->prompter().confirmations[0],
              "以下已安装包不在文件中, 但依赖文件中的包: vxapp\n确认还要继续 批量卸载 吗?");
    // A refusal ends in a cancelled status and unlocked controls, with nothing uninstalled.
    EXPECT_EQ(program->status(0), " [取消] 批量 [卸载] requirements ...");
    EXPECT_TRUE(program->unlocked());
    EXPECT_EQ(program->py()->installed_version("vxdemo"), "2.0");

    // The same file with the app in it: nothing outside needs it, no question.
    write_file(list, "vxdemo\nvxapp\n");
    program->prompter().file_answers.push_back(list.string());
    ASSERT_TRUE(choose(*program, "批量卸载"));
    ASSERT_TRUE(wait_for_reload(*program));
    // The count stays at one: the second round asked nothing new.
    EXPECT_EQ(program->prompter().confirmations.size(), 1u);
    EXPECT_FALSE(program->py()->installed_version("vxdemo"));
    EXPECT_FALSE(program->py()->installed_version("vxapp"));
}

// Picks the same mirror twice. The current mark "[当前]" must appear exactly once in n0, and pip's
// global.index-url must hold the address after each round.
TEST_F(RequirementsGui, choosing_a_mirror_configures_pip_and_never_doubles_the_mark) {
    const std::string address = index().simple_url();
    auto program = start_program("n4=清华源\ny4=" + address + "\n");
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(choose(*program, "清华源"));
        core::ConfigFile config(program->config_path().string());
        EXPECT_EQ(config.read_config_value("n0"), "[当前]清华源");
        EXPECT_EQ(config.read_config_value("y0"), address);
        EXPECT_EQ(program->status(2), "pip [当前]清华源");
        // Asks pip itself for the setting, so the check covers pip's own config and not only
        // Config.ini.
        const auto configured = program->py()->pip({"config", "get", "global.index-url"});
        EXPECT_EQ(configured.output, address + "\n");
    }
    EXPECT_TRUE(program->prompter().failures.empty());
}

// An address with shell syntax in it is refused with a notice. Config.ini stays byte for byte, the
// previous mirror stays current, and no canary appears.
TEST_F(RequirementsGui, a_mirror_address_that_is_no_url_is_refused) {
    auto program = start_program("n5=阿里源\ny5=x; touch canary\nn0=[当前]豆瓣源\n");
    const std::string config_before = read_file(program->config_path());
    ASSERT_TRUE(choose(*program, "阿里源"));
    ASSERT_EQ(program->prompter().informations.size(), 1u);
    EXPECT_TRUE(program->prompter().informations[0].starts_with("Pip 源地址无效"));
    EXPECT_EQ(read_file(program->config_path()), config_before);
    EXPECT_EQ(program->status(2), "pip [当前]豆瓣源");
    EXPECT_FALSE(std::filesystem::exists(program->py()->bin_dir() + "canary"));
}

}  // namespace
}  // namespace vx::test
