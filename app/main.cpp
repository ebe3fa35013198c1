// Verdanex: a window over pip for one Python interpreter.
#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/program_paths.hpp"
#include "http/request_object.hpp"
#include "platform/paths.hpp"
#include "platform/self_restart.hpp"
#include "platform/termination_signals.hpp"
#include "ui/main_controller.hpp"
#include "ui/qt_prompter.hpp"
#include "ui/qt_translations.hpp"

int main(int argc, char** argv) {
    // Kept before QApplication takes out the options it understands: a
    // restart passes on exactly what this run was given.
    const std::vector<std::string> arguments(argv, argv + argc);
    vx::http::http_global_init();  // before any worker thread exists
    QApplication app(argc, argv);
    app.setApplicationName("Verdanex");
    vx::ui::install_qt_translations(app);

    vx::ui::QtPrompter prompter;
    vx::ui::MainController controller(
        vx::core::locate_program_paths(vx::platform::executable_dir()), prompter);

    // A termination signal closes the window as the user would, clean-up included.
    QSocketNotifier termination(vx::platform::termination_signal_fd(), QSocketNotifier::Read);
    QObject::connect(&termination, &QSocketNotifier::activated, [&] {
        if (vx::platform::drain_termination_signals(int(termination.socket()))) {
            controller.window().close();
            QApplication::quit();
        }
    });
    // The main window's end is the program's, whatever other window (the
    // chooser) is still open: once the clean-up has released the lock, a
    // second copy may start, and this one must no longer write Config.ini.
    QObject::connect(&controller.window(), &vx::ui::MainWindow::closing, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // A choice in the chooser ends this run; once its clean-up is done the
    // program starts again on the chosen interpreter.
    bool start_again = false;
    QObject::connect(&controller, &vx::ui::MainController::program_should_end, [&] {
        start_again = true;
        controller.window().close();
        QApplication::quit();
    });

    if (controller.start() == vx::core::StartupOutcome::another_copy_running) {
        controller.shut_down();
        return EXIT_SUCCESS;
    }
    const int code = QApplication::exec();
    controller.shut_down();
    const bool workers_done = controller.wait_for_workers(std::chrono::seconds(2));
    if (start_again) {
        // The lock is released and our commands have ended: the new run
        // may claim the lock at once.
        const std::string reason = vx::platform::restart_self(arguments);
        // The choice is stored; the user can start the program by hand.
        std::fprintf(stderr, "verdanex: could not start again: %s\n", reason.c_str());
    }
    if (!workers_done) {
        // A worker is still waiting on the network; its results have nowhere
        // to go and nothing of ours is half-written, so end without it.
        std::_Exit(code);
    }
    return code;
}
