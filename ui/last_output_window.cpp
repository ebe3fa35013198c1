/*
 * Builds a dialog of fixed layout with a read-only, unwrapped, fixed-width text box and two
 * buttons, then fills it on demand. show_output replaces the whole text, scrolls to the end and
 * brings the dialog forward with focus in the text, so repeated calls reuse one dialog. copy_all
 * reads the box back onto the system clipboard.
 */
#include "ui/last_output_window.hpp"

#include "text/qt_text.hpp"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace vx::ui {

LastOutputWindow::LastOutputWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("上次输出");
    setWindowTitle("查看上次输出");
    resize(680, 480);

    output_box_ = new QPlainTextEdit(this);
    output_box_->setObjectName("上次输出内容");
    output_box_->setAccessibleName("上次输出内容");
    output_box_->setReadOnly(true);
    output_box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    output_box_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    output_box_->setGeometry(8, 8, 664, 424);
    // Selectable with the keyboard too: the point of the window is to copy.
    output_box_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    copy_button_ = new QPushButton("复制全部", this);
    copy_button_->setObjectName("复制全部");
    copy_button_->setAccessibleName("复制全部");
    copy_button_->setGeometry(480, 442, 100, 28);
    connect(copy_button_, &QPushButton::clicked, this, &LastOutputWindow::copy_all);

    close_button_ = new QPushButton("关闭", this);
    close_button_->setObjectName("关闭");
    close_button_->setAccessibleName("关闭");
    close_button_->setGeometry(590, 442, 82, 28);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::close);

    setTabOrder(output_box_, copy_button_);
    setTabOrder(copy_button_, close_button_);
}

void LastOutputWindow::show_output(const std::string& text) {
    // The placeholder shows only while the box is empty, which is the case when the text passed in
    // is empty.
    output_box_->setPlaceholderText("还没有运行过 pip 命令");
    output_box_->setPlainText(text::qt(text));
    // The end is where pip says what went wrong.
    output_box_->verticalScrollBar()->setValue(output_box_->verticalScrollBar()->maximum());
    // show, raise and activateWindow together bring an already open dialog in front of the main
    // window and give it keyboard focus, instead of leaving it behind.
    show();
    raise();
    activateWindow();
    output_box_->setFocus(Qt::OtherFocusReason);
}

void LastOutputWindow::copy_all() {
    QGuiApplication::clipboard()->setText(output_box_->toPlainText());
}

}  // namespace vx::ui
