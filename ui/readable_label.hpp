#pragma once
// Labels whose text changes (status panes, the package name, the install
// state, the error message, the current interpreter) give that text to
// screen readers as their accessible name, and say what they are in the
// accessible description.
#include <QLabel>
#include <QString>

namespace vx::ui {

// Plain text only: a package name or a message from outside is never markup.
inline void make_readable(QLabel* label, const QString& what) {
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleDescription(what);
}

// Shows text and names the label with it. The name is set, not left to Qt's
// fallback to the label's text, which drops "&" as if it marked a shortcut.
inline void set_readable_text(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

}  // namespace vx::ui
