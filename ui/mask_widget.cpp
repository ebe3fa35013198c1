#include "ui/mask_widget.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace vx::ui {

MaskWidget::MaskWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    set_blocking(false);
}

void MaskWidget::set_blocking(bool blocking) {
    setAttribute(Qt::WA_TransparentForMouseEvents, !blocking);
    if (blocking) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
}

// Swallowed: while the interface is locked a click goes nowhere.
void MaskWidget::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void MaskWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void MaskWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void MaskWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
}

// While an operation runs, keys go nowhere and Tab does not walk into the
// controls beneath.
void MaskWidget::keyPressEvent(QKeyEvent* event) {
    if (blocking()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
bool MaskWidget::focusNextPrevChild(bool next) {
    return blocking() ? true : QWidget::focusNextPrevChild(next);
}

}  // namespace vx::ui
