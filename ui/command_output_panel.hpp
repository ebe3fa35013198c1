#pragma once
// The live output of the running operation, over the information panel's
// place while the window is locked: a busy bar, the operation's name, the
// elapsed time, the file pip says it downloads, pip's lines as a terminal
// would show them (scrolled to the newest), and the cancel control "取消"
// (mouse, Enter or Esc).
//
// The panel reads the command log on a frame clock of its own while it is
// shown: however fast the command prints, the GUI thread takes what is new
// once per frame.
#include <QWidget>

#include <cstdint>

#include "core/command_log.hpp"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vx::ui {

class CommandOutputPanel : public QWidget {
    Q_OBJECT
public:
    // How often the panel looks for new output while shown.
    static constexpr int frame_interval_ms = 40;
    // Lines the panel keeps; the whole output is in "查看上次输出".
    static constexpr int kept_lines = 1000;
    // Lines put in per frame at most: a few screenfuls.
    static constexpr std::size_t lines_per_frame = 60;

    explicit CommandOutputPanel(QWidget* parent);

    void set_log(core::CommandLog* log) { log_ = log; }

    // Shows the panel and starts following the log; finish() hides it.
    void start();
    void finish();

    // Takes what is new in the log now (the frame clock calls it).
    void refresh();

    // The cancel control, as a click or Esc does it; nothing when it is off.
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show_lines(const core::CommandLogUpdate& update);
    void show_elapsed(const core::CommandLogUpdate& update);

    core::CommandLog* log_ = nullptr;
    QTimer* frame_clock_ = nullptr;
    QProgressBar* busy_bar_ = nullptr;
    QLabel* title_label_ = nullptr;
    QLabel* elapsed_label_ = nullptr;
    QLabel* download_label_ = nullptr;
    QPlainTextEdit* output_box_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    std::uint64_t shown_operation_ = 0;
    long long shown_seconds_ = -1;
    QString current_line_;
};

}  // namespace vx::ui
