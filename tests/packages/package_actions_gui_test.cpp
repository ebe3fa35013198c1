// Lookup, install, update and uninstall end to end: the real window, a real
// environment, real pip, and the local index over HTTPS.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include <algorithm>

#include "tests/support/index_suite.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

// The expected text colours of the "mv" mark: pink for a package that is not installed, green for
// an installed one.
const QColor pink(255, 128, 192);
const QColor green(0, 128, 0);

// click_and_confirm queues the answer before the click, so the confirmation that the click raises
// finds it. When the answer is false, nothing runs and there is no reload to wait for.
class PackageActionsGui : public IndexProgramSuite<> {
protected:
    // Clicks a panel button, answering its confirmation, and waits for the reload.
    void click_and_confirm(const char* button, bool answer = true) {
        program().prompter().confirm_answers.push_back(answer);
        program().find<QPushButton>(button)->click();
        if (answer) {
            // Success means the status line ends with the reload message and the window is
            // unlocked again.
            ASSERT_TRUE(wait_until([&] {
                return program().status(0).ends_with(" 重新 加载 [已安装] 包 完成 OK ...") &&
                       program().unlocked();
            }));
        }
    }

    QColor mark_colour() {
        return program().find<QLabel>("mv")->palette().color(QPalette::WindowText);
    }

    // The sentence a confirmation starts with, before pip's preview.
    static std::string first_line(const std::string& text) {
        return text.substr(0, text.find('\n'));
    }
};

// What a screen reader reads for a label: the name its accessible interface gives.
std::string read_out(QWidget* label) {
    // Labels without an accessible interface read out as an empty string, which fails the
    // comparison with their shown text.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    return accessible != nullptr ? accessible->text(QAccessible::Name).toStdString() : "";
}

// Seven labels must read out exactly what they show, both after start-up and after a lookup has
// changed them. Each one must also carry a non-empty accessible description.
TEST_F(PackageActionsGui, every_label_is_read_out_as_the_text_it_shows_after_each_change) {
    const auto expect_read_out = [&](const char* when) {
        for (const char* name : {"pane0", "pane1", "pane2", "pane3", "mn", "mv", "err"}) {
            auto* label = program().find<QLabel>(name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(read_out(label), label->text().toStdString()) << when << ": " << name;
            EXPECT_FALSE(label->accessibleDescription().isEmpty()) << name;
        }
    };
    expect_read_out("after the start-up");
    EXPECT_EQ(read_out(program().find<QLabel>("pane0")), " 加载 [已安装] 包 完成 OK ...");
    EXPECT_FALSE(read_out(program().find<QLabel>("pane3")).empty());

    ASSERT_TRUE(search(program(), "vxdemo")) << program().status(0);
    expect_read_out("after a lookup");
    EXPECT_EQ(read_out(program().find<QLabel>("mn")), "vxdemo");
    EXPECT_FALSE(read_out(program().find<QLabel>("mv")).empty());
    EXPECT_EQ(read_out(program().find<QLabel>("pane0")), program().status(0));
}

// Walks one package through its whole life. The lookup of "VxDemo" shows the lower-case name and
// offers the latest version, 2.0. Installing 1.0 leaves room for a real update, and the uninstall
// starts from the installed list.
TEST_F(PackageActionsGui, install_update_and_uninstall_a_package) {
    ASSERT_TRUE(search(program(), "VxDemo")) << program().status(0);
    EXPECT_EQ(program().text_of("mn"), "vxdemo");
    EXPECT_EQ(program().text_of("mv"), "[未安装]");
    EXPECT_EQ(mark_colour(), pink);
    EXPECT_EQ(program().text_of("安装"), "安 装");
    EXPECT_EQ(program().text_of("var"), "2.0");
    EXPECT_TRUE(program().enabled("安装"));
    EXPECT_FALSE(program().enabled("卸载"));
    EXPECT_TRUE(program().text_of("minfo").starts_with("最新版本: 2.0\n更新时间: "));
    EXPECT_EQ(program().status(0), " 获取 vxdemo 信息 完成 OK ...");

    // Overwriting the version box installs 1.0 instead of the 2.0 the lookup filled in.
    program().set_text("var", "1.0");
    click_and_confirm("安装");
    EXPECT_EQ(program().prompter().confirmations.back(),
              "点击 [确认] 开始 安装 vxdemo 版本: 1.0\n\npip 将安装:\n    vxdemo 1.0");
    EXPECT_EQ(program().status(0), " 安装 vxdemo 1.0 完成 , 重新 加载 [已安装] 包 完成 OK ...");
    EXPECT_TRUE(program().listed("vxdemo"));
    // The list shows the new row selected.
    auto* list = program().find<QTreeWidget>("列表框");
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(0).toStdString(), "vxdemo");
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "1.0");
    // After a finished install the lookup panel is hidden and the search box is cleared.
    EXPECT_FALSE(program().visible("mn"));
    EXPECT_EQ(program().text_of("n"), "");
    EXPECT_TRUE(program().prompter().failures.empty());

    ASSERT_TRUE(search(program(), "vxdemo")) << program().status(0);
    EXPECT_EQ(program().text_of("mv"), "[已安装] 版本: 1.0");
    EXPECT_EQ(mark_colour(), green);
    // Once the package is installed, the same button changes its caption to update and installs
    // the latest version.
    EXPECT_EQ(program().text_of("安装"), "更 新");
    EXPECT_TRUE(program().enabled("安装"));
    EXPECT_TRUE(program().enabled("卸载"));
    click_and_confirm("安装");
    EXPECT_EQ(program().prompter().confirmations.back(),
              "点击 [确认] 开始 更新 vxdemo 版本: 2.0\n\npip 将改变版本:\n    vxdemo 1.0 → 2.0");
    EXPECT_EQ(program().status(0), " 更新 vxdemo 2.0 完成 , 重新 加载 [已安装] 包 完成 OK ...");
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "2.0");

    // Choosing a row in the installed list fills the panel just as a lookup does.
    ASSERT_TRUE(click_listed(program(), "vxdemo"));
    EXPECT_EQ(program().text_of("mv"), "[已安装] 版本: 2.0");
    EXPECT_EQ(program().text_of("安装"), "更 新");
    click_and_confirm("卸载");
    EXPECT_EQ(program().prompter().confirmations.back(), "确认卸载吗?  删除 vxdemo 版本: 2.0");
    EXPECT_FALSE(program().listed("vxdemo"));
    EXPECT_FALSE(program().py()->installed_version("vxdemo"));
}

