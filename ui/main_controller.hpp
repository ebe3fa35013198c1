#pragma once
// Owns the program's services and the main window, and turns what the user
// does in the window into operations: lookups, installs and uninstalls on
// worker threads; requirements, mirrors and the chooser on the GUI thread.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "chooser/new_environment.hpp"
#include "core/app_state.hpp"
#include "core/config_file.hpp"
#include "core/event_pump.hpp"
#include "core/prompter.hpp"
#include "core/shell_runner.hpp"
#include "core/startup.hpp"
#include "core/worker_threads.hpp"
#include "packages/context.hpp"
#include "packages/mirror_health.hpp"
#include "packages/package_actions.hpp"
#include "platform/single_instance.hpp"
#include "platform/wake_signal.hpp"
#include "ui/chooser_window.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_main_view.hpp"
#include "ui/type_ahead.hpp"

namespace vx::ui {

class MainController : public QObject {
    Q_OBJECT
public:
    MainController(core::ProgramPaths paths, core::Prompter& prompter);
    ~MainController() override;

    // The start-up: single copy, Config.ini, caption, status panes, and the
    // environment check on its worker. The window is shown unless another
    // copy runs.
    core::StartupOutcome start();

    // The clean-up of the window's end: no new command starts, the commands
    // this program started are ended, the single-instance lock is released.
    // Safe to call more than once.
    void shut_down();

    // Waits for the worker threads; false when some are still running.
    bool wait_for_workers(std::chrono::milliseconds timeout);

    MainWindow& window() { return *window_; }
    core::AppState& state() { return state_; }
    ChooserWindow* chooser_window() const { return chooser_.data(); }
    TypeAhead& type_ahead() { return *type_ahead_; }

signals:
    // A Python directory was chosen: the program ends.
    void program_should_end();

private:
    void connect_window();
    void on_search_requested();
    void on_package_clicked(const QString& name, const QString& version);
    void on_filter_changed();
    void on_filter_focused();
    void on_install_clicked();
    void on_uninstall_clicked();
    // Locks the window, asks pip's dry run on a worker, then confirms with
    // what it found and runs change on a worker (or unlocks again).
    void preview_then_run(const std::string& what, const std::string& sentence,
                          std::function<packages::InstallPreview()> preview,
                          std::function<void()> change);
    void confirm_previewed(const std::string& what, const std::string& sentence,
                           const packages::InstallPreview& preview,
                           const std::function<void()>& change);
    void confirm_checked_uninstall(const packages::PackageChoice& choice,
                                   const std::string& sentence,
                                   const std::optional<std::vector<std::string>>& dependents);
    // Locks the window while pip is asked; remembers the status to put back
    // when the user cancels.
    void begin_analysis(const std::string& what);
    void cancel_analysis();
    // Starts the background check for newer releases unless an operation has
    // started since the list was at list_changes.
    void start_outdated_check(std::uint64_t list_changes);
    void on_install_file_requested();
    // False, after telling the user, when pip must not change this
    // interpreter's packages.
    bool may_change_packages();
    // The worker's environment check; then, for an interpreter whose packages
    // belong to the system, the notice in pane 0.
    void check_environment();
    // The chooser's own additions (ui/chooser_actions.cpp): new environments,
    // added interpreters, and each row's version and kind.
    void offer_new_environment();
    void connect_chooser_extras();
    void show_interpreter_facts();
    void on_new_environment_requested(const std::string& base_interpreter);
    void on_add_interpreter_requested();
    void on_remove_interpreter_requested(int row);
    void finish_new_environment(const std::string& folder, const chooser::CreationResult& result);
    std::string active_interpreter() const;
    void on_chooser_requested();
    void on_rebuild_requested();

    core::Prompter& prompter_;
    core::AppState state_;
    core::ConfigFile config_;
    core::ShellRunner runner_;
    core::EventPump pump_;
    std::unique_ptr<MainWindow> window_;
    QtMainView view_;
    packages::Context context_;
    platform::SingleInstanceLock instance_;
    QPointer<ChooserWindow> chooser_;
    std::unique_ptr<packages::MirrorProbe> mirror_probe_;
    TypeAhead* type_ahead_ = nullptr;                         // owned by the window
    std::shared_ptr<std::vector<std::string>> chooser_rows_;  // the chooser's rows, in order
    bool shut_down_ = false;
    std::string status_before_analysis_;
    // Set once the first list has loaded; read on the GUI thread.
    std::atomic<bool> externally_managed_ = false;
    // Raised by the chooser's 取消新建: ends the running venv command.
    platform::WakeSignal environment_cancel_;
    // Last, so that it is destroyed first: no worker outlives what it uses.
    core::WorkerThreads workers_;
};

}  // namespace vx::ui
