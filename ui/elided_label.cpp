#include "ui/elided_label.hpp"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vx::ui {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {}

void ElidedLabel::set_full_text(const QString& text) {
    setText(text);
    setToolTip(text);
    // Screen readers get the whole text, whatever is drawn.
    setAccessibleName(text);
}

QString ElidedLabel::shown_text() const {
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

// Its own width decides what it shows; the text never widens it.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), option.palette, isEnabled(),
                          shown_text(), foregroundRole());
}

}  // namespace vx::ui
