// An installed copy whose folder the user cannot write: Config.ini and Py are
// the user's own, made at the first start; a Py that lost its interpreter is
// made anew after one confirmation; a Py that cannot be made is reported with
// venv's own words.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/config_file.hpp"
#include "core/program_paths.hpp"
#include "core/startup.hpp"
#include "tests/support/program_fixture.hpp"

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using core::StartupOutcome;

// Root's choices, as a run by root may have left them beside the executable.
const std::string shipped_config =
    "; shipped with the program\n[com]\nn2=豆瓣源\ny2=https://pypi.doubanio.com/simple/\n"
    "info_host=127.0.0.1:9\ninfo_fallback=\nn0=[当前]root's\ny0=https://root.test/\n"
    "r1=/usr/lib/verdanex/Py/bin/\nr2=/usr/bin/\nsel=2\n";

bool wait_for_list(ProgramFixture& program) {
    return program.wait_until_unlocked(std::chrono::seconds(240)) &&
           !program.listed_names().empty();
}

TEST(PerUserGui, the_first_start_makes_the_users_config_ini_and_py) {
    ProgramFixture program({.with_py = false, .config = shipped_config, .per_user = true});
    const fs::path data = program.user_data_dir();
    ASSERT_EQ(program.start(), StartupOutcome::needs_environment);
    bool announced = false;
    ASSERT_TRUE(wait_until(
        [&] {
            announced = announced || program.status(0) == " [首次启动] 创建 Python 环境 " +
                                                              (data / "Py").string() + " ...";
            return program.unlocked();
        },
        std::chrono::seconds(240)))
        << program.status(0) << " | " << program.text_of("err");
    EXPECT_TRUE(announced);
    EXPECT_TRUE(fs::exists(data / "Py" / "pyvenv.cfg"));
    const auto names = program.listed_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "pip"), names.end());
    EXPECT_EQ(program.window().windowTitle().toStdString(),
              "Verdanex - " + (data / "Py" / "bin").string() + "/");

    // The shipped keys are the user's now; root's choices are not.
    const core::ConfigFile config(program.config_path().string());
    EXPECT_EQ(config.read_config_value("n2"), "豆瓣源");
    EXPECT_EQ(config.read_config_value("y2"), "https://pypi.doubanio.com/simple/");
    EXPECT_EQ(config.read_config_value("info_host"), "127.0.0.1:9");
    EXPECT_EQ(config.read_config_value("r1"), (data / "Py" / "bin").string() + "/");
    EXPECT_EQ(config.read_config_value("sel"), "1");
    // The first start seeded pip.conf with mirror 2, and n0/y0 say so.
    EXPECT_EQ(config.read_config_value("n0"), "[当前]豆瓣源");
    EXPECT_EQ(config.read_config_value("y0"), "https://pypi.doubanio.com/simple/");
    EXPECT_EQ(program.status(2), "pip [当前]豆瓣源");
    EXPECT_EQ(config.read_config_value("r2"), "");
    EXPECT_TRUE(read_file(program.config_path()).starts_with("; shipped with the program\n"));
    // Beside the executable nothing changed.
    EXPECT_EQ(read_file(program.run_dir().path() / "Config.ini"), shipped_config);
    EXPECT_FALSE(fs::exists(program.run_dir().path() / "Py"));
}

