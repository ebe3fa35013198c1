#pragma once
// Keeps the name list of the current index: loads the cached list, asks the
// index for a newer one at most once a day (and at once after a mirror
// switch), and hands every list it gets to the window.
//
// All of it runs on one background thread of its own, so neither the window
// nor an operation ever waits for it; before asking the index it waits until
// no pip command runs. Results leave the thread only through on_list.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "names/name_cache.hpp"
#include "names/name_fetch.hpp"
#include "names/name_index.hpp"

namespace vx::names {

struct NameServiceSettings {
    std::string cache_file = default_cache_file();
    // True while a pip command runs; the index is not asked meanwhile.
    std::function<bool()> busy;
    // A list to use (from the cache or the index). Called on the service's thread.
    std::function<void(std::shared_ptr<const NameIndex>)> on_list;
    // Each fetch's result. Called on the service's thread.
    std::function<void(FetchResult)> on_fetch;
    std::chrono::seconds refresh_after = std::chrono::hours(24);
    std::chrono::seconds retry_after = std::chrono::hours(1);
    std::chrono::milliseconds busy_poll = std::chrono::milliseconds(250);
    // Seconds since the epoch; tests may move time.
    std::function<std::int64_t()> now;
};

class NameService {
public:
    explicit NameService(NameServiceSettings settings);
    ~NameService();
    NameService(const NameService&) = delete;
    NameService& operator=(const NameService&) = delete;

    // Starts the thread for the index at index_address (Config.ini's y0).
    // Once only; later calls change nothing.
    void start(const std::string& index_address);

    // A mirror switch: the next fetch asks the new index, without waiting a day.
    void set_index_address(const std::string& index_address);

    // Ends a running fetch and the thread. Safe to call more than once.
    void stop();

private:
    void run();
    void load_cached();
    // Whether the index should be asked now; else how long to wait at most.
    bool fetch_due(std::chrono::seconds& wait) const;
    void fetch(const std::string& page_address);

    NameServiceSettings settings_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::optional<std::string> page_address_;  // of the current index
    std::optional<ListOrigin> origin_;         // of the list in hand
    std::shared_ptr<const NameIndex> index_;   // the list in hand
    std::int64_t retry_at_ = 0;                // after a failed fetch
    std::thread thread_;
};

}  // namespace vx::names
