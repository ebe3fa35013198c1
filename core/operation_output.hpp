#pragma once
// The live output of one operation: while it lives, the window shows what the
// operation's commands print (over the information panel's place, with the
// elapsed time and a cancel control), and the command log keeps it as the
// last output afterwards.
#include <string>
#include <string_view>

#include "core/context.hpp"

namespace vx::core {

class OperationOutput {
public:
    // `title` names the operation in the window ("安装 vxdemo 包").
    OperationOutput(Context& context, std::string title, bool cancellable = true);
    ~OperationOutput();
    OperationOutput(const OperationOutput&) = delete;
    OperationOutput& operator=(const OperationOutput&) = delete;

    // Runs one command of the operation in py_dir, its output streaming into
    // the log. Ended by the user's cancel while cancelling is allowed.
    CommandResult run(std::string_view command);
    // From now on the cancel control is off: what follows must run to its end.
    void stop_cancelling();
    bool cancel_requested() const;

private:
    Context& context_;
};

// Runs a command in py_dir. While an operation is live its output streams
// into the command log too (the reload after an install, say); it is never
// cancelled.
CommandResult run_logged_command(Context& context, std::string_view command);

}  // namespace vx::core
