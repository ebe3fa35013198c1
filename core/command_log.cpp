/*
 * Keeps one operation's output for the window and as the last output. All state except the cancel
 * signal sits behind one mutex. begin_operation resets everything. begin_command and append feed
 * bytes through feed_locked, which stores the raw bytes, renders them through TerminalText and
 * queues each finished line. take_update hands over what is new, and end_operation leaves the raw
 * bytes as the last output.
 */
#include "core/command_log.hpp"

namespace vx::core {

void CommandLog::begin_operation(std::string title, bool cancellable) {
    std::lock_guard lock(mutex_);
    ++operation_;
    running_ = true;
    cancellable_ = cancellable;
    title_ = std::move(title);
    started_ = std::chrono::steady_clock::now();
    // Emptying raw_ here makes the last output belong to the newest operation only; end_operation
    // keeps it.
    raw_.clear();
    terminal_ = TerminalText();
    waiting_lines_.clear();
    dropped_lines_ = 0;
    download_.clear();
    cancel_.clear();
}

void CommandLog::stop_cancelling() {
    std::lock_guard lock(mutex_);
    cancellable_ = false;
}

void CommandLog::end_operation() {
    std::lock_guard lock(mutex_);
    running_ = false;
    cancellable_ = false;
}

bool CommandLog::operation_running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void CommandLog::begin_command(std::string_view command_line) {
    std::lock_guard lock(mutex_);
    // A command that follows an unfinished line starts on a line of its own.
    if (!raw_.empty() && raw_.back() != '\n') {
        feed_locked("\n");
    }
    feed_locked("$ " + std::string(command_line) + "\n");
}

void CommandLog::append(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    feed_locked(bytes);
}

void CommandLog::feed_locked(std::string_view bytes) {
    raw_.append(bytes);
    terminal_.feed(bytes);
    for (std::string& line : terminal_.take_finished_lines()) {
        // Each line in which download_in_line finds a download replaces the previous one, so
        // download_ holds the latest.
        if (auto download = download_in_line(line)) {
            download_ = std::move(*download);
        }
        waiting_lines_.push_back(std::move(line));
    }
    // The oldest waiting lines go first: with 2005 waiting, 5 are dropped and counted, while raw_
    // still holds them all.
    if (waiting_lines_.size() > waiting_line_limit) {
        const std::size_t excess = waiting_lines_.size() - waiting_line_limit;
        waiting_lines_.erase(waiting_lines_.begin(),
                             waiting_lines_.begin() + static_cast<std::ptrdiff_t>(excess));
        dropped_lines_ += excess;
    }
}

bool CommandLog::request_cancel() {
    std::lock_guard lock(mutex_);
    if (!running_ || !cancellable_) {
        return false;
    }
    cancel_.raise();
    return true;
}

bool CommandLog::cancel_requested() const {
    return cancel_.raised();
}

CommandLogUpdate CommandLog::take_update() {
    std::lock_guard lock(mutex_);
    CommandLogUpdate update;
    update.operation = operation_;
    update.running = running_;
    update.cancellable = cancellable_;
    update.cancel_requested = cancel_.raised();
    update.title = title_;
    update.started = started_;
    // The swap leaves waiting_lines_ empty, so each line is handed over once; dropped_lines_ is
    // reset the same way.
    update.new_lines.swap(waiting_lines_);
    update.dropped_lines = dropped_lines_;
    dropped_lines_ = 0;
    // current_line stays nullopt unless the unfinished line changed since the last take.
    if (terminal_.take_current_change()) {
        update.current_line = terminal_.current_line();
    }
    update.download = download_;
    return update;
}

std::string CommandLog::last_output() const {
    std::lock_guard lock(mutex_);
    return raw_;
}

std::string CommandLog::last_output_text() const {
    std::string raw = last_output();
    return TerminalText::render(raw);
}

}  // namespace vx::core
