#pragma once
// The windows keep the positions and sizes of their design at the design's
// font. A larger font (a higher font DPI, a bigger system font) grows the
// whole form by one factor, so that every caption still fits its box.
#include <QFont>
#include <QRect>
#include <QString>

#include <initializer_list>

namespace vx::ui {

// A caption as the design places it: its text, its font and its box.
struct CaptionBox {
    QString text;
    QFont font;
    QSize box;
};

// The factor, at least 1, by which every box must grow so that each caption
// fits, with room for the control's frame around it.
double form_scale(std::initializer_list<CaptionBox> captions);

// A design rectangle at that scale.
QRect scaled(const QRect& design, double scale);
QSize scaled(const QSize& design, double scale);

}  // namespace vx::ui
