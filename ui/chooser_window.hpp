#pragma once
// The interpreter chooser window: the configured interpreter, the ones found
// on the machine, a button that stores the selected one, and the buttons that
// make a new environment, add an interpreter or take one off the list.
#include <QWidget>

#include <string>
#include <vector>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vx::ui {

class ElidedLabel;

class ChooserWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChooserWindow(QWidget* parent = nullptr);

    void set_current(const std::string& path);
    void set_rows(const std::vector<std::string>& rows);
    // Beside a row's path: its version (or the not-starting mark) and kind;
    // removable rows are the ones the user made or added.
    void set_row_facts(int row, const std::string& version, const std::string& kind,
                       bool removable);
    void add_row(const std::string& path);
    void remove_row(int row);
    void select_row(int row);
    std::string row_text(int row) const;
    // The sentence of the running creation, also shown in the main window.
    void set_status(const std::string& text);
    // While an environment is being made, the buttons wait; only its cancel
    // is offered.
    void set_busy(bool busy);
    // The selected row, or -1 when none is selected.
    int selected_row() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The user clicked 选择1 (or pressed Enter, or double-clicked) on a row.
    void row_chosen(int index);
    void new_environment_requested();
    void add_interpreter_requested();
    void remove_requested(int index);
    // 取消新建 while an environment is being made.
    void cancel_creation_requested();

private:
    void choose_selected_row();
    void select_current_row();
    void update_remove_button();

    ElidedLabel* current_ = nullptr;  // 当前
    QTreeWidget* list_ = nullptr;     // 列表框
    QPushButton* choose_ = nullptr;   // 选择1
    QPushButton* create_ = nullptr;   // 新建环境
    QPushButton* add_ = nullptr;      // 添加解释器
    QPushButton* remove_ = nullptr;   // 移除
    QPushButton* cancel_ = nullptr;   // 取消新建
    ElidedLabel* status_ = nullptr;   // 状态
    bool busy_ = false;
};

}  // namespace vx::ui
