// The search box's type-ahead in the real window, fed by a local index that
// serves a generated list of 600,000 project names.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QListWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/index_suite.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/simple_pages.hpp"
#include "tests/support/user_actions.hpp"
#include "ui/name_suggestions.hpp"

namespace vx::test {
namespace {

using Rows = std::vector<std::string>;

// The index page is set up once for the whole suite and shared by every test, while each test
// builds its own window in start_with_list.
class TypeAheadGui : public IndexSuite<> {
protected:
    static void SetUpTestSuite() {
        IndexSuite::SetUpTestSuite();
        // The generated names become the index's simple page, which is what simple_url() serves
        // when a test uses it as its mirror.
        index().set_simple_page(simple_index_page(generated_project_names(600'000)));
    }

    // The window with the list in hand, unlocked, "requests" installed.
    void start_with_list(const std::string& mirror_address) {
        // The config makes the given address the current mirror in slot 0 and points info_host at
        // the local index; the offline test shows that a mirror with no reachable page leaves the
        // type-ahead without a list.
        program_ = std::make_unique<ProgramFixture>(
            ProgramOptions{.with_py = false,
                           .config = "[com]\nn0=[当前]清华源\ny0=" + mirror_address +
                                     "\ninfo_host=" + index().host() + "\n",
                           .pip = index().pip_settings()});
        program_->start();
        // Marks requests as installed so its row can carry the installed tag that the first test
        // looks for.
        program_->controller().state().set_installed_lines({"requests 2.31.0", "pip 24.0"});
        program_->window().unlock_interface();
        box_ = program_->find<QLineEdit>("n");
        list_ = program_->window().findChild<QListWidget*>("n_suggestions");
        // Focus starts on the box so QTest key clicks go to it and the tests can check that it
        // keeps the focus.
        box_->setFocus();
    }

    // Waits until the controller reports a loaded name list; the tests type only after this, since
    // the list is what the suggestions come from.
    bool wait_for_list() {
        return wait_until([this] { return program_->controller().type_ahead().has_list(); });
    }

    // A hidden list counts as no rows, even if it still holds items from an earlier query.
    Rows rows() const {
        Rows shown;
        if (list_->isVisible()) {
            for (int row = 0; row < list_->count(); ++row) {
                shown.push_back(list_->item(row)->text().toStdString());
            }
        }
        return shown;
    }

    // A lookup counts as done once the interface is unlocked again and the "mn" field is visible
    // and shows the given name.
    bool wait_for_lookup_of(const std::string& name) {
        return wait_until([&] {
            return program_->unlocked() && program_->visible("mn") &&
                   program_->text_of("mn") == name;
        });
    }

    // Returns rows.size() when the row is absent, so comparing with size() checks presence and
    // comparing two places checks order.
    static std::size_t place_of(const Rows& rows, const std::string& row) {
        return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), row) - rows.begin());
    }

