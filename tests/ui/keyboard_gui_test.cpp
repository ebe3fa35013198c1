// The windows from the keyboard alone: the menu button, where focus goes,
// a locked window that takes no keys, the list's Enter and the chooser's keys.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/find_child.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "ui/chooser_window.hpp"
#include "ui/main_window.hpp"

namespace vx::test {
namespace {

// Shows a main window, activates it and waits until it is exposed, so key events reach a window
// that can hold focus.
struct ShownWindow {
    ui::MainWindow window;
    ShownWindow() {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(KeyboardGui, every_activation_of_the_menu_button_opens_the_menu) {
    struct Row {
        const char* name;
        Qt::Key key;
    };
    // The six keys the menu button must answer, from the usual button activators to F10 and the
    // Menu key.
    const Row rows[] = {{"space", Qt::Key_Space}, {"return", Qt::Key_Return},
                        {"enter", Qt::Key_Enter}, {"down", Qt::Key_Down},
                        {"f10", Qt::Key_F10},     {"menu key", Qt::Key_Menu}};
    for (const Row& row : rows) {
        // A fresh window per key, so an open menu or moved focus left by one row cannot affect the
        // next.
        ShownWindow shown;
        auto* button = child<QPushButton>(shown.window, "s");
        button->setFocus();
        QTest::keyClick(button, row.key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.window.popup_menu()->isVisible(); }))
            << row.name;
        // The keyboard lands on the first entry that does something.
        QAction* active = shown.window.popup_menu()->activeAction();
        ASSERT_NE(active, nullptr) << row.name;
        EXPECT_EQ(active->text().toStdString(), "导 入") << row.name;
        shown.window.popup_menu()->close();
    }
}

TEST(KeyboardGui, f10_opens_the_menu_from_the_search_box_but_not_while_locked) {
    ShownWindow shown;
    auto* search = child<QLineEdit>(shown.window, "n");
    search->setFocus();
    QTest::keyClick(search, Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.window.popup_menu()->isVisible(); }));
    shown.window.popup_menu()->close();

    // Once the window is locked, F10 goes to whatever holds focus. There is no event to wait for,
    // so a fixed 50 ms wait stands in before checking that the menu stayed shut.
    shown.window.lock_interface();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QTest::qWait(50);
    EXPECT_FALSE(shown.window.popup_menu()->isVisible());
}

TEST(KeyboardGui, a_locked_window_takes_no_keys_and_unlocking_gives_focus_back) {
    ShownWindow shown;
    ui::MainWindow& window = shown.window;
    window.show_info_panel();
    window.set_version_text("1.0");
    window.show_packages({{"alpha", "1.0"}, {"beta", "2.0"}});
    auto* version = child<QComboBox>(window, "var");
    const Qt::FocusPolicy version_policy = version->focusPolicy();
    version->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return version->hasFocus(); }));

    window.lock_interface();
    // Locking moves focus away from the version box.
    EXPECT_FALSE(version->hasFocus());
    // Controls under the lock's mask; none of them may hold focus while the window is locked.
    const std::vector<QWidget*> below_the_mask = {
        version, child<QWidget>(window, "列表框"), child<QWidget>(window, "minfo"),
        child<QWidget>(window, "安装"), child<QWidget>(window, "卸载")};
    // Twelve presses alternate Tab and Backtab and type '9' before each one. Focus is walked in
    // both directions, and any masked control reached would also receive text.
    for (int press = 0; press < 12; ++press) {
        QWidget* focus = window.focusWidget();
        ASSERT_NE(focus, nullptr);
        for (QWidget* control : below_the_mask) {
            EXPECT_NE(focus, control) << "after " << press << " Tab presses";
        }
        QTest::keyClicks(focus, "9");
        QTest::keyClick(focus, press % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
    }
    // None of the typed 9s reached the version box, so it still shows the value set before
    // locking.
    EXPECT_EQ(version->currentText().toStdString(), "1.0");

    // No operation said where the user was: the search box.
    window.unlock_interface();
    EXPECT_EQ(window.focusWidget(), child<QWidget>(window, "n"));
    // Unlocking must restore the version box's original focus policy, not only hand focus back.
    EXPECT_EQ(version->focusPolicy(), version_policy);
}

