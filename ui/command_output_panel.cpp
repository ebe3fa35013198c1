/*
 * Shows a running pip command over the window: start makes the panel visible and starts a timer
 * that calls refresh every frame_interval_ms, and finish refreshes once more, stops the timer and
 * hides it. Each refresh takes one CommandLogUpdate from log_, resets the panel when the operation
 * changes, then updates the lines, the elapsed time, the download label and the cancel button.
 * Cancelling, by button or Esc, goes to log_->request_cancel and shows its effect at once. With
 * log_ null, refresh and cancel do nothing.
 */
#include "ui/command_output_panel.hpp"

#include "text/qt_text.hpp"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace vx::ui {
namespace {

using text::qt;

// Creates the child widget, names it for lookups and gives it a fixed geometry.
template <typename Widget>
Widget* place(QWidget* parent, const char* name, QRect geometry) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(geometry);
    return widget;
}

// A label whose accessible name follows its text.
void set_label_text(QLabel* label, const QString& text) {
    // Unchanged text is skipped, so the per-frame refresh leaves steady labels and their
    // accessible names alone.
    if (label->text() != text) {
        label->setText(text);
        label->setAccessibleName(text);
    }
}

// Minutes are never folded into hours: 125 s gives "已用时 2:05", and 3700 s gives "已用时 61:40".
QString elapsed_text(long long seconds) {
    return QString::fromUtf8("已用时 %1:%2")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

CommandOutputPanel::CommandOutputPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("输出");
    setAccessibleName("pip 输出");
    setAutoFillBackground(true);

    busy_bar_ = place<QProgressBar>(this, "忙", {0, 4, 80, 16});
    // A 0..0 range makes Qt draw the bar as busy with no position.
    busy_bar_->setRange(0, 0);  // busy: pip says nothing of how far it is
    busy_bar_->setTextVisible(false);
    busy_bar_->setAccessibleName("正在运行");

    title_label_ = place<QLabel>(this, "输出标题", {90, 0, 280, 24});
    QFont title_font = title_label_->font();
    title_font.setBold(true);
    title_label_->setFont(title_font);

    elapsed_label_ = place<QLabel>(this, "用时", {370, 0, 111, 24});
    elapsed_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    download_label_ = place<QLabel>(this, "下载", {0, 26, 481, 22});

    output_box_ = place<QPlainTextEdit>(this, "输出内容", {0, 52, 481, 328});
    output_box_->setAccessibleName("pip 输出内容");
    output_box_->setReadOnly(true);
    output_box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Only the last kept_lines blocks stay, and older ones fall off the top.
    output_box_->setMaximumBlockCount(kept_lines);
    output_box_->setUndoRedoEnabled(false);
    output_box_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Click focus keeps Tab off the output, so the cancel button stays in easy reach.
    output_box_->setFocusPolicy(Qt::ClickFocus);

    cancel_button_ = place<QPushButton>(this, "取消", {411, 388, 70, 28});
    cancel_button_->setText("取消");
    cancel_button_->setAccessibleName("取消");
    cancel_button_->setAccessibleDescription("结束正在运行的 pip 命令 (Esc)");
    connect(cancel_button_, &QPushButton::clicked, this, &CommandOutputPanel::cancel);

    frame_clock_ = new QTimer(this);
    frame_clock_->setInterval(frame_interval_ms);
    connect(frame_clock_, &QTimer::timeout, this, &CommandOutputPanel::refresh);
    hide();
}

void CommandOutputPanel::start() {
    show();
    raise();
    // The first frame is drawn at once instead of one interval later.
    refresh();
    frame_clock_->start();
    // Keyboard users reach the cancel control at once; Esc works from anywhere.
    if (cancel_button_->isEnabled()) {
        cancel_button_->setFocus(Qt::OtherFocusReason);
    }
}

void CommandOutputPanel::finish() {
    // One last refresh takes the final lines before the panel hides.
    refresh();
    frame_clock_->stop();
    hide();
}

void CommandOutputPanel::refresh() {
    if (log_ == nullptr) {
        return;
    }
    const core::CommandLogUpdate update = log_->take_update();
    // A new operation clears the text and the partial line. shown_seconds_ goes to -1 so the first
    // frame always writes the elapsed time, even at 0 seconds.
    if (update.operation != shown_operation_) {
        shown_operation_ = update.operation;
        shown_seconds_ = -1;
        current_line_.clear();
        output_box_->clear();
        set_label_text(title_label_, qt(update.title));
    }
    show_lines(update);
    show_elapsed(update);
    set_label_text(download_label_, update.download.empty()
                                        ? QString()
                                        : QString::fromUtf8("正在下载: ") + qt(update.download));
    // Cancel is offered only while the command runs, can be cancelled and has not been asked to
    // stop.
    const bool can_cancel = update.running && update.cancellable && !update.cancel_requested;
    cancel_button_->setEnabled(can_cancel);
    if (update.cancel_requested) {
        // Set on each frame while the cancel is pending; set_label_text skips the unchanged
        // repeats.
        set_label_text(title_label_, qt(update.title) + QString::fromUtf8(" [正在取消]"));
    }
}

void CommandOutputPanel::show_lines(const core::CommandLogUpdate& update) {
    // A frame with nothing new makes no edit.
    if (update.new_lines.empty() && update.dropped_lines == 0 && !update.current_line) {
        return;
    }
    // The last block is always the line pip is writing; finished lines go in
    // before it. One edit per frame, whatever the number of lines.
    // More lines than a screenful in one frame scroll by unread anyway: only
    // the newest go in, with a note of how many were passed over.
    const std::size_t passed_over =
        update.new_lines.size() > lines_per_frame ? update.new_lines.size() - lines_per_frame : 0;
    const std::size_t not_shown = update.dropped_lines + passed_over;
    QString text;
    if (not_shown > 0) {
        text += QString::fromUtf8("... (%1 行未显示, 完整内容见菜单 \"查看上次输出\")\n")
                    .arg(not_shown);
    }
    for (std::size_t at = passed_over; at < update.new_lines.size(); ++at) {
        text += qt(update.new_lines[at]);
        text += QLatin1Char('\n');
    }
    if (update.current_line) {
        // With no current line in the update, the previous partial line is written back unchanged.
        current_line_ = qt(*update.current_line);
    }
    text += current_line_;

    QTextCursor cursor(output_box_->document());
    cursor.movePosition(QTextCursor::End);
    // The selection spans the last block, the old partial line, so the insert replaces it instead
    // of repeating it.
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    QScrollBar* bar = output_box_->verticalScrollBar();
    // The view jumps to the bottom after each edit.
    bar->setValue(bar->maximum());
}

void CommandOutputPanel::show_elapsed(const core::CommandLogUpdate& update) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - update.started)
                             .count();
    // The label changes only while the command runs and the whole-second count has moved, so after
    // the end it keeps the last time shown.
    if (update.running && seconds != shown_seconds_) {
        shown_seconds_ = seconds;
        set_label_text(elapsed_label_, elapsed_text(seconds));
    }
}

void CommandOutputPanel::cancel() {
    // Esc while the panel is hidden, or while the cancel is unavailable or already asked, does
    // nothing.
    if (!isVisible() || !cancel_button_->isEnabled() || log_ == nullptr) {
        return;
    }
    log_->request_cancel();
    // The refresh shows [正在取消] and disables the button right away, without waiting for the next
    // frame.
    refresh();
}

void CommandOutputPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        // Esc is accepted here, so it does not pass on to the parent.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vx::ui
