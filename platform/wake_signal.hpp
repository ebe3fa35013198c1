#pragma once
// A flag that one thread raises and another notices without polling for it:
// its descriptor becomes readable once the flag is up, so a thread that
// waits in poll() on a pipe wakes for it as for data.
//
// Thread use: raise() and raised() from any thread; clear() by the thread
// that owns the wait.
#include <atomic>

namespace vx::platform {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void raise();
    bool raised() const { return raised_.load(std::memory_order_acquire); }
    void clear();

    // Readable while the flag is up; -1 when the system gave no descriptor
    // (then only raised() tells).
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> raised_{false};
};

}  // namespace vx::platform
