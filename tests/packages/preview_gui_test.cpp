// Knowing before changing: what pip would install before an install or an
// update, who requires a package before it is uninstalled, and which
// installed packages have newer releases. Real window, real pip, the local
// index with wheels that depend on each other.
#include <gtest/gtest.h>

#include <glob.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

const QColor outdated_colour(176, 96, 0);

// A pip wheel from before --dry-run and --report (pip 22.2), from the
// interpreters on this machine; empty when there is none.
std::string old_pip_wheel() {
    for (const char* pattern :
         {"/root/.pyenv/versions/*/lib/python3.*/ensurepip/_bundled/pip-2[01].*.whl",
          "/root/.pyenv/versions/*/lib/python3.*/ensurepip/_bundled/pip-22.[01]*.whl",
          "/usr/lib/python3*/ensurepip/_bundled/pip-22.[01]*.whl"}) {
        glob_t found{};
        const bool any = ::glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
        std::string path = any ? found.gl_pathv[0] : "";
        globfree(&found);
        if (!path.empty()) {
            return path;
        }
    }
    return {};
}

class PreviewGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        index_ = new PackageIndex();
        // vxapp 2.0 needs the newer vxdemo: updating the app updates the library.
        index_->add_wheel({.name = "vxapp",
                           .version = "2.0",
                           .summary = "Application that needs vxdemo 2",
                           .requires_dist = {"vxdemo>=2.0"}});
    }
    static void TearDownTestSuite() {
        delete index_;
        index_ = nullptr;
    }

    // Starts the program on an environment that already holds these packages.
    void start_with(const std::vector<std::string>& installed) {
        program_ = std::make_unique<ProgramFixture>(ProgramOptions{
            .config = "[com]\ninfo_host=" + index_->host() + "\n", .pip = index_->pip_settings()});
        if (!installed.empty()) {
            std::vector<std::string> args{"install"};
            args.insert(args.end(), installed.begin(), installed.end());
            ASSERT_TRUE(program_->py()->pip(args).ok());
        }
        ASSERT_EQ(program_->start(), core::StartupOutcome::ready);
        ASSERT_TRUE(program_->wait_until_unlocked());
    }

    ProgramFixture& program() { return *program_; }
    FakePrompter& prompter() { return program_->prompter(); }

    void search(const std::string& name) {
        program().find<QLineEdit>("n")->setText(QString::fromStdString(name));
        QTest::keyClick(program().find<QLineEdit>("n"), Qt::Key_Return);
        ASSERT_TRUE(wait_until([&] { return program().visible("mn") && program().unlocked(); }));
    }

    QTreeWidgetItem* row(const std::string& name) {
        auto* list = program().find<QTreeWidget>("列表框");
        const auto rows = list->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
        return rows.size() == 1 ? rows.front() : nullptr;
    }

    void click_listed(const std::string& name) {
        auto* list = program().find<QTreeWidget>("列表框");
        QTreeWidgetItem* item = row(name);
        ASSERT_TRUE(item) << name;
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
        // The panel may still show the package before: wait for this one.
        ASSERT_TRUE(wait_until([&] {
            return program().visible("mn") && program().text_of("mn") == name &&
                   program().unlocked();
        }));
    }

    // Clicks a panel button and waits until its confirmation has been asked
    // (and answered) and, when answered with OK, the list is reloaded.
    void click_and_answer(const char* button, bool answer) {
        const std::size_t asked = prompter().confirmations.size();
        prompter().confirm_answers.push_back(answer);
        program().find<QPushButton>(button)->click();
        ASSERT_TRUE(wait_until([&] {
            return prompter().confirmations.size() > asked && program().unlocked() &&
                   (!answer || program().status(0).ends_with(reload_done_sentence));
        })) << program().status(0);
    }

    void choose(const char* entry) {
        for (QAction* action : program().window().popup_menu()->actions()) {
            if (action->text() == QString::fromUtf8(entry)) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu entry " << entry;
    }

    // The row's mark as a screen reader hears it, "" when it has none; the
    // tooltip says it after the row's name and version.
    std::string mark_of(const std::string& name) {
        QTreeWidgetItem* item = row(name);
        if (item == nullptr) {
            return "<no row " + name + ">";
        }
        const QString mark = item->data(0, Qt::AccessibleDescriptionRole).toString();
        const QString expected_tooltip =
            item->text(0) + " " + item->text(1) + (mark.isEmpty() ? "" : " , " + mark);
        return item->toolTip(0) == expected_tooltip
                   ? mark.toStdString()
                   : "<tooltip " + item->toolTip(0).toStdString() + ">";
    }

    // Every background check has answered and its answer has reached the window.
    void settle_checks() {
        ASSERT_TRUE(program().controller().wait_for_workers(std::chrono::seconds(120)));
        wait_until([] { return false; }, std::chrono::milliseconds(200));
    }

    static bool has_line(const std::string& text, const std::string& line) {
        return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
    }

    static PackageIndex* index_;
    std::unique_ptr<ProgramFixture> program_;
};

