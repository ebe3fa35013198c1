#include "platform/self_restart.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx::platform {

std::string restart_self(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return "no program name";
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The signal mask survives exec: the termination signals this run blocked
    // for its own handling must reach the new run as they reached this one.
    sigset_t none;
    sigemptyset(&none);
    sigset_t previous;
    pthread_sigmask(SIG_SETMASK, &none, &previous);
    ::execv("/proc/self/exe", argv.data());
    const std::string reason = std::strerror(errno);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return reason;
}

}  // namespace vx::platform