TEST_F(PackageActionsGui, updating_to_the_installed_version_asks_whether_to_go_on) {
    // pip installs 2.0 behind the window's back. set_installed_lines then tells the program's
    // state about it without a reload, so the lookup sees 2.0 as installed.
    ASSERT_TRUE(program().py()->pip({"install", "vxdemo==2.0"}).ok());
    program().controller().state().set_installed_lines({"vxdemo 2.0"});
    ASSERT_TRUE(search(program(), "vxdemo")) << program().status(0);
    // A false answer cancels. The test waits for the confirmation to be recorded rather than for a
    // reload.
    program().prompter().confirm_answers.push_back(false);
    const std::string status_before = program().status(0);
    program().find<QPushButton>("安装")->click();
    ASSERT_TRUE(wait_until(
        [&] { return !program().prompter().confirmations.empty() && program().unlocked(); }));
    // pip would change nothing: the sentence comes first, unchanged.
    EXPECT_EQ(program().prompter().confirmations.back(),
              "[已是最新版]  确认还要继续吗?  更新 vxdemo 版本: 2.0\n\n"
              "pip: 所需的版本均已安装, 无需改动");
    // Cancel: nothing runs, nothing changes.
    EXPECT_EQ(program().status(0), status_before);
    EXPECT_TRUE(program().unlocked());
    EXPECT_TRUE(program().visible("mn"));
}

// pip and setuptools keep the uninstall button disabled whether they are picked from the list or
// looked up. The upper-case "PIP" is still recognised, and the tooltip names pip as the reason.
TEST_F(PackageActionsGui, core_packages_can_never_be_uninstalled_from_the_panel) {
    for (const char* name : {"pip", "setuptools"}) {
        ASSERT_TRUE(click_listed(program(), name));
        EXPECT_TRUE(program().text_of("mv").starts_with("[已安装] 版本: ")) << name;
        EXPECT_FALSE(program().enabled("卸载")) << name;
    }
    ASSERT_TRUE(search(program(), "PIP")) << program().status(0);
    EXPECT_FALSE(program().enabled("卸载"));
    EXPECT_NE(program().find<QPushButton>("卸载")->toolTip().toStdString().find("pip"),
              std::string::npos);
}

// An unknown name clears the version box and disables both buttons, yet the lookup itself is
// reported as completed.
TEST_F(PackageActionsGui, an_unknown_name_shows_the_not_found_panel) {
    ASSERT_TRUE(search(program(), "nosuchpackage")) << program().status(0);
    EXPECT_EQ(program().text_of("minfo"), "此包不存在, 请重新输入并搜索 ...");
    EXPECT_EQ(program().text_of("mv"), "[未安装]");
    EXPECT_EQ(program().text_of("var"), "");
    EXPECT_FALSE(program().enabled("安装"));
    EXPECT_FALSE(program().enabled("卸载"));
    EXPECT_EQ(program().status(0), " 获取 nosuchpackage 信息 完成 OK ...");
}