PackageIndex* PreviewGui::index_ = nullptr;

TEST_F(PreviewGui, installing_a_package_that_needs_another_shows_both_first) {
    start_with({});
    search("vxapp");
    program().set_text("var", "1.0");
    click_and_answer("安装", true);
    const std::string& box = prompter().confirmations.back();
    EXPECT_TRUE(box.starts_with("点击 [确认] 开始 安装 vxapp 版本: 1.0\n\npip 将安装:\n")) << box;
    EXPECT_TRUE(has_line(box, "    vxapp 1.0")) << box;
    EXPECT_TRUE(has_line(box, "    vxdemo 2.0")) << box;
    EXPECT_EQ(box.find("→"), std::string::npos) << box;
    EXPECT_EQ(program().py()->installed_version("vxapp"), "1.0");
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "2.0");
}

TEST_F(PreviewGui, an_update_that_upgrades_a_dependency_shows_old_and_new) {
    start_with({"vxapp==1.0", "vxdemo==1.0"});
    search("vxapp");
    ASSERT_EQ(program().text_of("安装"), "更 新");
    ASSERT_EQ(program().text_of("var"), "2.0");
    const std::string status_before = program().status(0);

    // Cancel first: the analysis leaves nothing behind.
    click_and_answer("安装", false);
    EXPECT_EQ(program().status(0), status_before);
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "1.0");
    EXPECT_TRUE(program().visible("mn"));

    click_and_answer("安装", true);
    const std::string& box = prompter().confirmations.back();
    EXPECT_TRUE(box.starts_with("点击 [确认] 开始 更新 vxapp 版本: 2.0\n\npip 将改变版本:\n"))
        << box;
    EXPECT_TRUE(has_line(box, "    vxapp 1.0 → 2.0")) << box;
    EXPECT_TRUE(has_line(box, "    vxdemo 1.0 → 2.0")) << box;
    EXPECT_EQ(box.find("pip 将安装:"), std::string::npos) << box;
    EXPECT_EQ(program().py()->installed_version("vxapp"), "2.0");
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "2.0");
    EXPECT_TRUE(prompter().failures.empty());
}

TEST_F(PreviewGui, with_a_pip_too_old_for_a_dry_run_the_box_is_the_plain_sentence) {
    const std::string wheel = old_pip_wheel();
    if (wheel.empty()) {
        GTEST_SKIP() << "no pip older than 22.2 on this machine";
    }
    start_with({});
    ASSERT_TRUE(program().py()->pip({"install", "--no-index", wheel}).ok());
    search("vxdemo");
    click_and_answer("安装", true);
    EXPECT_EQ(prompter().confirmations.back(), "点击 [确认] 开始 安装 vxdemo 版本: 2.0");
    EXPECT_TRUE(prompter().failures.empty());
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "2.0");
}

