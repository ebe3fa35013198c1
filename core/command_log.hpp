#pragma once
// What the window shows of the operation that runs now, and what it keeps of
// the last one. The operation's worker (or the GUI thread, for the operations
// that run there) writes the output of its commands in as it arrives; the
// window takes what is new on its own clock, so a chatty command costs the
// GUI thread one short look per frame instead of one event per chunk.
//
// Thread use: every member may be called from any thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/terminal_text.hpp"
#include "platform/wake_signal.hpp"

namespace vx::core {

// What changed since the window last looked.
struct CommandLogUpdate {
    std::uint64_t operation = 0;  // a new number for every operation begun
    bool running = false;
    bool cancellable = false;
    bool cancel_requested = false;
    std::string title;
    std::chrono::steady_clock::time_point started;
    std::vector<std::string> new_lines;       // lines ended since the last look, oldest first
    std::size_t dropped_lines = 0;            // older lines that did not wait for the window
    std::optional<std::string> current_line;  // the unfinished line, when it changed
    std::string download;                     // "NAME (SIZE)" of pip's last download, or empty
};

class CommandLog {
public:
    // Lines that wait for the window at most; beyond it the oldest are
    // dropped (the last output keeps them all).
    static constexpr std::size_t waiting_line_limit = 2000;

    // Starts an operation: the last output is emptied, an earlier cancel is
    // forgotten, the cancel control is on when `cancellable`.
    void begin_operation(std::string title, bool cancellable);
    // From now on the user's cancel is refused (a reload must run to its end).
    void stop_cancelling();
    void end_operation();
    bool operation_running() const;

    // One command of the operation: its line is written into the log first.
    void begin_command(std::string_view command_line);
    void append(std::string_view bytes);

    // The user's cancel; true when it was taken (a cancellable operation runs).
    bool request_cancel();
    bool cancel_requested() const;
    const platform::WakeSignal& cancel_signal() const { return cancel_; }

    CommandLogUpdate take_update();

    // The last operation's whole output as its commands printed it, and as a
    // terminal would show it.
    std::string last_output() const;
    std::string last_output_text() const;

private:
    void feed_locked(std::string_view bytes);

    mutable std::mutex mutex_;
    std::uint64_t operation_ = 0;
    bool running_ = false;
    bool cancellable_ = false;
    std::string title_;
    std::chrono::steady_clock::time_point started_;
    std::string raw_;
    TerminalText terminal_;
    std::vector<std::string> waiting_lines_;
    std::size_t dropped_lines_ = 0;
    std::string download_;
    platform::WakeSignal cancel_;
};

}  // namespace vx::core
