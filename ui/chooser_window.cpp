/*
 * Builds the interpreter chooser as a fixed layout whose sizes grow by one form_scale factor, with
 * a three-column list of path, version and kind. Each user action is turned into a signal
 * (row_chosen, new_environment_requested, add_interpreter_requested, remove_requested,
 * cancel_creation_requested), and the controller answers through set_rows, add_row, set_row_facts,
 * remove_row, select_row, set_status and set_busy. Whether a row may be removed lives in
 * Qt::UserRole of its first column, and update_remove_button combines it with busy_ and the
 * selection. The window deletes itself on close, so nothing may use it after Esc or a close.
 */
#include "ui/chooser_window.hpp"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "text/qt_text.hpp"
#include "ui/elided_label.hpp"
#include "ui/form_scale.hpp"
#include "ui/readable_label.hpp"

namespace vx::ui {
namespace {
using text::qt;
}  // namespace

ChooserWindow::ChooserWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("chooser");
    setWindowTitle("选择Python目录");
    // A larger font grows the window until its captions fit.
    const double scale = form_scale({{QString::fromUtf8("当前目录"), font(), {64, 32}},
                                     {QString::fromUtf8("选择Python路径"), font(), {152, 28}}});
    // The 705 × 341 base size grows by the same factor as each child, for example to 1410 × 682 at
    // scale 2.
    setGeometry(QRect(QPoint(50, 50), scaled(QSize(705, 341), scale)));
    // Closing destroys the widget, so any pointer kept to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* caption = new QLabel("当前目录", this);
    caption->setObjectName("当前1");
    caption->setGeometry(scaled({8, 8, 64, 32}, scale));

    // Paths differ at their ends (python, python3): cut in the middle.
    current_ = new ElidedLabel(Qt::ElideMiddle, this);
    current_->setObjectName("当前");
    current_->setGeometry(scaled({69, 8, 608, 32}, scale));
    make_readable(current_, "当前Python解释器");

    auto* rule = new QFrame(this);
    rule->setObjectName("标签1");
    // Starting at x -58 with width 800, the line runs past both edges of the window.
    rule->setGeometry(scaled({-58, 40, 800, 2}, scale));
    rule->setFrameShape(QFrame::HLine);

    list_ = new QTreeWidget(this);
    list_->setObjectName("列表框");
    list_->setGeometry(scaled({8, 48, 680, 216}, scale));
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setColumnCount(3);
    list_->setHeaderLabels({"Python目录", "版本", "类型"});
    // The path takes what the version and kind leave; a longer path is cut in
    // the middle, whole in its tooltip.
    list_->setColumnWidth(0, int(460 * scale));
    list_->setColumnWidth(1, int(130 * scale));
    // The kind column takes whatever width the first two leave.
    list_->header()->setStretchLastSection(true);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName("找到的Python解释器");

    choose_ = new QPushButton("选择Python路径", this);
    choose_->setObjectName("选择1");
    choose_->setGeometry(scaled({536, 272, 152, 28}, scale));
    connect(choose_, &QPushButton::clicked, this, &ChooserWindow::choose_selected_row);
    // The double-click's item argument is dropped, and the same slot reads the current selection.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &ChooserWindow::choose_selected_row);
    create_ = new QPushButton("新建环境", this);
    create_->setObjectName("新建环境");
    create_->setGeometry(scaled({8, 272, 110, 28}, scale));
    create_->setAccessibleDescription("用选中的解释器新建虚拟环境");
    // These buttons only forward to signals; the controller decides what happens.
    connect(create_, &QPushButton::clicked, this, &ChooserWindow::new_environment_requested);
    add_ = new QPushButton("添加解释器", this);
    add_->setObjectName("添加解释器");
    add_->setGeometry(scaled({124, 272, 110, 28}, scale));
    connect(add_, &QPushButton::clicked, this, &ChooserWindow::add_interpreter_requested);
    remove_ = new QPushButton("移除", this);
    remove_->setObjectName("移除");
    remove_->setGeometry(scaled({240, 272, 80, 28}, scale));
    remove_->setAccessibleDescription("从列表中移除选中的解释器, 不删除文件");
    connect(remove_, &QPushButton::clicked, this, [this] {
        // The signal is sent only when a row is selected.
        if (const int row = selected_row(); row >= 0) {
            emit remove_requested(row);
        }
    });
    cancel_ = new QPushButton("取消新建", this);
    cancel_->setObjectName("取消新建");
    cancel_->setGeometry(scaled({326, 272, 90, 28}, scale));
    cancel_->setAccessibleDescription("停止创建虚拟环境, 删除已创建的部分");
    // Hidden until set_busy(true) shows it.
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &ChooserWindow::cancel_creation_requested);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &ChooserWindow::update_remove_button);
    // With no selection yet, this first call leaves 移除 disabled.
    update_remove_button();

    status_ = new ElidedLabel(Qt::ElideRight, this);
    status_->setObjectName("状态");
    status_->setGeometry(scaled({8, 306, 680, 28}, scale));

    // The filter sees keys before the tree does, so Enter chooses a row instead of reaching the
    // tree.
    list_->installEventFilter(this);
    list_->setFocus(Qt::OtherFocusReason);
}

