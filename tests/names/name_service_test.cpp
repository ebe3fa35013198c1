// The name list's life against a real index on 127.0.0.1 over HTTPS: fetched
// in the background, cached, used; asked again only when due, conditionally;
// kept when the index sends something that is no name list; asked from the
// new index after a mirror switch; never while pip runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "names/name_cache.hpp"
#include "names/name_service.hpp"
#include "tests/http/http_test_env.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/simple_pages.hpp"
#include "tests/support/temp_dir.hpp"

namespace vx::names {
namespace {

using namespace std::chrono_literals;

// What a service reported, for the test thread to wait on.
class Recorder {
public:
    // Both callbacks capture this, append under mutex_ and wake every waiter. The Recorder must
    // therefore outlive any service built from these settings, which is why each test declares its
    // recorder before its service.
    NameServiceSettings settings(const std::string& cache_file) {
        NameServiceSettings settings;
        settings.cache_file = cache_file;
        settings.on_list = [this](std::shared_ptr<const NameIndex> index) {
            std::lock_guard lock(mutex_);
            lists_.push_back(std::move(index));
            changed_.notify_all();
        };
        settings.on_fetch = [this](FetchResult result) {
            std::lock_guard lock(mutex_);
            fetches_.push_back(result);
            changed_.notify_all();
        };
        return settings;
    }

