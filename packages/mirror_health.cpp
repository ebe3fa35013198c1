/*
 * Measures how fast each configured mirror answers. On each round, probe_if_due reads y1 to y8 and
 * hands one probe per http(s) address to start_. Each probe times a request that is limited to the
 * bound, and passes the mirror's number and a MirrorHealth to report_. last_round_ keeps rounds at
 * least settings_.interval apart.
 */
#include "packages/mirror_health.hpp"

#include "http/http_request.hpp"
#include "packages/package_names.hpp"

namespace vx::packages {
namespace {

constexpr std::int32_t head_method = 2;

MirrorHealth probe(const std::string& address, std::chrono::seconds bound) {
    http::HttpRequest request;
    request.url = address;
    request.method = head_method;
    // The bound, in whole seconds, is also the timeout handed to the client.
    request.timeout = static_cast<std::int32_t>(bound.count());
    const auto started = std::chrono::steady_clock::now();
    http::http_request(request);
    const auto took = std::chrono::steady_clock::now() - started;
    MirrorHealth health;
    // The client's own limits may run past the bound; an answer that late
    // counts as none.
    health.answered = request.status != 0 && took <= bound;
    // Set even when there was no answer: with a 3 s bound, a status-200 reply after 3.2 s gives
    // answered false and milliseconds 3200.
    health.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    return health;
}

}  // namespace

std::string mirror_health_figure(const MirrorHealth& health) {
    return health.answered ? "  (" + std::to_string(health.milliseconds) + " ms)" : "  (无响应)";
}

MirrorProbe::MirrorProbe(const core::ConfigFile& config, StartThread start, Report report,
                         Settings settings)
    : config_(config),
      start_(std::move(start)),
      report_(std::move(report)),
      settings_(std::move(settings)) {}

bool MirrorProbe::probe_if_due() {
    const auto now = settings_.now();
    // The first call always starts a round. With a 60 s interval and a round at t=0, a call at
    // t=59 returns false and a call at t=60 starts a new round.
    if (last_round_ && now - *last_round_ < settings_.interval) {
        return false;
    }
    // Stamped before the loop, so a round in which no address is valid still counts as a round and
    // returns true.
    last_round_ = now;
    for (int number = 1; number <= mirror_count; ++number) {
        std::string address = config_.read_config_value("y" + std::to_string(number));
        if (!is_http_url(address)) {
            continue;
        }
        // Everything the thread needs is captured by value, including a copy of report_, so the
        // probe never touches this MirrorProbe's members.
        start_([number, address = std::move(address), bound = settings_.bound, report = report_] {
            report(number, probe(address, bound));
        });
    }
    return true;
}

}  // namespace vx::packages
