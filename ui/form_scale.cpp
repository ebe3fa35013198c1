/*
 * Grows a form's design geometry by one factor: form_scale measures each caption in its own font,
 * adds the frame margins, and keeps the largest ratio of needed to designed width or height; the
 * two scaled overloads then multiply rectangles and sizes by that factor and round to whole
 * pixels.
 */
#include "ui/form_scale.hpp"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace vx::ui {
namespace {
// What a line edit's or button's frame and margins take around the text.
constexpr int frame_width = 10;
constexpr int frame_height = 4;
}  // namespace

double form_scale(std::initializer_list<CaptionBox> captions) {
    double scale = 1.0;
    for (const CaptionBox& caption : captions) {
        const QFontMetrics metrics(caption.font);
        const double width = metrics.horizontalAdvance(caption.text) + frame_width;
        const double height = metrics.height() + frame_height;
        // Starting from 1 means text that fits never shrinks the form; for example, 100 px of text
        // plus 10 in a 65-wide box gives about 1.69.
        scale = std::max({scale, width / caption.box.width(), height / caption.box.height()});
    }
    return scale;
}

QRect scaled(const QRect& design, double scale) {
    const auto grow = [scale](int value) { return int(std::lround(value * scale)); };
    return {grow(design.x()), grow(design.y()), grow(design.width()), grow(design.height())};
}

QSize scaled(const QSize& design, double scale) {
    return scaled(QRect(QPoint(0, 0), design), scale).size();
}

}  // namespace vx::ui
