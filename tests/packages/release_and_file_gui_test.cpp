// The version box's release list and installing a package file from disk, with
// the real window, a real environment, real pip and the local index.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <filesystem>

#include "packages/file_install.hpp"
#include "tests/support/index_suite.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

class ReleaseAndFileGui : public IndexProgramSuite<> {
protected:
    QComboBox* version_box() { return program().find<QComboBox>("var"); }

    std::vector<std::string> offered_releases() {
        std::vector<std::string> releases;
        for (int i = 0; i < version_box()->count(); ++i) {
            releases.push_back(version_box()->itemText(i).toStdString());
        }
        return releases;
    }

    // Builds vxlocal 3.1 into the index's folder; the wheel's path.
    fs::path build_local_wheel() {
        index().add_wheel({.name = "vxlocal", .version = "3.1", .summary = "local file"});
        for (const auto& entry : fs::directory_iterator(index().wheel_dir())) {
            if (entry.path().filename().string().starts_with("vxlocal-3.1")) {
                return entry.path();
            }
        }
        return {};
    }
};

TEST_F(ReleaseAndFileGui, the_version_box_lists_every_release_in_pips_order_newest_chosen) {
    // Only the record matters here: its releases in the order a server may send them.
    index().set_json_reply("vxmany", R"({"info": {"version": "10.0", "name": "vxmany"},
        "releases": {"1.0": [], "10.0": [], "2.0": [], "2.0rc1": [], "9.0": [], "1.0.post1": []},
        "urls": []})");
    ASSERT_TRUE(search(program(), "vxmany")) << program().status(0);
    EXPECT_EQ(offered_releases(),
              (std::vector<std::string>{"10.0", "9.0", "2.0", "2.0rc1", "1.0.post1", "1.0"}));
    EXPECT_EQ(program().text_of("var"), "10.0");
    EXPECT_EQ(version_box()->currentIndex(), 0);
    EXPECT_TRUE(version_box()->isEditable());
    EXPECT_EQ(version_box()->geometry(), QRect(269, 429, 120, 28));

    // Alt+Down opens the list; Down and Enter pick the next older release.
    version_box()->setFocus();
    QTest::keyClick(version_box(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(wait_until([&] { return version_box()->view()->isVisible(); }));
    QTest::keyClick(version_box()->view(), Qt::Key_Down);
    QTest::keyClick(version_box()->view(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return !version_box()->view()->isVisible(); }));
    EXPECT_EQ(program().text_of("var"), "9.0");

    // A release that is not found leaves an empty list and an empty box.
    ASSERT_TRUE(search(program(), "vxnothere")) << program().status(0);
    EXPECT_EQ(version_box()->count(), 0);
    EXPECT_EQ(program().text_of("var"), "");
}

TEST_F(ReleaseAndFileGui, a_release_picked_from_the_list_is_installed) {
    ASSERT_TRUE(search(program(), "vxdemo")) << program().status(0);
    ASSERT_EQ(offered_releases(), (std::vector<std::string>{"2.0", "1.0"}));
    version_box()->setCurrentIndex(1);
    EXPECT_EQ(program().text_of("var"), "1.0");
    confirm_and_press(program(), "安装");
    ASSERT_TRUE(wait_for_reload(program())) << program().status(0);
    EXPECT_EQ(program().prompter().confirmations.back(),
              "点击 [确认] 开始 安装 vxdemo 版本: 1.0\n\npip 将安装:\n    vxdemo 1.0");
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "1.0");
}

TEST_F(ReleaseAndFileGui, a_wheel_from_a_folder_with_shell_syntax_installs_and_runs_nothing_else) {
    const fs::path built = build_local_wheel();
    ASSERT_FALSE(built.empty());
    // Every way a shell could read the folder as code would touch a canary in
    // the working directory of the command (the interpreter's folder).
    const fs::path folder =
        program().run_dir().path() / "-dl d;touch vxcanary;$(touch vxcanary)`touch vxcanary`'\"";
    fs::create_directories(folder);
    fs::copy_file(built, folder / built.filename());
    const std::string wheel = (folder / built.filename()).string();

    program().prompter().file_answers.push_back(wheel);
    program().prompter().confirm_answers.push_back(true);
    ASSERT_TRUE(choose(program(), "从文件安装"));
    ASSERT_TRUE(wait_for_reload(program())) << program().status(0);

    ASSERT_EQ(program().prompter().file_dialogs.size(), 1u);
    EXPECT_EQ(program().prompter().file_dialogs[0].filter, packages::package_file_filter);
    // pip's dry run of the file first, then the install with its sentences.
    EXPECT_EQ(program().prompter().confirmations.back(),
              "点击 [确认] 开始 安装 " + built.filename().string() + " 文件: " + wheel +
                  "\n\npip 将安装:\n    vxlocal 3.1");
    EXPECT_EQ(program().status(0), " 安装 " + built.filename().string() +
                                       " 包 完成 , 重新 加载 [已安装] 包 完成 OK ...");
    for (const auto& [message, detail] : program().prompter().failures) {
        ADD_FAILURE() << message << "\n" << detail;
    }
    EXPECT_TRUE(program().listed("vxlocal"));
    EXPECT_EQ(program().py()->installed_version("vxlocal"), "3.1");
    for (const fs::path& where :
         {fs::path(program().py()->bin_dir()), program().run_dir().path(), fs::current_path()}) {
        EXPECT_FALSE(fs::exists(where / "vxcanary")) << where;
    }
    EXPECT_TRUE(fs::exists(wheel));
}

TEST_F(ReleaseAndFileGui, a_cancelled_choice_or_a_file_pip_refuses_installs_nothing) {
    const std::string status_before = program().status(0);
    ASSERT_TRUE(choose(program(), "从文件安装"));  // no file chosen
    EXPECT_TRUE(program().prompter().confirmations.empty());

    // A real wheel, but the user says no after pip's dry run.
    const fs::path wheel = build_local_wheel();
    ASSERT_FALSE(wheel.empty());
    program().prompter().file_answers.push_back(wheel.string());
    program().prompter().confirm_answers.push_back(false);
    ASSERT_TRUE(choose(program(), "从文件安装"));
    ASSERT_TRUE(wait_until(
        [&] { return program().prompter().confirmations.size() == 1 && program().unlocked(); }));
    EXPECT_EQ(program().status(0), status_before);

    // A file that is not there: pip's reason, nothing asked.
    program().prompter().file_answers.push_back("/nonexistent/x-1.0-py3-none-any.whl");
    ASSERT_TRUE(choose(program(), "从文件安装"));
    ASSERT_TRUE(wait_until(
        [&] { return program().prompter().failures.size() == 1 && program().unlocked(); }));
    EXPECT_EQ(program().prompter().confirmations.size(), 1u);
    EXPECT_EQ(program().status(0), " [失败] 分析 安装 x-1.0-py3-none-any.whl 包 失败 ...");
    EXPECT_EQ(program().prompter().file_dialogs.size(), 3u);
    EXPECT_FALSE(program().py()->installed_version("vxlocal"));
}

}  // namespace
}  // namespace vx::test
