/*
 * Backs the flag with a non-blocking eventfd counter. raise() sets the atomic and adds one, so
 * poll() sees the descriptor readable. clear() drops the flag and reads the counter, which resets
 * it.
 */
#include "platform/wake_signal.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vx::platform {

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void WakeSignal::raise() {
    raised_.store(true, std::memory_order_release);
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        // A full counter is still readable: nothing is lost when this fails.
        [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
    }
}

void WakeSignal::clear() {
    raised_.store(false, std::memory_order_release);
    if (fd_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t read_bytes = read(fd_, &count, sizeof count);
    }
}

}  // namespace vx::platform
