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
    setGeometry(QRect(QPoint(50, 50), scaled(QSize(705, 341), scale)));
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
    rule->setGeometry(scaled({-58, 40, 800, 2}, scale));
    rule->setFrameShape(QFrame::HLine);

    list_ = new QTreeWidget(this);
    list_->setObjectName("列表框");
    list_->setGeometry(scaled({8, 48, 680, 216}, scale));
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setColumnCount(1);
    list_->setHeaderLabels({"Python目录"});
    // One column as wide as the list; a longer path scrolls.
    list_->header()->setStretchLastSection(true);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName("找到的Python解释器");

    choose_ = new QPushButton("选择Python路径", this);
    choose_->setObjectName("选择1");
    choose_->setGeometry(scaled({536, 272, 152, 28}, scale));
    connect(choose_, &QPushButton::clicked, this, &ChooserWindow::choose_selected_row);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &ChooserWindow::choose_selected_row);
    list_->installEventFilter(this);
    list_->setFocus(Qt::OtherFocusReason);
}

void ChooserWindow::choose_selected_row() {
    if (const int row = selected_row(); row >= 0) {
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
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChooserWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The row of the configured interpreter starts selected, so Enter keeps it.
void ChooserWindow::select_current_row() {
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        if (list_->topLevelItem(row)->text(0) == current_->text()) {
            list_->setCurrentItem(list_->topLevelItem(row));
            return;
        }
    }
}

void ChooserWindow::set_current(const std::string& path) {
    current_->set_full_text(qt(path));
}

void ChooserWindow::set_rows(const std::vector<std::string>& rows) {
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
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

}  // namespace vx::ui
