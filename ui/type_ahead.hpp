#pragma once
// The search box's type-ahead: keeps the name list of the current index (the
// background service), answers each edit of the box from it, and shows the
// answer in the drop-down. Without a list (offline, first start) it does
// nothing at all and the box behaves as it always did.
//
// Lives on the GUI thread; the service's thread hands lists over through
// queued calls only.
#include <QObject>
#include <QString>

#include <memory>
#include <string>

#include "core/app_state.hpp"
#include "core/shell_runner.hpp"
#include "names/name_index.hpp"
#include "names/name_service.hpp"

class QLineEdit;
class QWidget;

namespace vx::ui {

class NameSuggestions;

class TypeAhead : public QObject {
    Q_OBJECT
public:
    // search_box and window outlive this object; runner and state too.
    TypeAhead(QLineEdit* search_box, QWidget* window, const core::ShellRunner& runner,
              const core::AppState& state);
    ~TypeAhead() override;

    // Loads the cached list and starts renewing it from the index at
    // index_address (Config.ini's y0, else the index pip is configured with).
    void start(const std::string& index_address);
    // A mirror switch: the next fetch asks the new index.
    void set_index_address(const std::string& index_address);
    // Ends the background work; the list in hand stays usable.
    void stop();

    bool has_list() const { return list_ != nullptr; }
    NameSuggestions& suggestions() { return *suggestions_; }

signals:
    // The user took a suggested name, which the search box now holds.
    void name_chosen();

private:
    void on_text_edited(const QString& text);

    const core::AppState& state_;
    NameSuggestions* suggestions_;  // owned by the search box
    std::shared_ptr<const names::NameIndex> list_;
    names::NameService service_;
};

// The index whose names the type-ahead offers: mirror_address (y0) when set,
// else the index-url of pip's per-user configuration.
std::string type_ahead_index_address(const std::string& mirror_address);

}  // namespace vx::ui
