/*
 * Keeps a list widget, placed just below a search box, in step with that box. show_suggestions
 * fills and places the list, and an event filter on the box sends Up, Down, Enter and Esc to it
 * while it is open. A click, or Enter on a taken row, writes the bare name into the box and emits
 * name_chosen. The box never gives up focus, so all list navigation passes through the filter;
 * focus loss, disabling, hiding or emptying the box closes the list.
 */
#include "ui/name_suggestions.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

#include "text/qt_text.hpp"

namespace vx::ui {
namespace {

// Caps the list's height: with 25 suggestions only 10 rows show at once and the rest scroll.
constexpr int visible_rows = 10;
const char* const installed_mark = "  [已安装]";

}  // namespace

QString suggestion_text(const names::Suggestion& suggestion) {
    QString text = text::qt(suggestion.name);
    if (suggestion.installed) {
        text += QString::fromUtf8(installed_mark);
    }
    return text;
}

// Parented to the search box, so it is deleted with it; the list is parented to the window
// instead, so it can lie over widgets below the box.
NameSuggestions::NameSuggestions(QLineEdit* search_box, QWidget* window)
    : QObject(search_box), search_box_(search_box), list_(new QListWidget(window)) {
    list_->setObjectName("n_suggestions");
    list_->setAccessibleName("包名建议");
    list_->setAccessibleDescription("按上下键选择, 回车搜索, Esc 关闭");
    // The box keeps the focus: the list is read with the mouse or through the box's keys.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->hide();
    search_box_->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(list_->row(item)); });
    connect(search_box_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            close();
        }
    });
}

void NameSuggestions::show_suggestions(const std::vector<names::Suggestion>& suggestions) {
    if (suggestions.empty() || !search_box_->isEnabled()) {
        close();
        return;
    }
    // Repaints are held off while the rows are rebuilt, so the refill is drawn once rather than
    // per item.
    list_->setUpdatesEnabled(false);
    list_->clear();
    for (const names::Suggestion& suggestion : suggestions) {
        const QString text = suggestion_text(suggestion);
        auto* item = new QListWidgetItem(text, list_);
        // The bare name goes in UserRole because the shown text may carry the installed mark;
        // choose() reads this role.
        item->setData(Qt::UserRole, text::qt(suggestion.name));
        item->setData(Qt::AccessibleTextRole, text);
        if (suggestion.installed) {
            item->setData(Qt::AccessibleDescriptionRole, QString::fromUtf8("已安装"));
        }
    }
    // Row -1 means no row is taken, so Enter still looks up the typed text until Up or Down is
    // pressed.
    list_->setCurrentRow(-1);
    list_->setUpdatesEnabled(true);

    // At least 1 pixel, so a zero height hint cannot give an empty box. Example: 3 rows of 20
    // pixels with a 1-pixel frame give 3*20+2 = 62 pixels.
    const int row_height = std::max(list_->sizeHintForRow(0), 1);
    const int rows = std::min<int>(static_cast<int>(suggestions.size()), visible_rows);
    const QRect box = search_box_->geometry();
    list_->setGeometry(box.x(), box.y() + box.height(), box.width(),
                       rows * row_height + 2 * list_->frameWidth());
    list_->show();
    list_->raise();
}

void NameSuggestions::close() {
    list_->hide();
    list_->clear();
}

bool NameSuggestions::is_open() const {
    return list_->isVisible();
}

// Acts only while the list is open; otherwise every event passes through untouched. Returning true
// for a used key keeps it from the box, so Up and Down don't move the text cursor. Focus, enable
// and hide events still reach the box through the base call.
bool NameSuggestions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_box_ && is_open()) {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (handle_key(static_cast<QKeyEvent*>(event)->key())) {
                    return true;
                }
                break;
            case QEvent::FocusOut:
            case QEvent::EnabledChange:
            case QEvent::Hide:
                close();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// True means the key was used here and must not reach the box.
bool NameSuggestions::handle_key(int key) {
    switch (key) {
        case Qt::Key_Down:
            move_current(1);
            return true;
        case Qt::Key_Up:
            move_current(-1);
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (list_->currentRow() >= 0) {
                choose(list_->currentRow());
                return true;
            }
            // No row taken: the box's own Enter looks up what was typed.
            close();
            return false;
        default:
            return false;
    }
}

// Rows run from -1 (the typed text) to count-1 and wrap both ways. With 3 rows: Up from -1 gives
// -2, which wraps to 2; Down from 2 gives 3, which goes back to -1; Up from 0 gives -1.
void NameSuggestions::move_current(int step) {
    const int count = list_->count();
    int row = list_->currentRow() + step;
    if (row < -1) {
        row = count - 1;
    } else if (row >= count) {
        row = -1;  // past the end: back to the typed text
    }
    list_->setCurrentRow(row);
    if (row >= 0) {
        list_->scrollToItem(list_->item(row));
    }
}

void NameSuggestions::choose(int row) {
    QListWidgetItem* item = list_->item(row);
    if (item == nullptr) {
        return;
    }
    // The name is read before close(), whose clear() deletes the item. setText is a program
    // change, so the box emits textChanged but not textEdited.
    const QString name = item->data(Qt::UserRole).toString();
    close();
    search_box_->setText(name);
    emit name_chosen(name);
}

}  // namespace vx::ui
