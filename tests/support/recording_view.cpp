/*
 * Keeps the recorded view writes in a mutex-guarded list; readers get a copy, so they never hold
 * the lock while looking.
 */
#include "tests/support/recording_view.hpp"

namespace vx::test {

void RecordingView::record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<std::string> RecordingView::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> RecordingView::pane_texts(core::StatusPane pane) const {
    // The colon keeps pane 1 from matching "pane 10:" lines; e.g. "pane 1:done" yields "done".
    const std::string prefix = "pane " + std::to_string(static_cast<int>(pane)) + ":";
    std::vector<std::string> texts;
    for (const std::string& event : events()) {
        if (event.starts_with(prefix)) {
            texts.push_back(event.substr(prefix.size()));
        }
    }
    return texts;
}

void RecordingView::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace vx::test