TEST(KeyboardGui, arrows_move_in_the_list_and_enter_looks_the_row_up) {
    ShownWindow shown;
    shown.window.show_packages({{"alpha", "1.0"}, {"beta", "2.0"}, {"gamma", "3.0"}});
    auto* list = child<QTreeWidget>(shown.window, "列表框");
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    // The spy counts package_clicked emissions; moving with the arrows alone must not emit.
    QSignalSpy lookups(&shown.window, &ui::MainWindow::package_clicked);

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // Two Downs from alpha land on gamma; the Up then returns to beta, which Return reports below.
    EXPECT_EQ(list->currentItem()->text(0).toStdString(), "gamma");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(lookups.count(), 0);

    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(lookups.count(), 1);
    EXPECT_EQ(lookups.at(0).at(0).toString().toStdString(), "beta");
    EXPECT_EQ(lookups.at(0).at(1).toString().toStdString(), "2.0");
    // The keypad Enter emits as well, making the second emission.
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(lookups.count(), 2);
}

TEST(KeyboardGui, the_chooser_preselects_the_current_row_and_enter_chooses_it) {
    ui::ChooserWindow chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    // set_current comes before set_rows, and the match is made when the rows arrive: the middle
    // path is preselected as row 1.
    chooser.set_current("/opt/b/bin/python");
    chooser.set_rows({"/opt/a/bin/python", "/opt/b/bin/python", "/opt/c/bin/python"});
    EXPECT_EQ(chooser.selected_row(), 1);

    QSignalSpy chosen(&chooser, &ui::ChooserWindow::row_chosen);
    auto* list = child<QTreeWidget>(chooser, "列表框");
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    // Down moves from row 1 to row 2, and Return emits that index.
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);

    const QRect first = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    // The click and double click on the first row may add more than one emission, so only the last
    // one must name row 0.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_GE(chosen.count(), 2);
    EXPECT_EQ(chosen.last().at(0).toInt(), 0);
}

TEST(KeyboardGui, escape_closes_the_chooser) {
    // A guarded pointer: the chooser must destroy itself on Escape, and isNull turns true once it
    // is gone.
    QPointer<ui::ChooserWindow> chooser = new ui::ChooserWindow();
    chooser->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.data()));
    chooser->set_rows({"/opt/a/bin/python"});
    QTest::keyClick(child<QTreeWidget>(*chooser, "列表框"), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.isNull(); }));
}

// The whole program: focus starts in the search box and comes back to where
// the user worked after each lookup.
class KeyboardProgramGui : public ::testing::Test {
protected:
    // One package index serves the whole suite; it is created before the first test and deleted
    // after the last.
    static void SetUpTestSuite() { index_ = new PackageIndex(); }
    static void TearDownTestSuite() {
        delete index_;
        index_ = nullptr;
    }
    static PackageIndex* index_;
};
PackageIndex* KeyboardProgramGui::index_ = nullptr;

TEST_F(KeyboardProgramGui, focus_starts_in_the_search_box_and_returns_after_each_lookup) {
    ProgramFixture program(
        {.config = "[com]\ninfo_host=" + index_->host() + "\n", .pip = index_->pip_settings()});
    ASSERT_EQ(program.start(), core::StartupOutcome::ready);
    ASSERT_TRUE(program.wait_until_unlocked());
    auto* search = program.find<QLineEdit>("n");
    // Right after startup, before any key is pressed, focus must already be in the search box.
    EXPECT_EQ(program.window().focusWidget(), search);

    QTest::keyClicks(search, "vxdemo");
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return program.visible("mn") && program.unlocked(); }));
    EXPECT_EQ(program.text_of("mn"), "vxdemo");
    // After a search started with Return, focus returns to the search box.
    EXPECT_EQ(program.window().focusWidget(), search);

    auto* list = program.find<QTreeWidget>("列表框");
    ASSERT_GT(list->topLevelItemCount(), 0);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    const std::string first = list->topLevelItem(0)->text(0).toStdString();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] {
        // The panel's name must change from vxdemo, which shows the list's lookup has replaced the
        // previous one.
        return program.text_of("mn") != "vxdemo" && program.visible("mn") && program.unlocked();
    }));
    // Focus comes back to the list, where this lookup was started.
    EXPECT_EQ(program.window().focusWidget(), list);
}

}  // namespace
}  // namespace vx::test
