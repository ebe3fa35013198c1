#pragma once
// A label of fixed size that shows as much of its text as fits, with "…"
// where it cuts, and the whole text as its tooltip. text() stays the whole
// text, so readers of the label (and screen readers) get all of it.
#include <QLabel>

namespace vx::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent);

    // Sets the text, the tooltip and the accessible name.
    void set_full_text(const QString& text);
    // What the label draws at its present width.
    QString shown_text() const;
    bool elided() const { return shown_text() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

}  // namespace vx::ui