TEST_F(PreviewGui, uninstalling_a_package_another_requires_names_it) {
    start_with({"vxapp==1.0", "vxdemo==1.0"});
    click_listed("vxdemo");
    click_and_answer("卸载", false);
    EXPECT_EQ(prompter().confirmations.back(),
              "确认卸载吗?  删除 vxdemo 版本: 1.0\n以下已安装包依赖它: vxapp");
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "1.0");
    EXPECT_TRUE(program().unlocked());

    // Nothing requires the app: the box is the plain sentence.
    click_listed("vxapp");
    click_and_answer("卸载", true);
    EXPECT_EQ(prompter().confirmations.back(), "确认卸载吗?  删除 vxapp 版本: 1.0");
    EXPECT_FALSE(program().py()->installed_version("vxapp"));
}

TEST_F(PreviewGui, outdated_packages_are_marked_and_update_all_brings_them_up_to_date) {
    start_with({"vxdemo==1.0"});
    ASSERT_TRUE(wait_until([&] { return mark_of("vxdemo") == "可更新到 2.0"; }))
        << mark_of("vxdemo");
    QTreeWidgetItem* marked = row("vxdemo");
    EXPECT_EQ(marked->foreground(0).color(), outdated_colour);
    EXPECT_EQ(marked->data(0, Qt::AccessibleDescriptionRole).toString().toStdString(),
              "可更新到 2.0");
    EXPECT_EQ(mark_of("pip"), "");

    // The filter keeps the marks.
    QTest::keyClicks(program().find<QLineEdit>("name"), "vxd");
    ASSERT_EQ(program().listed_names(), std::vector<std::string>{"vxdemo"});
    EXPECT_EQ(mark_of("vxdemo"), "可更新到 2.0");
    program().find<QLineEdit>("name")->clear();

    prompter().confirm_answers.push_back(true);
    choose("更新全部");
    ASSERT_TRUE(wait_until([&] {
        return program().status(0).ends_with(reload_done_sentence) && program().unlocked();
    })) << program().status(0);
    ASSERT_EQ(prompter().confirmations.size(), 1u);
    EXPECT_EQ(prompter().confirmations[0],
              "点击 [确认] 开始 更新全部 1 个包:\n    vxdemo 1.0 → 2.0\n\n"
              "pip 将改变版本:\n    vxdemo 1.0 → 2.0");
    EXPECT_EQ(program().py()->installed_version("vxdemo"), "2.0");
    settle_checks();
    EXPECT_EQ(mark_of("vxdemo"), "");
    EXPECT_TRUE(program().window().outdated().empty());

    // Nothing left to update: the entry says so and runs nothing.
    choose("更新全部");
    ASSERT_EQ(prompter().informations.size(), 1u);
    EXPECT_EQ(prompter().informations[0], "没有可更新的包 (未发现更新的版本)");
}

TEST_F(PreviewGui, a_check_during_an_operation_never_changes_the_list_under_it) {
    // Every answer of the index takes a while: the check started by the
    // first load is still waiting when the operation starts.
    index_->set_faults({.delay_seconds = 1.5});
    start_with({"vxapp==1.0", "vxdemo==1.0"});
    const auto file = program().run_dir().path() / "remove.txt";
    write_file(file, "vxdemo\n");
    bool marked_during_operation = true;
    prompter().on_confirm = [&] {
        // The operation waits in its confirmation; the check ends meanwhile
        // and its answer reaches the window, which must drop it.
        settle_checks();
        marked_during_operation = !program().window().outdated().empty() ||
                                  mark_of("vxdemo") != "" || mark_of("vxapp") != "";
    };
    prompter().file_answers.push_back(file.string());
    prompter().confirm_answers.push_back(false);
    choose("批量卸载");
    index_->set_faults({});
    ASSERT_EQ(prompter().confirmations.size(), 1u);
    EXPECT_FALSE(marked_during_operation);
    EXPECT_EQ(mark_of("vxdemo"), "");

    // Cancelled: the list is as loaded, and the check runs again and marks it.
    ASSERT_TRUE(wait_until([&] { return mark_of("vxdemo") == "可更新到 2.0"; }))
        << mark_of("vxdemo");
    EXPECT_EQ(mark_of("vxapp"), "可更新到 2.0");
}

}  // namespace
}  // namespace vx::test
