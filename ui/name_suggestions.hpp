#pragma once
// The drop-down of project names under the search box n. It shows what it is
// given, lets Up/Down and Enter or a click take a name, and Esc close it; the
// search box keeps the keyboard focus all the while, so typing goes on
// undisturbed. While it is closed the box behaves as it always did.
#include <QObject>
#include <QString>

#include <vector>

#include "names/name_index.hpp"

class QLineEdit;
class QListWidget;
class QWidget;

namespace vx::ui {

class NameSuggestions : public QObject {
    Q_OBJECT
public:
    // The list is a child of window, placed under search_box; both outlive it.
    NameSuggestions(QLineEdit* search_box, QWidget* window);

    // Shows the names (none closes the list), no row chosen. GUI thread.
    void show_suggestions(const std::vector<names::Suggestion>& suggestions);
    void close();
    bool is_open() const;

    QListWidget* list() const { return list_; }

signals:
    // The user took a name; the search box holds it already.
    void name_chosen(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handle_key(int key);
    void move_current(int step);
    void choose(int row);

    QLineEdit* search_box_;
    QListWidget* list_;
};

// The text of a row: the name, and for an installed package a mark after it.
QString suggestion_text(const names::Suggestion& suggestion);

}  // namespace vx::ui
