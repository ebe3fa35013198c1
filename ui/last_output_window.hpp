#pragma once
// "查看上次输出": the whole output of the last operation's commands, as a
// terminal would show it, to read and to copy into a bug report.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vx::ui {

class LastOutputWindow : public QDialog {
    Q_OBJECT
public:
    explicit LastOutputWindow(QWidget* parent);

    // Shows `text` (UTF-8); an empty text says that nothing has run yet.
    void show_output(const std::string& text);
    // Puts the whole output on the clipboard.
    void copy_all();

private:
    QPlainTextEdit* output_box_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace vx::ui
