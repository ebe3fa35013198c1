/*
 * Wires the main window's signals to package operations and keeps pip work off the GUI thread by
 * running it on worker threads. Preview and uninstall results come back to the GUI thread as
 * queued calls, where the user confirms and the next worker starts. An operation that changes
 * packages locks the window in begin_analysis; the window is then either handed to the change or
 * put back by cancel_analysis, and cancel and failure paths rerun the outdated check. shut_down
 * stops new commands and ends child processes once, and the destructor then waits for the workers
 * before anything they use is freed.
 */
#include "ui/main_controller.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QThread>

#include "chooser/added_interpreters.hpp"
#include "chooser/chooser.hpp"
#include "core/default_environment.hpp"
#include "core/shutdown.hpp"
#include "info/package_lookup.hpp"
#include "packages/env_check.hpp"
#include "packages/externally_managed.hpp"
#include "packages/file_install.hpp"
#include "packages/mirror.hpp"
#include "packages/operation_messages.hpp"
#include "packages/outdated.hpp"
#include "packages/package_actions.hpp"
#include "packages/package_filter.hpp"
#include "packages/package_list.hpp"
#include "packages/requirements.hpp"
#include "text/qt_text.hpp"
#include "text/text.hpp"
#include "ui/chooser_window.hpp"