void ChooserWindow::choose_selected_row() {
    if (const int row = selected_row(); row >= 0) {
        // The chosen path is shown as current before the signal, so handlers see it already
        // updated.
        current_->set_full_text(list_->topLevelItem(row)->text(0));
        emit row_chosen(row);
    }
}

// Enter in the list chooses the row, as the button does.
bool ChooserWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose_selected_row();
            // Returning true consumes the key, so the tree never handles it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChooserWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The window is deleted on close, so Esc ends it.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The row of the configured interpreter starts selected, so Enter keeps it.
void ChooserWindow::select_current_row() {
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        // Matching needs an exact text match, and this runs only from set_rows, so set_current
        // must come first for a row to start selected.
        if (list_->topLevelItem(row)->text(0) == current_->text()) {
            list_->setCurrentItem(list_->topLevelItem(row));
            return;
        }
    }
}

void ChooserWindow::update_remove_button() {
    const int row = selected_row();
    // Rows never given facts have no UserRole value, which reads as false, so they stay
    // unremovable.
    remove_->setEnabled(!busy_ && row >= 0 &&
                        list_->topLevelItem(row)->data(0, Qt::UserRole).toBool());
}

void ChooserWindow::set_row_facts(int row, const std::string& version, const std::string& kind,
                                  bool removable) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // A row out of range is ignored.
    if (item == nullptr) {
        return;
    }
    item->setText(1, qt(version));
    item->setText(2, qt(kind));
    item->setData(0, Qt::UserRole, removable);
    update_remove_button();
}

void ChooserWindow::add_row(const std::string& path) {
    auto* item = new QTreeWidgetItem(QStringList{qt(path)});
    // The column cuts the path in the middle, so the tooltip keeps it whole.
    item->setToolTip(0, item->text(0));
    list_->addTopLevelItem(item);
}

void ChooserWindow::remove_row(int row) {
    // takeTopLevelItem gives nullptr for a missing row, and deleting nullptr does nothing.
    delete list_->takeTopLevelItem(row);
    update_remove_button();
}

void ChooserWindow::select_row(int row) {
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
        // Selecting the item fires itemSelectionChanged, which refreshes the 移除 button.
        list_->setCurrentItem(item);
        item->setSelected(true);
    }
}

std::string ChooserWindow::row_text(int row) const {
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    // An empty string stands for a missing row, such as row 0 of an empty list.
    return item ? text::utf8(item->text(0)) : std::string();
}

void ChooserWindow::set_status(const std::string& text) {
    status_->set_full_text(qt(text));
}

void ChooserWindow::set_busy(bool busy) {
    // busy_ is set first because update_remove_button reads it; 移除 is left to that method, not the
    // loop.
    busy_ = busy;
    for (QPushButton* button : {choose_, create_, add_}) {
        button->setEnabled(!busy);
    }
    cancel_->setVisible(busy);
    cancel_->setEnabled(busy);
    update_remove_button();
}

void ChooserWindow::set_current(const std::string& path) {
    current_->set_full_text(qt(path));
}

void ChooserWindow::set_rows(const std::vector<std::string>& rows) {
    // Clearing drops the version, kind and removable flag of every row; set_row_facts must be
    // called again.
    list_->clear();
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(QStringList{qt(row)});
        item->setToolTip(0, item->text(0));
        list_->addTopLevelItem(item);
    }
    select_current_row();
}

int ChooserWindow::selected_row() const {
    const auto selected = list_->selectedItems();
    // Only one row can be selected, so the first selected item is that row.
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

}  // namespace vx::ui
