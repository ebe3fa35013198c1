#pragma once
// How quickly each of the menu's eight mirrors answers, so that the user does
// not pick one blind. Each probe is a HEAD request to the mirror's address in
// Config.ini (never a download of its index page, which can be tens of
// megabytes), all eight at once, each on a thread of its own and bounded to a
// few seconds. Nothing waits for a probe and no probe takes the operation
// lock, so neither the menu nor an operation is ever held up by one.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/config_file.hpp"

namespace vx::packages {

inline constexpr int mirror_count = 8;

struct MirrorHealth {
    bool answered = false;          // an HTTP reply (any status) within the bound
    std::int64_t milliseconds = 0;  // from the request to the reply
};

// What the menu entry shows after the mirror's name: "  (86 ms)" or "  (无响应)".
std::string mirror_health_figure(const MirrorHealth& health);

class MirrorProbe {
public:
    // Runs work on a thread of its own (the program's worker threads, which
    // the end of the program waits for within a limit).
    using StartThread = std::function<void(std::function<void()>)>;
    // Called on a probe's thread with the mirror's number (1 to 8).
    using Report = std::function<void(int number, const MirrorHealth& health)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Settings {
        std::chrono::seconds bound{3};      // longest a mirror may take to answer
        std::chrono::seconds interval{60};  // shortest time between two rounds
        Clock now = [] { return std::chrono::steady_clock::now(); };
    };

    MirrorProbe(const core::ConfigFile& config, StartThread start, Report report,
                Settings settings);

    // GUI thread, when the menu opens: starts a round of eight probes unless
    // one started less than the interval ago, and returns at once. An address
    // that is no http(s) URL (or none) is not probed. True when a round started.
    bool probe_if_due();

private:
    const core::ConfigFile& config_;
    StartThread start_;
    Report report_;
    Settings settings_;
    std::optional<std::chrono::steady_clock::time_point> last_round_;
};

}  // namespace vx::packages
