/*
 * Connects a background name service with the suggestion drop-down. The service hands each new
 * name index over through a queued call that replaces list_ on the GUI thread. Each user edit of
 * the box then asks the current index for suggestions, marking the installed packages. The
 * destructor stops the service while list_ and this object still exist.
 */
#include "ui/type_ahead.hpp"

#include <QLineEdit>
#include <QMetaObject>

#include "core/private_profile.hpp"
#include "names/name_rules.hpp"
#include "packages/pip_config.hpp"
#include "text/qt_text.hpp"
#include "ui/name_suggestions.hpp"

namespace vx::ui {
namespace {

names::NameServiceSettings service_settings(TypeAhead* owner, const core::ShellRunner& runner,
                                            std::shared_ptr<const names::NameIndex>* list) {
    names::NameServiceSettings settings;
    // The service can ask whether a shell command is running; runner is captured by reference, so
    // it must outlive the service.
    settings.busy = [&runner] { return runner.command_running(); };
    // owner is the queued call's context, so calls still queued when TypeAhead is destroyed are
    // dropped.
    settings.on_list = [owner, list](std::shared_ptr<const names::NameIndex> index) {
        // From the service's thread: the list changes hands on the GUI thread.
        QMetaObject::invokeMethod(
            owner, [list, index = std::move(index)] { *list = index; }, Qt::QueuedConnection);
    };
    return settings;
}

}  // namespace

TypeAhead::TypeAhead(QLineEdit* search_box, QWidget* window, const core::ShellRunner& runner,
                     const core::AppState& state)
    : QObject(window),
      state_(state),
      suggestions_(new NameSuggestions(search_box, window)),
      service_(service_settings(this, runner, &list_)) {
    connect(search_box, &QLineEdit::textEdited, this, &TypeAhead::on_text_edited);
    connect(suggestions_, &NameSuggestions::name_chosen, this, &TypeAhead::name_chosen);
}

TypeAhead::~TypeAhead() {
    service_.stop();
}

void TypeAhead::start(const std::string& index_address) {
    service_.start(index_address);
}

void TypeAhead::set_index_address(const std::string& index_address) {
    service_.set_index_address(index_address);
}

void TypeAhead::stop() {
    service_.stop();
}

// textEdited fires for user edits only, so a name written into the box by the drop-down does not
// start a new lookup.
void TypeAhead::on_text_edited(const QString& text) {
    if (!list_) {
        return;
    }
    suggestions_->show_suggestions(list_->suggest(text::utf8(text), names::default_suggestion_count,
                                                  names::installed_keys(state_.installed_lines())));
}

std::string type_ahead_index_address(const std::string& mirror_address) {
    if (!mirror_address.empty()) {
        return mirror_address;
    }
    return core::read_profile_string(packages::pip_config_path(), "global", "index-url");
}

}  // namespace vx::ui