TEST(PerUserGui, a_py_without_its_interpreter_is_made_anew_after_a_yes) {
    ProgramFixture program({.with_py = false, .config = shipped_config, .per_user = true});
    ASSERT_EQ(program.start(), StartupOutcome::needs_environment);
    ASSERT_TRUE(wait_for_list(program));
    program.stop();

    // What an upgrade of the system's Python leaves: a link to a gone interpreter.
    const fs::path python = program.user_data_dir() / "Py" / "bin" / "python";
    fs::remove(python);
    fs::create_symlink("/usr/bin/python3.0-removed", python);
    const fs::path marker = program.user_data_dir() / "Py" / "marker";
    write_file(marker, "");

    ASSERT_EQ(program.start(), StartupOutcome::py_directory_stale);
    ASSERT_TRUE(wait_until([&] { return program.visible("重建"); }));
    EXPECT_EQ(program.text_of("err"),
              "Py 环境的 Python 解释器 已无法启动 (系统的 Python 可能已升级)\n"
              "可 重建Py环境 (其中已安装的包 需重新安装) 或 设置其它Python目录");
    EXPECT_TRUE(program.visible("选择"));
    EXPECT_EQ(program.text_of("重建"), "重建Py环境");

    // No: nothing is touched.
    program.prompter().confirm_answers.push_back(false);
    program.find<QPushButton>("重建")->click();
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_TRUE(program.visible("err"));

    program.prompter().confirm_answers.push_back(true);
    program.find<QPushButton>("重建")->click();
    ASSERT_TRUE(wait_for_list(program)) << program.status(0) << " | " << program.text_of("err");
    EXPECT_FALSE(program.visible("err"));
    EXPECT_FALSE(program.visible("重建"));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(access(python.c_str(), X_OK), 0);
}

TEST(PerUserGui, a_py_that_cannot_be_made_shows_venvs_words_and_the_chooser) {
    ProgramFixture program({.with_py = false, .config = shipped_config, .per_user = true});
    // The data folder is a file: venv cannot make Py inside it.
    fs::create_directories(program.user_data_dir().parent_path());
    write_file(program.user_data_dir(), "not a folder");
    ASSERT_EQ(program.start(), StartupOutcome::needs_environment);
    ASSERT_TRUE(wait_until([&] { return program.visible("err"); }, std::chrono::seconds(120)));
    const std::string shown = program.text_of("err");
    EXPECT_TRUE(
        shown.starts_with("Py 目录异常, 请关闭软件 先运行【Quillomar】\n或 设置其它Python目录\n"))
        << shown;
    EXPECT_NE(shown.find("Not a directory"), std::string::npos) << shown;
    EXPECT_TRUE(program.visible("选择"));
    EXPECT_TRUE(program.enabled("选择"));
    EXPECT_FALSE(program.unlocked());
}

TEST(ProgramPaths, a_writable_folder_keeps_everything_beside_the_executable) {
    const TempDir run("vx-run");
    const core::ProgramPaths paths = core::locate_program_paths(run.str());
    EXPECT_FALSE(paths.per_user);
    EXPECT_EQ(paths.config_path, run.str() + "/Config.ini");
    EXPECT_EQ(paths.data_dir, run.str());
}

TEST(ProgramPaths, a_folder_the_user_cannot_write_sends_everything_to_the_xdg_folders) {
    const TempDir home("vx-home");
    const ScopedEnv config_home("XDG_CONFIG_HOME", home.str() + "/c");
    const ScopedEnv data_home("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv home_env("HOME", home.str());
    // A folder that is not there cannot be written by anyone, root included.
    const core::ProgramPaths paths = core::locate_program_paths(home.str() + "/not-there");
    EXPECT_TRUE(paths.per_user);
    EXPECT_EQ(paths.config_path, home.str() + "/c/verdanex/Config.ini");
    EXPECT_EQ(paths.data_dir, home.str() + "/.local/share/verdanex");
}

TEST(ProgramPaths, the_seed_keeps_every_shipped_line_but_one_persons_choices) {
    EXPECT_EQ(core::seed_config_text(shipped_config),
              "; shipped with the program\n[com]\nn2=豆瓣源\ny2=https://pypi.doubanio.com/simple/\n"
              "info_host=127.0.0.1:9\ninfo_fallback=\n");
    // Only section com holds the program's keys.
    EXPECT_EQ(core::seed_config_text("[other]\nsel=3\r\n[COM]\r\n R12 = x\r\nrx=1\r\n"),
              "[other]\nsel=3\r\n[COM]\r\nrx=1\r\n");
}

}  // namespace
}  // namespace vx::test
