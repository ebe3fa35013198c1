/*
 * Ties an operation's lifetime to the command log: the constructor begins the operation and shows
 * the live output, and the destructor ends it and hides it. run_into_log writes each command line
 * into the log and streams each output chunk there while the command runs in py_dir.
 */
#include "core/operation_output.hpp"

namespace vx::core {
namespace {

CommandResult run_into_log(Context& context, std::string_view command,
                           const platform::WakeSignal* cancel) {
    CommandLog& log = context.state.command_log;
    log.begin_command(command);
    return context.runner.run(
        command, context.state.py_dir,
        [&log](std::string_view chunk) {
            log.append(chunk);
            return 0;
        },
        cancel);
}

}  // namespace

OperationOutput::OperationOutput(Context& context, std::string title, bool cancellable)
    : context_(context) {
    context_.state.command_log.begin_operation(std::move(title), cancellable);
    context_.view.show_command_output();
}

OperationOutput::~OperationOutput() {
    context_.state.command_log.end_operation();
    context_.view.hide_command_output();
}

CommandResult OperationOutput::run(std::string_view command) {
    CommandLog& log = context_.state.command_log;
    return run_into_log(context_, command, &log.cancel_signal());
}

void OperationOutput::stop_cancelling() {
    context_.state.command_log.stop_cancelling();
}

bool OperationOutput::cancel_requested() const {
    return context_.state.command_log.cancel_requested();
}

CommandResult run_logged_command(Context& context, std::string_view command) {
    // With no live operation there is no log to feed, so the command runs plainly. Otherwise it is
    // logged but gets no cancel signal.
    if (!context.state.command_log.operation_running()) {
        return context.runner.run(command, context.state.py_dir);
    }
    return run_into_log(context, command, nullptr);
}

}  // namespace vx::core