namespace vx::ui {
namespace {
using text::utf8;

// Passing an empty filter to filter_package_list gives the installed lines as items without
// narrowing them.
std::vector<packages::PackageItem> all_items(const std::vector<std::string>& lines) {
    return packages::filter_package_list(lines, "");
}

}  // namespace

// Members are initialised in declaration order, so state_, config_, runner_ and pump_ exist before
// context_ takes references to them; the pump processes Qt events and records the constructing
// thread's id as the GUI thread.
MainController::MainController(core::ProgramPaths paths, core::Prompter& prompter)
    : prompter_(prompter),
      state_(paths),
      config_(paths.config_path),
      runner_(paths.run_dir),
      pump_([] { QCoreApplication::processEvents(QEventLoop::AllEvents); },
            std::this_thread::get_id()),
      window_(std::make_unique<MainWindow>()),
      view_(window_.get(), prompter),
      context_{{state_, view_, runner_, config_, pump_}, view_} {
    runner_.set_event_pump(pump_.processor(), pump_.gui_thread());
    // The probe's work goes onto the controller's worker pool. Its result callback may run off the
    // GUI thread, so it builds the figure there and queues only the menu update onto qApp's
    // thread; the QPointer becomes null if the window is destroyed first, and the update is then
    // skipped.
    mirror_probe_ = std::make_unique<packages::MirrorProbe>(
        config_, [this](std::function<void()> work) { workers_.start(std::move(work)); },
        [window = QPointer<MainWindow>(window_.get())](int number,
                                                       const packages::MirrorHealth& health) {
            const std::string figure = packages::mirror_health_figure(health);
            QMetaObject::invokeMethod(
                qApp,
                [window, number, figure] {
                    if (window) {
                        window->set_mirror_figure(number, figure);
                    }
                },
                Qt::QueuedConnection);
        },
        packages::MirrorProbe::Settings{});
    window_->set_command_log(state_.command_log);
    type_ahead_ =
        new TypeAhead(window_->findChild<QLineEdit*>("n"), window_.get(), runner_, state_);
    // When a package list finishes loading, the outdated check is started for that list's change
    // count; if another change has happened by then, the check does nothing.
    view_.set_list_loaded_handler(
        [this](std::uint64_t list_changes) { start_outdated_check(list_changes); });
    connect_window();
}

// shut_down comes first so running commands are ended before the wait. The chooser is deleted here
// because it was created with no parent.
MainController::~MainController() {
    shut_down();
    workers_.wait_all(std::chrono::seconds(5));
    // The QPointer is null once the chooser has been destroyed, so only a live window is deleted.
    if (chooser_) {
        delete chooser_.data();
    }
}

// Every connection uses the controller as its context, so it is dropped when the controller is
// destroyed. The entries that change packages go through may_change_packages; export only reads,
// so it skips that check.
void MainController::connect_window() {
    MainWindow* w = window_.get();
    connect(w, &MainWindow::search_requested, this, &MainController::on_search_requested);
    connect(w, &MainWindow::package_clicked, this, &MainController::on_package_clicked);
    connect(w, &MainWindow::filter_changed, this, &MainController::on_filter_changed);
    connect(w, &MainWindow::filter_focused, this, &MainController::on_filter_focused);
    connect(w, &MainWindow::install_clicked, this, &MainController::on_install_clicked);
    connect(w, &MainWindow::uninstall_clicked, this, &MainController::on_uninstall_clicked);
    connect(w, &MainWindow::export_requested, this,
            [this] { packages::export_requirements(context_, prompter_); });
    connect(w, &MainWindow::import_requested, this, [this] {
        if (may_change_packages()) {
            packages::import_requirements(context_, prompter_);
        }
    });
    connect(w, &MainWindow::batch_uninstall_requested, this, [this] {
        if (may_change_packages()) {
            packages::batch_uninstall(context_, prompter_);
        }
    });
    connect(w, &MainWindow::install_file_requested, this,
            &MainController::on_install_file_requested);
    connect(w, &MainWindow::mirror_requested, this, [this](int number) {
        packages::select_mirror(context_, prompter_, number);
        // The type-ahead is pointed at the index of the mirror now recorded in state_.
        type_ahead_->set_index_address(type_ahead_index_address(state_.current_mirror_url));
    });
    connect(type_ahead_, &TypeAhead::name_chosen, this, &MainController::on_search_requested);
    connect(w, &MainWindow::update_all_requested, this, [this] {
        if (may_change_packages()) {
            packages::update_all(context_, prompter_, window_->outdated());
        }
    });
    connect(w, &MainWindow::chooser_requested, this, &MainController::on_chooser_requested);
    // The mirror probe is offered each time the menu opens, but not after shutdown; probe_if_due
    // decides whether a probe actually runs.
    connect(w, &MainWindow::menu_opening, this, [this] {
        if (!shut_down_) {
            mirror_probe_->probe_if_due();
        }
    });
    connect(w, &MainWindow::rebuild_requested, this, &MainController::on_rebuild_requested);
    // Closing runs shut_down now; the destructor's second call then returns at once.
    connect(w, &MainWindow::closing, this, &MainController::shut_down);
}

core::StartupOutcome MainController::start() {
    const core::StartupOutcome outcome = core::on_main_window_created(context_, instance_);
    // A second copy returns before the type-ahead or any worker starts.
    if (outcome == core::StartupOutcome::another_copy_running) {
        return outcome;
    }
    // Read from Config.ini itself: the start-up leaves the mirror unread when
    // the environment is faulty, and the names do not depend on it.
    type_ahead_->start(type_ahead_index_address(config_.read_config_value("y0")));
    if (outcome == core::StartupOutcome::ready) {
        workers_.start([this] { check_environment(); });
    } else if (outcome == core::StartupOutcome::needs_environment) {
        workers_.start([this] {
            if (core::make_default_environment(context_, /*anew=*/false)) {
                check_environment();
            }
        });
    }
    return outcome;
}

// The flag makes later calls return at once. The order is: stop the type-ahead, make the runner
// refuse new commands, end the running child processes, and only then release the single-instance
// lock.
void MainController::shut_down() {
    if (shut_down_) {
        return;
    }
    shut_down_ = true;
    type_ahead_->stop();  // a download of the name list ends here too
    runner_.begin_shutdown();
    core::end_child_processes();
    instance_.release();
}

bool MainController::wait_for_workers(std::chrono::milliseconds timeout) {
    return workers_.wait_all(timeout);
}

// The managed-interpreter test runs on the worker before env_check, and the notice is written
// after env_check, so it follows anything env_check puts in the status. The flag is atomic because
// the worker sets it and the GUI thread reads it.
void MainController::check_environment() {
    const bool managed = packages::is_externally_managed(runner_, state_.py_dir);
    packages::env_check(context_);
    if (managed) {
        externally_managed_ = true;
        view_.set_status(core::StatusPane::message,
                         std::string(packages::externally_managed_notice));
    }
}

// Returns false for a managed interpreter even after a yes: the yes only leads to the offer of a
// new environment, never to the change itself.
bool MainController::may_change_packages() {
    if (!externally_managed_) {
        return true;
    }
    if (prompter_.confirm(std::string(packages::externally_managed_question))) {
        offer_new_environment();
    }
    return false;
}

// The typed name is lower-cased in ASCII only. The filter is cleared between two short event pumps
// so the list redraws before the window locks, and then the lookup runs on a worker.
void MainController::on_search_requested() {
    const std::string typed = window_->search_text();
    if (typed.empty()) {
        return;
    }
    const std::string name = text::to_lower_ascii(typed);
    pump_.pump_wait(100);
    window_->clear_filter();
    pump_.pump_wait(100);
    view_.set_status(core::StatusPane::message, " [搜索]获取 包名" + name + " ...");
    view_.lock_interface();
    workers_.start([this, name] { info::lookup_package_info(context_, {name, "", true}); });
}

// The request is built from the QStrings here, so the worker gets only std::string copies; unlike
// a search, a click does not lock the window.
void MainController::on_package_clicked(const QString& name, const QString& version) {
    info::LookupRequest request{utf8(name), utf8(version), false};
    workers_.start([this, request] { info::lookup_package_info(context_, request); });
}

// Runs on every edit of the filter text and rebuilds the list from the installed lines each time.
void MainController::on_filter_changed() {
    window_->show_packages(
        packages::filter_package_list(state_.installed_lines(), window_->filter_text()));
}

void MainController::on_filter_focused() {
    if (packages::should_reset_list(window_->search_text(), window_->filter_text())) {
        window_->show_packages(all_items(state_.installed_lines()));
    }
}

// The action word is the install button's caption with all spaces removed, so "安 装" becomes "安装".
// Checks go in order: no prompt ends quietly, a refusal is told to the user, then the
// managed-interpreter check applies, and only then does the window lock for the preview.
void MainController::on_install_clicked() {
    const packages::PackageChoice choice{text::remove_all(window_->install_caption(), " "),
                                         window_->package_name(), window_->version_text()};
    const auto prompt =
        packages::install_prompt(choice, state_.installed_version(), state_.latest_version());
    if (!prompt) {
        return;
    }
    if (const auto refusal = packages::refusal_of(choice, /*needs_version=*/true)) {
        prompter_.inform(*refusal);
        return;
    }
    if (!may_change_packages()) {
        return;
    }
    // For example "安装 requests 包"; it is reused in the analysis, cancel and failure sentences.
    const std::string what = choice.action_word + " " + choice.name + " 包";
    preview_then_run(
        what, *prompt, [this, choice] { return packages::preview_choice(context_, choice); },
        [this, choice] { packages::install_package(context_, choice); });
}

// The window stays locked from the click to the end of the change: pip's dry
// run on a worker, the confirmation with what it found back on the GUI
// thread, then the change on a worker, or the window as the click found it.
void MainController::preview_then_run(const std::string& what, const std::string& sentence,
                                      std::function<packages::InstallPreview()> preview,
                                      std::function<void()> change) {
    // begin_analysis marks a list change before the worker starts, so an outdated check asked for
    // the earlier count no longer matches.
    begin_analysis(what);
    // The change is moved into the queued call, which runs on the GUI thread after the preview.
    // With this as the context, the call is dropped if the controller is gone by then.
    workers_.start(
        [this, what, sentence, preview = std::move(preview), change = std::move(change)]() mutable {
            const packages::InstallPreview found = preview();
            QMetaObject::invokeMethod(
                this,
                [this, what, sentence, found, change = std::move(change)] {
                    confirm_previewed(what, sentence, found, change);
                },
                Qt::QueuedConnection);
        });
}

// Returns without unlocking during shutdown. A cancelled or failed preview shows its own sentence
// rather than the saved status, unlocks and reruns the outdated check; a failure also shows pip's
// output. A no goes through cancel_analysis, and a yes starts the change on a worker.
void MainController::confirm_previewed(const std::string& what, const std::string& sentence,
                                       const packages::InstallPreview& preview,
                                       const std::function<void()>& change) {
    if (runner_.shutting_down()) {
        return;
    }
    if (preview.outcome == packages::InstallPreview::Outcome::cancelled) {
        view_.set_status(core::StatusPane::message,
                         packages::cancelled_sentence("分析 " + what, false));
        view_.unlock_interface();
        // The count is read at this moment and compared with itself, so the check is skipped only
        // during shutdown.
        start_outdated_check(state_.list_changes());
        return;
    }
    if (preview.outcome == packages::InstallPreview::Outcome::failed) {
        view_.set_status(core::StatusPane::message,
                         packages::failure_sentence("分析 " + what, false));
        prompter_.show_failure(packages::preview_failure_message(what, preview),
                               preview.pip_output);
        view_.unlock_interface();
        start_outdated_check(state_.list_changes());
        return;
    }
    if (prompter_.confirm(packages::previewed_confirmation(sentence, preview))) {
        workers_.start(change);
    } else {
        cancel_analysis();
    }
}

// Uninstall needs no version, so refusal_of is told none is required. The sentence is built from
// installed_version() on the GUI thread when the worker is created; the worker only asks for the
// dependents.
void MainController::on_uninstall_clicked() {
    const packages::PackageChoice choice{"卸载", window_->package_name(), ""};
    if (const auto refusal = packages::refusal_of(choice, /*needs_version=*/false)) {
        prompter_.inform(*refusal);
        return;
    }
    if (!may_change_packages()) {
        return;
    }
    begin_analysis("卸载 " + choice.name + " 包");
    workers_.start(
        [this, choice,
         sentence = packages::uninstall_prompt(choice.name, state_.installed_version())] {
            const auto dependents = packages::dependents_of_choice(context_, choice);
            QMetaObject::invokeMethod(
                this,
                [this, choice, sentence, dependents] {
                    confirm_checked_uninstall(choice, sentence, dependents);
                },
                Qt::QueuedConnection);
        });
}

// Uses the same shutdown guard as confirm_previewed but has no failure branch: the optional list
// of dependents goes to uninstall_confirmation just as it came back.
void MainController::confirm_checked_uninstall(
    const packages::PackageChoice& choice, const std::string& sentence,
    const std::optional<std::vector<std::string>>& dependents) {
    if (runner_.shutting_down()) {
        return;
    }
    if (prompter_.confirm(packages::uninstall_confirmation(sentence, dependents))) {
        workers_.start([this, choice] { packages::uninstall_package(context_, choice); });
    } else {
        cancel_analysis();
    }
}

// The message pane's text is saved before it is overwritten, so cancel_analysis can put exactly
// that text back.
void MainController::begin_analysis(const std::string& what) {
    state_.begin_list_change();
    status_before_analysis_ = window_->status_text(core::StatusPane::message);
    view_.set_status(core::StatusPane::message, packages::analysis_sentence(what));
    view_.lock_interface();
}

// Cancel leaves the window as the click found it; the check for newer
// releases that the click made stale runs again.
void MainController::cancel_analysis() {
    view_.set_status(core::StatusPane::message, status_before_analysis_);
    view_.unlock_interface();
    start_outdated_check(state_.list_changes());
}

// list_changes is the count at which the list this check belongs to was current; for example, if
// the count has moved from 4 to 5, a check asked for 4 starts nothing. After shutdown no worker
// starts either.
void MainController::start_outdated_check(std::uint64_t list_changes) {
    if (runner_.shutting_down() || state_.list_changes() != list_changes) {
        return;
    }
    workers_.start([this, list_changes] { packages::check_outdated(context_, list_changes); });
}

void MainController::on_rebuild_requested() {
    // Only the user's own Py is ever removed, and only after a yes.
    if (!state_.per_user() || !prompter_.confirm(core::rebuild_prompt(state_.data_dir() + "/Py"))) {
        return;
    }
    // The error area is hidden at once; the worker then makes the environment anew and checks it
    // only if that succeeded.
    view_.hide_environment_error();
    workers_.start([this] {
        if (core::make_default_environment(context_, /*anew=*/true)) {
            packages::env_check(context_);
        }
    });
}

void MainController::on_install_file_requested() {
    // The managed check comes before the file dialog, so a managed interpreter is never asked for
    // a file; a dismissed dialog gives no path and ends quietly.
    if (!may_change_packages()) {
        return;
    }
    const auto path = packages::ask_for_package_file(context_, prompter_);
    if (!path) {
        return;
    }
    // The path is copied into both lambdas because the optional holding it is gone before the
    // workers run.
    preview_then_run(
        packages::file_install_what(*path), packages::install_file_prompt(*path),
        [this, path = *path] { return packages::preview_package_file(context_, path); },
        [this, path = *path] { packages::install_package_file(context_, path); });
}

// Only one chooser exists at a time, and a live one is brought forward. The rows vector is shared
// with the row_chosen handler, so the handler sees the rows filled in after show() and maps the
// chosen index into that same vector. Choosing writes the row to the config, tells the user and
// asks the program to end.
void MainController::on_chooser_requested() {
    if (chooser_) {
        chooser_->raise();
        chooser_->activateWindow();
        return;
    }
    chooser_ = new ChooserWindow();
    chooser_rows_ = std::make_shared<std::vector<std::string>>();
    auto rows = chooser_rows_;
    connect_chooser_extras();
    connect(chooser_, &ChooserWindow::row_chosen, this, [this, rows](int index) {
        chooser::choose_row(config_, *rows, static_cast<std::size_t>(index));
        prompter_.inform(std::string(chooser::chosen_message));
        if (chooser_) {
            chooser_->close();
        }
        emit program_should_end();
    });
    // The window is shown before open_chooser runs, and the QPointer is checked again afterwards
    // because the chooser can be closed and destroyed while that call runs.
    chooser_->show();
    const chooser::ChooserContents contents =
        chooser::open_chooser(config_, state_.data_dir(), runner_);
    *rows = chooser::rows_with_added(contents.rows, chooser::read_added_interpreters(config_));
    if (chooser_) {
        chooser_->set_current(contents.current);
        chooser_->set_rows(*rows);
        show_interpreter_facts();
    }
}

}  // namespace vx::ui
