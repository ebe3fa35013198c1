// Failures and results that stay visible, end to end on the real window with
// real pip and the local index: an index that cannot be reached, a package the
// index does not know, the seeded mirror, the empty version, the empty filter.
#include <gtest/gtest.h>

#include <QTest>

#include "core/config_file.hpp"
#include "info/package_lookup.hpp"
#include "packages/operation_messages.hpp"
#include "tests/support/local_http.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"

namespace vx::test {
namespace {

// One PackageIndex is created before the first test and deleted after the last, while each test
// starts its own program against it.
class VisibleFailuresGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() { index_ = new PackageIndex(); }
    static void TearDownTestSuite() {
        delete index_;
        index_ = nullptr;
    }

    // A failed ASSERT inside this void helper returns only from the helper, so a test that calls
    // it goes on running after a failed start.
    void start(const std::string& config) {
        program_ = std::make_unique<ProgramFixture>(
            ProgramOptions{.config = config, .pip = index_->pip_settings()});
        ASSERT_EQ(program_->start(), core::StartupOutcome::ready);
        ASSERT_TRUE(program_->wait_until_unlocked());
    }
    // With no mirror lines, only info_host is set, pointing lookups at the local index.
    void start() { start("[com]\ninfo_host=" + index_->host() + "\n"); }

    ProgramFixture& program() { return *program_; }

    // Sets the text and clicks "ss" rather than typing, then waits until the program is unlocked
    // and the "mn" field shows.
    void search(const std::string& name) {
        program().find<QLineEdit>("n")->setText(QString::fromStdString(name));
        program().find<QPushButton>("ss")->click();
        ASSERT_TRUE(wait_until([&] { return program().unlocked() && program().visible("mn"); }));
    }

    static PackageIndex* index_;
    std::unique_ptr<ProgramFixture> program_;
};
PackageIndex* VisibleFailuresGui::index_ = nullptr;

TEST_F(VisibleFailuresGui, an_index_that_cannot_be_reached_is_reported_as_a_failure) {
    // Info lookups go to closed_loopback_port(), and the expected status and panel text show that
    // they fail to connect.
    start("[com]\ninfo_host=127.0.0.1:" + std::to_string(closed_loopback_port()) + "\n");
    search("vxdemo");
    EXPECT_EQ(program().status(0), " [失败] 获取 vxdemo 信息 失败 ...");
    EXPECT_TRUE(program().text_of("minfo").starts_with("[失败] 无法获取 包信息: 包索引 无法连接"))
        << program().text_of("minfo");
    // With no info for vxdemo, it shows as not installed and install stays disabled.
    EXPECT_EQ(program().text_of("mv"), "[未安装]");
    EXPECT_FALSE(program().enabled("安装"));

    // A listed package stays installed in the panel, and 卸载 follows the usual rule.
    auto* list = program().find<QTreeWidget>("列表框");
    // Qt::MatchFixedString compares the whole text without case, so exactly one row named pip is
    // expected.
    const auto rows = list->findItems("pip", Qt::MatchFixedString);
    ASSERT_EQ(rows.size(), 1);
    list->setCurrentItem(rows.front());
    list->setFocus();
    // Return on the focused row starts a lookup of that package, like a search.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(
        wait_until([&] { return program().text_of("mn") == "pip" && program().unlocked(); }));
    EXPECT_EQ(program().status(0), " [失败] 获取 pip 信息 失败 ...");
    // The lookup still fails, yet the panel keeps the version from the installed list.
    EXPECT_TRUE(program().text_of("mv").starts_with("[已安装] 版本: "));
}

TEST_F(VisibleFailuresGui, a_real_404_keeps_the_not_found_panel) {
    start();
    search("nosuchpackage");
    // A package the index answers with 404 is a finished lookup, so the status reads OK and the
    // panel shows info::not_found_text.
    EXPECT_EQ(program().text_of("minfo"), std::string(info::not_found_text));
    EXPECT_EQ(program().status(0), " 获取 nosuchpackage 信息 完成 OK ...");
}

TEST_F(VisibleFailuresGui, an_installed_package_the_index_does_not_know_shows_as_installed) {
    start();
    // The list knows a local package under a name the index does not serve.
    program().controller().state().set_installed_lines({"pip 24.0", "vxlocal 0.3"});
    // The mixed-case search must still find the lower-case installed name.
    search("VxLocal");
    EXPECT_EQ(program().text_of("mv"), "[已安装] 版本: 0.3");
    EXPECT_EQ(program().text_of("安装"), "更 新");
    EXPECT_TRUE(program().enabled("卸载"));
    EXPECT_FALSE(program().enabled("安装"));
    EXPECT_NE(program().text_of("minfo").find("0.3"), std::string::npos);

    search("pip");
    EXPECT_TRUE(program().text_of("mv").starts_with("[已安装] 版本: 24.0"));
    // pip stays listed as installed, yet uninstall is disabled and the tooltip gives
    // info::core_package_note as the reason.
    EXPECT_FALSE(program().enabled("卸载"));
    EXPECT_EQ(program().find<QPushButton>("卸载")->toolTip().toStdString(),
              std::string(info::core_package_note));
}

TEST_F(VisibleFailuresGui, a_cleared_version_is_refused_as_no_version_given) {
    start();
    search("vxdemo");
    program().set_text("var", "");
    // Enabling the button by hand makes the click reach the install step, whatever state the
    // cleared field left the button in.
    program().find<QPushButton>("安装")->setEnabled(true);
    program().find<QPushButton>("安装")->click();
    // Exactly one message and no confirmation: the empty version is refused before the user is
    // asked anything.
    ASSERT_EQ(program().prompter().informations.size(), 1u);
    EXPECT_EQ(program().prompter().informations[0], std::string(packages::missing_version_message));
    EXPECT_TRUE(program().prompter().confirmations.empty());
}

TEST_F(VisibleFailuresGui, a_filter_that_matches_nothing_says_so) {
    start();
    auto* filter = program().find<QLineEdit>("name");
    // "zzq" matches no installed package, so the note appears and names the filter text.
    QTest::keyClicks(filter, "zzq");
    auto* note = program().find<QLabel>("无匹配");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_NE(note->text().toStdString().find("zzq"), std::string::npos);
    EXPECT_EQ(note->accessibleName(), note->text());
    // Three backspaces empty the filter again, and the note hides.
    QTest::keyClick(filter, Qt::Key_Backspace);
    QTest::keyClick(filter, Qt::Key_Backspace);
    QTest::keyClick(filter, Qt::Key_Backspace);
    EXPECT_FALSE(note->isVisible());
}

TEST_F(VisibleFailuresGui, the_seeded_mirror_is_named_in_pane_2_and_recorded) {
    // Only slot 2 is seeded; the test expects that mirror to be written to the user pip config,
    // named in status pane 2 and stored in slot 0 with the "[当前]" prefix.
    start("[com]\nn2=豆瓣源\ny2=" + index_->simple_url() + "\ninfo_host=" + index_->host() + "\n");
    ASSERT_TRUE(std::filesystem::exists(program().pip_environment().user_pip_conf()));
    EXPECT_EQ(program().status(2), "pip [当前]豆瓣源");
    core::ConfigFile config(program().config_path().string());
    EXPECT_EQ(config.read_config_value("n0"), "[当前]豆瓣源");
    EXPECT_EQ(config.read_config_value("y0"), index_->simple_url());
}

}  // namespace
}  // namespace vx::test
