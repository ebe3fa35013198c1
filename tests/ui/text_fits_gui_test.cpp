// Text that fits whatever the font and the screen: elided panes and names with
// the whole text as tooltip, a form that grows with the font, a window that
// fits a small screen with the status bar in view, and the whole error message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "tests/support/find_child.hpp"
#include "ui/chooser_window.hpp"
#include "ui/elided_label.hpp"
#include "ui/main_window.hpp"

namespace vx::test {
namespace {

// The two names match except for their last word, so only an elision that keeps the end can tell
// them apart.
const std::string long_name_a = "vx-an-extremely-long-package-name-for-testing-the-list-alpha";
const std::string long_name_b = "vx-an-extremely-long-package-name-for-testing-the-list-omega";

// Shows the window and waits for it to be exposed, so geometry reflects a real layout.
struct ShownWindow {
    ui::MainWindow window;
    ShownWindow() {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(TextFitsGui, status_panes_elide_with_the_whole_text_as_tooltip_and_never_overlap) {
    ShownWindow shown;
    const std::string sentence =
        " 安装 vx-an-extremely-long-package-name 2.0 完成 , 重新 加载 [已安装] 包 完成 OK ...";
    shown.window.set_status(core::StatusPane::message, sentence);
    shown.window.set_status(core::StatusPane::system, "Debian GNU/Linux 12 (bookworm)");
    shown.window.set_status(core::StatusPane::mirror, "pip [当前]豆瓣源");
    shown.window.set_status(core::StatusPane::interpreter, "Python 3.11.2");
    // Pending layout and label updates are processed before any geometry is read.
    QApplication::processEvents();

    auto* pane0 = child<ui::ElidedLabel>(shown.window, "pane0");
    auto* pane1 = child<ui::ElidedLabel>(shown.window, "pane1");
    EXPECT_EQ(pane0->text().toStdString(), sentence);
    EXPECT_EQ(pane0->toolTip().toStdString(), sentence);
    // The label keeps its full text and tooltip; only shown_text is the cut version ending in the
    // ellipsis.
    EXPECT_TRUE(pane0->elided());
    EXPECT_TRUE(pane0->shown_text().endsWith(QString::fromUtf8("…")));
    EXPECT_EQ(pane1->toolTip().toStdString(), "Debian GNU/Linux 12 (bookworm)");
    // For each pane i from 0 to 2, pane i must end no further right than pane i+1 begins, so
    // neighbours never overlap.
    for (int pane = 0; pane < 3; ++pane) {
        auto* left = child<QWidget>(shown.window, ("pane" + std::to_string(pane)).c_str());
        auto* right = child<QWidget>(shown.window, ("pane" + std::to_string(pane + 1)).c_str());
        EXPECT_LE(left->geometry().right(), right->geometry().left()) << pane;
    }
    auto* bar = child<QStatusBar>(shown.window, "状态栏");
    // The last pane must end inside the status bar's width.
    EXPECT_LE(child<QWidget>(shown.window, "pane3")->geometry().right(), bar->width());
    // Short texts are shown whole.
    EXPECT_FALSE(child<ui::ElidedLabel>(shown.window, "pane2")->elided());
}

TEST(TextFitsGui, long_names_are_cut_in_the_middle_where_the_ends_tell_them_apart) {
    ShownWindow shown;
    shown.window.show_packages({{long_name_a, "1.0"}, {long_name_b, "2.0"}});
    QApplication::processEvents();
    auto* list = child<QTreeWidget>(shown.window, "列表框");
    // The name column is no wider than what the list shows.
    EXPECT_LE(list->columnWidth(0), list->viewport()->width());
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    // Both names are cut in the middle to the column width less 8 pixels. The results must still
    // differ, so their distinct ends survive.
    const int room = list->columnWidth(0) - 8;
    const QString shown_a =
        list->fontMetrics().elidedText(QString::fromStdString(long_name_a), Qt::ElideMiddle, room);
    const QString shown_b =
        list->fontMetrics().elidedText(QString::fromStdString(long_name_b), Qt::ElideMiddle, room);
    EXPECT_NE(shown_a, shown_b);
    // startsWith leaves room for the tooltip to carry more text after the name.
    EXPECT_TRUE(list->topLevelItem(0)->toolTip(0).startsWith(QString::fromStdString(long_name_a)));

    shown.window.show_info_panel();
    shown.window.set_package_name(long_name_a);
    QApplication::processEvents();
    auto* name = child<ui::ElidedLabel>(shown.window, "mn");
    // package_name returns the full name, not the elided text shown.
    EXPECT_EQ(shown.window.package_name(), long_name_a);
    EXPECT_EQ(name->toolTip().toStdString(), long_name_a);
    EXPECT_TRUE(name->elided());
    // Middle elision keeps both ends: the distinguishing "alpha" and the shared start.
    EXPECT_TRUE(name->shown_text().endsWith("alpha"));
    EXPECT_TRUE(name->shown_text().startsWith("vx-an"));
}

TEST(TextFitsGui, chooser_rows_and_current_path_keep_their_ends) {
    ui::ChooserWindow chooser;
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    const std::string folder =
        "/home/someone/projects/a-rather-long-folder-name/with/many/levels/and/more/levels/"
        "and/yet/more/of/them/venv/bin/";
    chooser.set_current(folder + "python3");
    // The rows share the long folder and differ only in their last part.
    chooser.set_rows({folder + "python", folder + "python3"});
    QApplication::processEvents();
    auto* list = child<QTreeWidget>(chooser, "列表框");
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(list->topLevelItem(1)->toolTip(0).toStdString(), folder + "python3");
    auto* current = child<ui::ElidedLabel>(chooser, "当前");
    EXPECT_EQ(current->toolTip().toStdString(), folder + "python3");
    // The path is cut so its last part, the executable's name, stays visible.
    EXPECT_TRUE(current->shown_text().endsWith("python3"));
}

TEST(TextFitsGui, the_design_font_keeps_the_design_layout) {
    ui::MainWindow window;
    // With the default font, form_scale is exactly 1 and each position is the fixed design value;
    // for example, var1 sits at (206, 429) and is 65 × 28.
    EXPECT_DOUBLE_EQ(window.form_scale(), 1.0);
    EXPECT_EQ(child<QWidget>(window, "var1")->geometry(), QRect(206, 429, 65, 28));
    EXPECT_EQ(child<QWidget>(window, "列表框")->geometry(), QRect(6, 40, 180, 441));
    EXPECT_EQ(window.size(), QSize(700, 520));
}

// QT_FONT_DPI=144 with high-DPI scaling off: the same font, one and a half
// times as many pixels.
TEST(TextFitsGui, a_larger_font_grows_the_form_so_captions_fit) {
    const QFont before = QApplication::font();
    QFont larger = before;
    // The font is enlarged one and a half times before the window is built, so construction sees
    // the larger font.
    larger.setPointSizeF(before.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    {
        ui::MainWindow window;
        EXPECT_GT(window.form_scale(), 1.0);
        auto* caption = child<QLineEdit>(window, "var1");
        const QFontMetrics metrics(caption->font());
        // The caption box must fit its text plus 8 pixels wide and the line height plus 4 tall.
        EXPECT_GE(caption->width(), metrics.horizontalAdvance(QString::fromUtf8("指定版本")) + 8);
        EXPECT_GE(caption->height(), metrics.height() + 4);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* pane = child<QWidget>(window, "pane0");
        window.set_status(core::StatusPane::message, " 初始化 ...");
        QApplication::processEvents();
        EXPECT_GE(pane->height(), pane->fontMetrics().height());

        ui::ChooserWindow chooser;
        auto* current_caption = child<QWidget>(chooser, "当前1");
        auto* current = child<QWidget>(chooser, "当前");
        EXPECT_GE(current_caption->width(),
                  current_caption->fontMetrics().horizontalAdvance(QString::fromUtf8("当前目录")));
        // The boxes overlap in the design; the caption's text must end before the path.
        EXPECT_LE(current_caption->x() + current_caption->fontMetrics().horizontalAdvance(
                                             QString::fromUtf8("当前目录")),
                  current->x());
    }
    // The original font is restored only after the inner block has destroyed both windows, so
    // later tests see the default font.
    QApplication::setFont(before);
}

// 1280 × 800 at 1.5: 853 × 533 logical pixels, less a panel.
TEST(TextFitsGui, the_window_fits_a_small_screen_and_keeps_the_status_bar_in_view) {
    ShownWindow shown;
    // The area is 853 wide and 533 − 24 = 509 tall, which is below the design height of 520.
    const QRect available(0, 0, 853, 533 - 24);
    shown.window.fit_to_screen(available);
    QApplication::processEvents();
    // The outer frame, title bar included, must fit within the area.
    EXPECT_LE(shown.window.frameGeometry().height(), available.height());
    EXPECT_LT(shown.window.height(), 520);
    auto* bar = child<QStatusBar>(shown.window, "状态栏");
    EXPECT_TRUE(bar->isVisible());
    // The status bar occupies the window's last pixel row, so it stays in view and is not scrolled
    // away with the form.
    EXPECT_EQ(bar->geometry().bottom(), shown.window.height() - 1);
    auto* area = child<QScrollArea>(shown.window, "窗体");
    // The form sits in a scroll area that must now scroll, because it no longer fits.
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    // Scrolling reaches the bottom row of the form.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // After scrolling to the maximum, the uninstall button's bottom edge, mapped into the
    // viewport, must lie within the viewport's height.
    area->ensureWidgetVisible(child<QWidget>(shown.window, "卸载"));
    const QWidget* uninstall = child<QWidget>(shown.window, "卸载");
    const QPoint bottom = uninstall->mapTo(area->viewport(), QPoint(0, uninstall->height()));
    EXPECT_LE(bottom.y(), area->viewport()->height());
}

TEST(TextFitsGui, the_environment_error_is_shown_whole_above_its_button) {
    ShownWindow shown;
    // The window is locked before the error is shown; focus must still land on the 选择 button.
    shown.window.lock_interface();
    shown.window.show_environment_error(
        "Py 目录异常, 请关闭软件 先运行【Quillomar】\r\n或 设置其它Python目录\r\n"
        "在本系统上: 点击下方按钮 选择其它 Python 解释器,\r\n或 运行 python3 -m venv "
        "\"/opt/verdanex/Py\" 重新建立 Py, 然后 重新打开本软件");
    QApplication::processEvents();
    auto* message = child<QLabel>(shown.window, "err");
    auto* button = child<QWidget>(shown.window, "选择");
    // This is the rectangle the full wrapped text needs inside the label's contents. Its top must
    // not lie above the label, and its bottom, shifted by the label's top, must not pass the
    // button's top.
    const QRect needed = message->fontMetrics().boundingRect(
        message->contentsRect(), int(message->alignment()) | Qt::TextWordWrap, message->text());
    EXPECT_GE(needed.top(), 0);
    EXPECT_LE(message->geometry().top() + needed.bottom(), button->geometry().top());
    // Focus goes to the button even though the window is locked, so the user can reach it from the
    // keyboard.
    EXPECT_EQ(shown.window.focusWidget(), button);
}

}  // namespace
}  // namespace vx::test
