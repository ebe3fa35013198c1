#pragma once
// The interpreter chooser window: the configured interpreter, the ones found
// on the machine, and a button that stores the selected one.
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
    // The selected row, or -1 when none is selected.
    int selected_row() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The user clicked 选择1 (or pressed Enter, or double-clicked) on a row.
    void row_chosen(int index);

private:
    void choose_selected_row();
    void select_current_row();

    ElidedLabel* current_ = nullptr;  // 当前
    QTreeWidget* list_ = nullptr;     // 列表框
    QPushButton* choose_ = nullptr;   // 选择1
};

}  // namespace vx::ui
