/*
 * Implements the view interfaces by wrapping each call's arguments in a lambda and handing it to
 * post(), which runs it against the window on the GUI thread. Calls made on that thread run at
 * once. Calls from other threads are queued to bridge_, a plain QObject on the GUI thread, so they
 * run in the order posted. The window is held through a QPointer and checked when each write runs,
 * so writes that arrive after it is destroyed do nothing. list_loaded and show_failure don't touch
 * the window: they call the stored handler and the prompter, but only while the window exists.
 */
#include "ui/qt_main_view.hpp"

#include <QThread>

namespace vx::ui {

QtMainView::QtMainView(MainWindow* window, core::Prompter& prompter)
    : window_(window), prompter_(prompter) {}

QtMainView::~QtMainView() = default;

void QtMainView::post(std::function<void(MainWindow&)> write) {
    // Arguments are captured by value, so the write stays valid after the caller's strings and
    // vectors are gone. The window pointer is tested at delivery, not when posting.
    auto deliver = [this, write = std::move(write)] {
        if (window_) {
            write(*window_);
        }
    };
    // bridge_.thread() is the thread that created it. A call already on that thread runs
    // synchronously, so the window is up to date when the call returns.
    if (QThread::currentThread() == bridge_.thread()) {
        deliver();
    } else {
        // Queued to bridge_, so the lambda runs in the GUI thread's event loop after earlier
        // queued writes.
        QMetaObject::invokeMethod(&bridge_, std::move(deliver), Qt::QueuedConnection);
    }
}

void QtMainView::show_window() {
    post([](MainWindow& w) { w.show(); });
}
void QtMainView::set_caption(const std::string& caption) {
    post([caption](MainWindow& w) { w.set_caption(caption); });
}
void QtMainView::set_status(core::StatusPane pane, const std::string& text) {
    post([pane, text](MainWindow& w) { w.set_status(pane, text); });
}
void QtMainView::set_mirror_choice(const std::string& name) {
    post([name](MainWindow& w) { w.set_mirror_choice(name); });
}
void QtMainView::lock_interface() {
    post([](MainWindow& w) { w.lock_interface(); });
}
void QtMainView::unlock_interface() {
    post([](MainWindow& w) { w.unlock_interface(); });
}
void QtMainView::show_environment_error(const std::string& message) {
    post([message](MainWindow& w) { w.show_environment_error(message); });
}
void QtMainView::offer_environment_rebuild() {
    post([](MainWindow& w) { w.offer_environment_rebuild(); });
}
void QtMainView::hide_environment_error() {
    post([](MainWindow& w) { w.hide_environment_error(); });
}
void QtMainView::show_packages(const std::vector<packages::PackageItem>& items) {
    post([items](MainWindow& w) { w.show_packages(items); });
}
void QtMainView::show_outdated(std::vector<packages::OutdatedPackage> packages, std::string note,
                               std::function<bool()> still_current) {
    // still_current is asked at delivery, on the GUI thread, so a result that went stale while
    // queued is dropped.
    post([packages = std::move(packages), note = std::move(note),
          still_current = std::move(still_current)](MainWindow& w) {
        if (still_current()) {
            w.set_outdated(packages, note);
        }
    });
}
void QtMainView::list_loaded(std::uint64_t list_changes) {
    // Goes through post, so the handler runs after every write queued before it.
    post([this, list_changes](MainWindow&) {
        if (list_loaded_handler_) {
            list_loaded_handler_(list_changes);
        }
    });
}
void QtMainView::set_list_loaded_handler(std::function<void(std::uint64_t)> handler) {
    list_loaded_handler_ = std::move(handler);
}
void QtMainView::clear_search_boxes() {
    post([](MainWindow& w) { w.clear_search_boxes(); });
}
void QtMainView::hide_info_panel() {
    post([](MainWindow& w) { w.hide_info_panel(); });
}
void QtMainView::show_info_panel() {
    post([](MainWindow& w) { w.show_info_panel(); });
}
void QtMainView::set_package_name(const std::string& name) {
    post([name](MainWindow& w) { w.set_package_name(name); });
}
void QtMainView::set_install_mark(core::InstallMark mark, const std::string& caption) {
    post([mark, caption](MainWindow& w) { w.set_install_mark(mark, caption); });
}
void QtMainView::set_version_text(const std::string& version) {
    post([version](MainWindow& w) { w.set_version_text(version); });
}
void QtMainView::set_release_list(const std::vector<std::string>& versions) {
    post([versions](MainWindow& w) { w.set_release_list(versions); });
}
void QtMainView::set_info_text(const std::string& info) {
    post([info](MainWindow& w) { w.set_info_text(info); });
}
void QtMainView::set_install_caption(const std::string& caption) {
    post([caption](MainWindow& w) { w.set_install_caption(caption); });
}
void QtMainView::set_install_enabled(bool enabled) {
    post([enabled](MainWindow& w) { w.set_install_enabled(enabled); });
}
void QtMainView::set_uninstall_enabled(bool enabled) {
    post([enabled](MainWindow& w) { w.set_uninstall_enabled(enabled); });
}
void QtMainView::set_uninstall_note(const std::string& note) {
    post([note](MainWindow& w) { w.set_uninstall_note(note); });
}
void QtMainView::select_package(const std::string& name) {
    post([name](MainWindow& w) { w.select_package(name); });
}
void QtMainView::show_failure(const std::string& message, const std::string& detail) {
    // The failure dialog runs modally inside the queued write and blocks the GUI thread's delivery
    // until it closes.
    post([this, message, detail](MainWindow&) { prompter_.show_failure(message, detail); });
}

void QtMainView::show_command_output() {
    post([](MainWindow& w) { w.show_command_output(); });
}
void QtMainView::hide_command_output() {
    post([](MainWindow& w) { w.hide_command_output(); });
}

}  // namespace vx::ui