    bool wait_for_lists(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate form rechecks the count after spurious wakeups. It returns false on the
        // two-minute timeout, so callers can ASSERT on it instead of hanging.
        return changed_.wait_for(lock, 120s, [&] { return lists_.size() >= count; });
    }
    bool wait_for_fetches(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 120s, [&] { return fetches_.size() >= count; });
    }
    // Returns copies, so the test reads them without holding the lock while the service's
    // callbacks may still append.
    std::vector<std::shared_ptr<const NameIndex>> lists() {
        std::lock_guard lock(mutex_);
        return lists_;
    }
    std::vector<FetchResult> fetches() {
        std::lock_guard lock(mutex_);
        return fetches_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<const NameIndex>> lists_;
    std::vector<FetchResult> fetches_;
};

// Checks done() every few milliseconds for up to a minute.
bool poll_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // done() is tested before the deadline on every pass. A condition that becomes true just at
    // the deadline still counts as success.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Keeps only the names that suggest returns, in its order, up to default_suggestion_count of them.
std::vector<std::string> suggested(const NameIndex& index, const char* typed) {
    std::vector<std::string> names;
    for (const auto& suggestion : index.suggest(typed, default_suggestion_count)) {
        names.push_back(suggestion.name);
    }
    return names;
}

// An absent name yields names.size(). ASSERT_LT(place_of(...), size) therefore checks presence,
// and comparing two places ranks an absent name last.
std::size_t place_of(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

class NameServiceTest : public ::testing::Test {
protected:
    // The 600,000-name page is built once for the whole suite and shared through big_page_.
    // TearDownTestSuite frees it.
    static void SetUpTestSuite() {
        big_page_ =
            new std::string(test::simple_index_page(test::generated_project_names(600'000)));
    }
    static void TearDownTestSuite() {
        delete big_page_;
        big_page_ = nullptr;
    }

    // The cache lives under the test's own temporary directory, so each test starts without a
    // cached list.
    std::string cache_file() const { return cache_.str() + "/verdanex/index-names"; }
    std::string index_address() const { return index_.simple_url(); }  // ends in "/simple/"
    // Dereferences the optional from list_page_address without checking it, so index_address()
    // must always yield a page address.
    std::string page_address() const { return *list_page_address(index_address()); }

    // A cached list from this index, due for renewal.
    void cache_old_list(const std::vector<std::string>& names) {
        // The views point into names, which stays alive for the whole call. Because ASSERT_TRUE
        // sits in a void helper, a failed save returns only from the helper, and the caller
        // carries on.
        std::vector<std::string_view> views(names.begin(), names.end());
        ASSERT_TRUE(
            save_cache(cache_file(), {page_address(), "\"old\"", "", 1}, NameIndex::build(views)));
    }

    static std::string* big_page_;
    test::HttpTestEnv env_;
    // Fixture members are built anew for each test. Every test therefore has its own index,
    // request log and cache directory.
    test::PackageIndex index_;
    test::TempDir cache_{"vx-names-service"};
    Recorder recorder_;
};

std::string* NameServiceTest::big_page_ = nullptr;

TEST_F(NameServiceTest, fetches_caches_and_uses_the_list_and_a_second_start_only_revalidates) {
    index_.set_simple_page(*big_page_);
    {
        // The first service lives in its own block, so it is destroyed before the request log and
        // the cache file are inspected.
        NameService first(recorder_.settings(cache_file()));
        first.start(index_address());
        ASSERT_TRUE(recorder_.wait_for_fetches(1));
    }
    ASSERT_EQ(recorder_.fetches(), std::vector<FetchResult>{FetchResult::new_list});
    const auto lists = recorder_.lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]->size(), 600'000u);
    // If pip-requests-thing is not suggested at all, its place is the list size. The second check
    // then still holds, and only the ranking of requests is certain.
    const auto req = suggested(*lists[0], "Req");
    ASSERT_LT(place_of(req, "requests"), req.size());
    EXPECT_LT(place_of(req, "requests"), place_of(req, "pip-requests-thing"));
    // The typed text has an underscore and is matched by key. The suggestion is still the spelling
    // read from the page.
    EXPECT_EQ(suggested(*lists[0], "typing_ext").front(), "typing_extensions");

    auto requests = index_.simple_page_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].status, 200);
    // With nothing cached, the first request carries no validator. gzip is offered, which matters
    // for a page of 600,000 names.
    EXPECT_EQ(requests[0].if_none_match, "");
    EXPECT_NE(requests[0].accept_encoding.find("gzip"), std::string::npos);
    const auto cached = load_cache(cache_file());
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->index->size(), 600'000u);
    EXPECT_EQ(cached->origin.page_address, page_address());
    // The stored etag is what the later conditional request must send back.
    EXPECT_FALSE(cached->origin.etag.empty());

    // Started again within the day: the cached list, and the index is not asked...
    Recorder again;
    NameService second(again.settings(cache_file()));
    second.start(index_address());
    // Only the lists callback is awaited here. That no request went out is proved later by the log
    // holding exactly two entries.
    ASSERT_TRUE(again.wait_for_lists(1));
    EXPECT_EQ(again.lists()[0]->size(), 600'000u);

    // ...while one due for renewal asks conditionally and keeps its list on a 304.
    Recorder due;
    NameServiceSettings settings = due.settings(cache_file());
    // A refresh interval of zero makes the cached list due at once, so this start sends a
    // conditional request.
    settings.refresh_after = 0s;
    NameService third(settings);
    third.start(index_address());
    ASSERT_TRUE(due.wait_for_fetches(1));
    EXPECT_EQ(due.fetches()[0], FetchResult::not_modified);
    EXPECT_EQ(due.lists().size(), 1u);  // the cached one; no second list

    requests = index_.simple_page_requests();
    ASSERT_EQ(requests.size(), 2u) << "the second start asked the index";
    EXPECT_EQ(requests[1].status, 304);
    EXPECT_EQ(requests[1].if_none_match, cached->origin.etag);
    EXPECT_EQ(requests[1].if_modified_since, cached->origin.last_modified);
    const auto renewed = load_cache(cache_file());
    ASSERT_TRUE(renewed.has_value());
    // Integer times compared as greater than the old value minus one allow equality. A renewal
    // within the same tick passes, but a check time moved backwards fails.
    EXPECT_GT(renewed->origin.checked_at, cached->origin.checked_at - 1);
    EXPECT_EQ(renewed->index->size(), 600'000u);
}

// Each row holds the page the index serves, the faults it injects and the fetch outcome expected
// from them.
struct HostileRow {
    const char* what;
    std::string page;
    test::IndexFaults faults;
    FetchResult result;
};

TEST_F(NameServiceTest, an_answer_that_is_no_name_list_leaves_the_old_list) {
    const std::string good = test::simple_index_page({"requests", "django"});
    const std::string tail = "</body></html>\n";
    // Rows expecting rejected are served whole and then refused by this program. Rows expecting
    // failed never yield a usable page: the oversized page, the error status and the dropped
    // connection.
    const HostileRow rows[] = {
        {"no anchors", "<html><body><h1>Maintenance</h1></body></html>", {}, FetchResult::rejected},
        {"megabyte-long name",
         good + "<a href=\"#\">" + std::string(1 << 20, 'x') + "</a>",
         {},
         FetchResult::rejected},
        {"binary bytes",
         good + std::string("\0\x01\x02\xff\xfe", 5) + tail,
         {},
         FetchResult::rejected},
        {"over the size cap (packed small)",
         good + std::string(65 << 20, ' ') + tail,
         {},
         FetchResult::failed},
        {"error status", good, {.fail_status = 503}, FetchResult::failed},
        {"connection dropped", good, {.drop = true}, FetchResult::failed},
    };
    const std::vector<std::string> old_names = {"old-one", "old_two"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The old list is written again before every row, so each row starts from the same cache.
        // Its bytes are kept to compare afterwards.
        cache_old_list(old_names);
        const std::string old_file = test::read_file(cache_file());
        index_.set_simple_page(row.page);
        index_.set_faults(row.faults);
        Recorder recorder;
        {
            NameService service(recorder.settings(cache_file()));
            service.start(index_address());
            ASSERT_TRUE(recorder.wait_for_fetches(1));
        }
        EXPECT_EQ(recorder.fetches()[0], row.result);
        // Only rows without injected faults must have reached the index with a complete 200
        // answer.
        if (!row.faults.drop && row.faults.fail_status == 0) {
            // The index did send the whole page; this program turned it down.
            ASSERT_FALSE(index_.simple_page_requests().empty());
            EXPECT_EQ(index_.simple_page_requests().back().status, 200);
        }
        const auto lists = recorder.lists();
        ASSERT_EQ(lists.size(), 1u);  // the cached list only
        EXPECT_EQ(lists[0]->shown(0), "old-one");
        // The file is unchanged byte for byte. A refused or failed answer does not even rewrite
        // the cached origin.
        EXPECT_EQ(test::read_file(cache_file()), old_file);
    }
    index_.set_faults({});
}

TEST_F(NameServiceTest, after_a_mirror_switch_the_new_index_is_asked_at_once) {
    index_.set_simple_page(test::simple_index_page({"requests", "vxdemo"}));
    NameService service(recorder_.settings(cache_file()));
    service.start(index_address());
    ASSERT_TRUE(recorder_.wait_for_fetches(1));

    // The same server under another address stands in for another mirror.
    const std::string other = "https://127.0.0.1:" + std::to_string(index_.port()) + "/simple";
    // other lacks the trailing '/' that index_address has, so the service sees a different address
    // on the same server.
    service.set_index_address(other);
    ASSERT_TRUE(recorder_.wait_for_fetches(2));
    EXPECT_EQ(recorder_.fetches()[1], FetchResult::new_list);
    const auto requests = index_.simple_page_requests();
    ASSERT_EQ(requests.size(), 2u);
    // An empty If-None-Match shows that validators from the first index are not carried over to
    // the new address.
    EXPECT_EQ(requests[1].if_none_match, "") << "validators of one index sent to another";
    const auto cached = load_cache(cache_file());
    ASSERT_TRUE(cached.has_value());
    // The stored page address is the new address with '/' appended. An index address without its
    // trailing slash thus names the same page.
    EXPECT_EQ(cached->origin.page_address, other + "/");
}

TEST_F(NameServiceTest, waits_while_a_pip_command_runs) {
    index_.set_simple_page(test::simple_index_page({"requests"}));
    std::atomic<bool> pip_running{true};
    std::atomic<int> asked{0};
    NameServiceSettings settings = recorder_.settings(cache_file());
    // busy counts its calls and reports pip as running until the test clears the flag. busy_poll
    // sets how often it is asked.
    settings.busy = [&] {
        ++asked;
        return pip_running.load();
    };
    settings.busy_poll = 10ms;
    NameService service(settings);
    service.start(index_address());
    // Five calls to busy, roughly 50 ms at this poll rate, with an empty request log show the
    // fetch is held back rather than merely not yet started.
    ASSERT_TRUE(poll_until([&] { return asked.load() >= 5; }));
    EXPECT_TRUE(index_.simple_page_requests().empty()) << "asked the index while pip ran";
    pip_running = false;
    ASSERT_TRUE(recorder_.wait_for_fetches(1));
    EXPECT_EQ(recorder_.fetches()[0], FetchResult::new_list);
}

TEST_F(NameServiceTest, offline_there_is_no_list_or_the_cached_one) {
    // Port 1 on the loopback address is expected to refuse the connection, so every fetch fails.
    const std::string nowhere = "https://127.0.0.1:1/simple/";
    {
        NameService service(recorder_.settings(cache_file()));
        service.start(nowhere);
        ASSERT_TRUE(recorder_.wait_for_fetches(1));
    }
    EXPECT_EQ(recorder_.fetches()[0], FetchResult::failed);
    EXPECT_TRUE(recorder_.lists().empty());
    // A failed fetch with no cache delivers no list and creates no cache file.
    EXPECT_FALSE(std::filesystem::exists(cache_file()));

    cache_old_list({"cached-name"});
    Recorder offline;
    NameService service(offline.settings(cache_file()));
    service.start(nowhere);
    ASSERT_TRUE(offline.wait_for_fetches(1));
    ASSERT_EQ(offline.lists().size(), 1u);
    // Offline, the cached list is still delivered, and the fetch is still reported as failed.
    EXPECT_EQ(offline.lists()[0]->shown(0), "cached-name");
}

TEST_F(NameServiceTest, stopping_ends_a_fetch_that_hangs) {
    index_.set_simple_page(test::simple_index_page({"requests"}));
    index_.set_faults({.hang = true});
    NameService service(recorder_.settings(cache_file()));
    service.start(index_address());
    // Waiting until the server has logged a request makes stop() land in the middle of the hanging
    // fetch.
    ASSERT_TRUE(poll_until([&] { return !index_.requests().empty(); }));
    service.stop();  // returns although the index never answers
    // The failed result is recorded by the time stop() returns, so no wait is needed before
    // reading it.
    ASSERT_EQ(recorder_.fetches().size(), 1u);
    EXPECT_EQ(recorder_.fetches()[0], FetchResult::failed);
    index_.set_faults({});
}

}  // namespace
}  // namespace vx::names