// Clicking search with an empty name box changes nothing and leaves the window unlocked.
TEST_F(PackageActionsGui, an_empty_search_does_nothing) {
    const std::string status_before = program().status(0);
    program().find<QPushButton>("ss")->click();
    EXPECT_EQ(program().status(0), status_before);
    EXPECT_TRUE(program().unlocked());
}

// pip's dry run rejects both rows before any confirmation appears. vxbroken fails on a dependency
// it names, vxmissing. vxdemo fails on a version the index does not have.
TEST_F(PackageActionsGui, an_install_pip_refuses_is_reported_with_pip_s_words_and_never_run) {
    struct Row {
        const char* name;
        const char* version;  // empty: the one the lookup filled in
        const char* pip_words;
    };
    const Row rows[] = {
        {"vxbroken", "", "No matching distribution found for vxmissing"},
        {"vxdemo", "9.9", "No matching distribution found for vxdemo==9.9"},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(search(program(), row.name)) << program().status(0);
        // An empty version string keeps the version the lookup filled in.
        if (*row.version) {
            program().set_text("var", row.version);
        }
        // Counting failures before the click tells this row's report apart from the previous
        // row's.
        const std::size_t failures_before = program().prompter().failures.size();
        program().find<QPushButton>("安装")->click();
        ASSERT_TRUE(wait_until([&] {
            return program().prompter().failures.size() > failures_before && program().unlocked();
        })) << row.name;
        // Each failure carries a message and a detail, and pip's words must appear in both.
        const auto& [message, detail] = program().prompter().failures.back();
        EXPECT_TRUE(message.starts_with("分析 安装 " + std::string(row.name) +
                                        " 包 失败, 不会开始. pip 的回答:\nERROR: "))
            << message;
        EXPECT_NE(message.find(row.pip_words), std::string::npos) << message;
        EXPECT_NE(detail.find(row.pip_words), std::string::npos) << detail;
        EXPECT_EQ(program().status(0),
                  " [失败] 分析 安装 " + std::string(row.name) + " 包 失败 ...");
        EXPECT_TRUE(program().prompter().confirmations.empty()) << row.name;
        EXPECT_FALSE(program().py()->installed_version(row.name)) << row.name;
        EXPECT_TRUE(program().visible("mn")) << row.name;
    }
    // The missing dependency is not installed either.
    EXPECT_FALSE(program().py()->installed_version("vxmissing"));
}

// The install would create a canary file if any of these values ran as a command. Each version is
// refused by the format check with an information message, before any confirmation. Each name with
// shell characters only leads to the not-found panel, and the canary must not exist at the end.
TEST_F(PackageActionsGui, shell_metacharacters_never_reach_a_shell) {
    const auto canary = program().run_dir().path() / "canary";
    const std::string touch = "touch " + canary.string();
    ASSERT_TRUE(search(program(), "vxdemo")) << program().status(0);
    for (const std::string& version :
         std::vector<std::string>{"1.0;" + touch, "1.0$(" + touch + ")", "1.0`" + touch + "`",
                                  "1.0' ; " + touch + " '", "1.0\n" + touch}) {
        program().set_text("var", version);
        program().find<QPushButton>("安装")->click();
        EXPECT_EQ(program().prompter().informations.back(),
                  "版本号无效: 只能包含字母、数字和 . + ! * _ -");
    }
    EXPECT_TRUE(program().prompter().confirmations.empty());
    for (const std::string& name :
         std::vector<std::string>{"vxdemo;" + touch, "$(" + touch + ")", "vx`" + touch + "`"}) {
        ASSERT_TRUE(search(program(), name)) << program().status(0);
        EXPECT_EQ(program().text_of("minfo"), "此包不存在, 请重新输入并搜索 ...") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(canary));
}

TEST(PackageLookupGui, a_failed_request_leaves_the_version_empty_and_install_disabled) {
    // Nothing listens on the index port any more.
    std::string host;
    {
        // The index lives only inside this block, so once it is destroyed its host no longer has a
        // listener.
        PackageIndex gone;
        host = gone.host();
    }
    ProgramFixture program({.config = "[com]\ninfo_host=" + host + "\n"});
    program.start();
    ASSERT_TRUE(program.wait_until_unlocked());
    program.find<QLineEdit>("n")->setText("vxdemo");
    program.find<QPushButton>("ss")->click();
    // The panel appears even though the request failed; the test waits for that before checking
    // its contents.
    ASSERT_TRUE(wait_until([&] { return program.visible("mn") && program.unlocked(); }));
    EXPECT_EQ(program.text_of("var"), "");
    EXPECT_FALSE(program.enabled("安装"));
    // The panel and the status bar say that the index could not be reached.
    EXPECT_TRUE(program.text_of("minfo").starts_with("[失败] 无法获取 包信息: "));
    EXPECT_EQ(program.status(0), " [失败] 获取 vxdemo 信息 失败 ...");
}

}  // namespace
}  // namespace vx::test