    std::unique_ptr<ProgramFixture> program_;
    QLineEdit* box_ = nullptr;
    QListWidget* list_ = nullptr;
};

TEST_F(TypeAheadGui, suggests_the_index_names_as_the_user_types) {
    start_with_list(index().simple_url());
    ASSERT_TRUE(wait_for_list());
    ASSERT_NE(list_, nullptr);

    // Mixed-case "Req" must still match: the installed row carries the "  [已安装]" tag and must come
    // before "pip-requests-thing", which only contains the typed text.
    QTest::keyClicks(box_, "Req");
    const Rows req = rows();
    ASSERT_LT(place_of(req, "requests  [已安装]"), req.size()) << "installed and marked";
    EXPECT_LT(place_of(req, "requests  [已安装]"), place_of(req, "pip-requests-thing"));
    // The list stays short even though the index holds 600,000 names.
    EXPECT_LE(req.size(), 50u);
    // Typing went on in the box, which kept the keyboard.
    EXPECT_EQ(box_->text().toStdString(), "Req");
    EXPECT_TRUE(box_->hasFocus());
    EXPECT_FALSE(list_->hasFocus());

    box_->clear();
    QTest::keyClicks(box_, "typing_ext");
    ASSERT_FALSE(rows().empty());
    EXPECT_EQ(rows().front(), "typing_extensions");
    // The box now holds "typing_extzzzz", which matches no name, so the list is hidden.
    QTest::keyClicks(box_, "zzzz");
    EXPECT_FALSE(list_->isVisible()) << "nothing matches: no list";
}

TEST_F(TypeAheadGui, up_down_and_enter_take_a_name_and_look_it_up) {
    start_with_list(index().simple_url());
    ASSERT_TRUE(wait_for_list());
    QTest::keyClicks(box_, "typing_ext");
    ASSERT_TRUE(list_->isVisible());
    // With no current row, Enter would look up the typed text, as the Escape test relies on.
    EXPECT_EQ(list_->currentRow(), -1) << "no row is taken before the user moves";
    // From row -1, Down gives row 0, Down gives row 1 and Up goes back to 0; the keys are sent to
    // the box, not the list.
    QTest::keyClick(box_, Qt::Key_Down);
    QTest::keyClick(box_, Qt::Key_Down);
    QTest::keyClick(box_, Qt::Key_Up);
    EXPECT_EQ(list_->currentRow(), 0);
    // Enter takes the current row into the box, closes the list and starts a lookup of that name.
    QTest::keyClick(box_, Qt::Key_Return);
    EXPECT_FALSE(list_->isVisible());
    EXPECT_EQ(box_->text().toStdString(), "typing_extensions");
    ASSERT_TRUE(wait_for_lookup_of("typing_extensions"));
    EXPECT_EQ(program_->status(0), " 获取 typing_extensions 信息 完成 OK ...");
}

TEST_F(TypeAheadGui, a_click_takes_a_name_and_looks_it_up) {
    start_with_list(index().simple_url());
    ASSERT_TRUE(wait_for_list());
    QTest::keyClicks(box_, "vxdem");
    ASSERT_FALSE(rows().empty());
    ASSERT_EQ(rows().front(), "vxdemo");
    // Clicks the centre of the first row on the viewport, the widget that receives a list's mouse
    // events.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                      list_->visualItemRect(list_->item(0)).center());
    EXPECT_EQ(box_->text().toStdString(), "vxdemo");
    ASSERT_TRUE(wait_for_lookup_of("vxdemo"));
    // The version field shows the value the local index serves for vxdemo, so the click did start
    // a real lookup.
    EXPECT_EQ(program_->text_of("var"), "2.0");
}

TEST_F(TypeAheadGui, escape_closes_the_list_and_enter_looks_up_what_was_typed) {
    start_with_list(index().simple_url());
    ASSERT_TRUE(wait_for_list());
    QTest::keyClicks(box_, "vxdem");
    ASSERT_TRUE(list_->isVisible());
    // Escape hides the list but keeps the typed text for the next keystroke.
    QTest::keyClick(box_, Qt::Key_Escape);
    EXPECT_FALSE(list_->isVisible());
    EXPECT_EQ(box_->text().toStdString(), "vxdem");
    QTest::keyClicks(box_, "o");
    EXPECT_TRUE(list_->isVisible()) << "the next keystroke opens it again";
    QTest::keyClick(box_, Qt::Key_Return);  // no row taken: the typed text is looked up
    EXPECT_FALSE(list_->isVisible());
    ASSERT_TRUE(wait_for_lookup_of("vxdemo"));
}

TEST_F(TypeAheadGui, rows_tell_a_screen_reader_their_text) {
    start_with_list(index().simple_url());
    ASSERT_TRUE(wait_for_list());
    QTest::keyClicks(box_, "Req");
    ASSERT_TRUE(list_->isVisible());
    // Reads the list the way a screen reader does, through Qt's accessibility interface.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(list_);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name).toStdString(), "包名建议");
    std::vector<std::string> spoken;
    for (int child = 0; child < list->childCount(); ++child) {
        spoken.push_back(list->child(child)->text(QAccessible::Name).toStdString());
    }
    // Every visible row must be spoken with the same text it shows.
    for (const std::string& row : rows()) {
        EXPECT_NE(std::find(spoken.begin(), spoken.end(), row), spoken.end()) << row;
    }
}

TEST_F(TypeAheadGui, offline_the_search_box_works_as_before) {
    // With a mirror address the list cannot be fetched from, no list is ever loaded, so the test
    // does not wait for one.
    start_with_list("https://127.0.0.1:1/simple/");
    QTest::keyClicks(box_, "vxdem");
    EXPECT_FALSE(list_->isVisible());
    EXPECT_FALSE(program_->controller().type_ahead().has_list());
    // Searching with Enter still looks up the typed name without any suggestion.
    ASSERT_TRUE(search(*program_, "vxdemo", SearchBy::enter_key));
    EXPECT_EQ(program_->text_of("mn"), "vxdemo");
}

}  // namespace
}  // namespace vx::test
