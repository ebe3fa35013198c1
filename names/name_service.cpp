/*
 * Runs the service's single background thread. run loads the cached list, then loops under mutex_:
 * fetch_due decides whether the index is due, wake_ sleeps until then or until an address change
 * or stop, and a busy pip command postpones the request. fetch runs with the lock released,
 * snapshots origin_ and index_, stores the outcome, or sets retry_at_ after a failure. Callbacks
 * run without mutex_ held.
 */
#include "names/name_service.hpp"

#include <algorithm>

namespace vx::names {
namespace {

std::int64_t system_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Tests supply their own clock; otherwise wall-clock seconds are used.
NameService::NameService(NameServiceSettings settings) : settings_(std::move(settings)) {
    if (!settings_.now) {
        settings_.now = system_seconds;
    }
}

NameService::~NameService() {
    stop();
}

void NameService::start(const std::string& index_address) {
    std::lock_guard lock(mutex_);
    // A running thread or a stop that has already happened makes this a no-op.
    if (thread_.joinable() || stopping_) {
        return;
    }
    page_address_ = list_page_address(index_address);
    thread_ = std::thread([this] { run(); });
}

void NameService::set_index_address(const std::string& index_address) {
    {
        std::lock_guard lock(mutex_);
        page_address_ = list_page_address(index_address);
        retry_at_ = 0;  // a new index deserves its own try
    }
    wake_.notify_all();
}

void NameService::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // cancel_ is atomic and lives outside the mutex so that a fetch running without the lock can
    // see it.
    cancel_ = true;
    wake_.notify_all();
    // stop may be reached on the service's own thread through a callback; a thread cannot join
    // itself, so the join is skipped there.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

void NameService::run() {
    load_cached();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // After each wake, whether from a timeout, a notify or a spurious wakeup, the loop
        // evaluates fetch_due again, so a new address is checked at once.
        std::chrono::seconds wait{0};
        if (!fetch_due(wait)) {
            wake_.wait_for(lock, wait);
            continue;
        }
        if (settings_.busy && settings_.busy()) {
            // pip has the network; the list can wait until it is done.
            wake_.wait_for(lock, settings_.busy_poll);
            continue;
        }
        // Copied while locked, since set_index_address may replace page_address_ while fetch runs.
        const std::string address = *page_address_;
        lock.unlock();
        fetch(address);
        lock.lock();
    }
}

void NameService::load_cached() {
    std::optional<CachedList> cached = load_cache(settings_.cache_file);
    if (!cached) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        origin_ = cached->origin;
        // The cached list counts as the list in hand, so its age, taken from checked_at, decides
        // the first fetch.
        index_ = cached->index;
    }
    if (settings_.on_list) {
        settings_.on_list(cached->index);
    }
}

bool NameService::fetch_due(std::chrono::seconds& wait) const {
    // Asleep at most an hour at a time, so that a program left open for days
    // still renews its list.
    wait = std::chrono::hours(1);
    if (!page_address_) {
        return false;
    }
    const std::int64_t now = settings_.now();
    if (now < retry_at_) {
        wait = std::min(wait, std::chrono::seconds(retry_at_ - now));
        return false;
    }
    // With no list, or with a list from another address (a mirror switch), the index is asked at
    // once.
    if (!origin_ || origin_->page_address != *page_address_) {
        return true;
    }
    // Example: checked_at 1000 and a 24-hour refresh give due_at 87400; at now 50000 this waits
    // min(3600, 37400) = 3600 seconds and then checks again.
    const std::int64_t due_at = origin_->checked_at + settings_.refresh_after.count();
    // A check time in the future is a clock that went back: ask again.
    if (now >= due_at || origin_->checked_at > now) {
        return true;
    }
    wait = std::min(wait, std::chrono::seconds(due_at - now));
    return false;
}

void NameService::fetch(const std::string& page_address) {
    std::optional<ListOrigin> known;
    std::shared_ptr<const NameIndex> index;
    {
        std::lock_guard lock(mutex_);
        known = origin_;
        index = index_;
    }
    const std::int64_t now = settings_.now();
    FetchOutcome outcome =
        fetch_name_list(page_address, (known && index) ? &*known : nullptr, now, &cancel_);
    switch (outcome.result) {
        case FetchResult::new_list:
            index = outcome.index;
            [[fallthrough]];
        case FetchResult::not_modified:
            // The file keeps the list and when it was last confirmed; a failed
            // write only means the next start asks again.
            save_cache(settings_.cache_file, outcome.origin, *index);
            break;
        case FetchResult::failed:
        case FetchResult::rejected:
            break;
    }
    {
        std::lock_guard lock(mutex_);
        if (outcome.result == FetchResult::new_list ||
            outcome.result == FetchResult::not_modified) {
            origin_ = outcome.origin;
            index_ = index;
        } else {
            // origin_ and index_ stay as they were; the next try waits retry_after.
            retry_at_ = now + settings_.retry_after.count();
        }
    }
    // on_list runs only for a new list; not_modified keeps the list that was already handed out.
    if (outcome.result == FetchResult::new_list && settings_.on_list) {
        settings_.on_list(index);
    }
    if (settings_.on_fetch) {
        settings_.on_fetch(outcome.result);
    }
}

}  // namespace vx::names
