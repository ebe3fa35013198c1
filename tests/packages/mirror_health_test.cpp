// The mirror probe against local servers: one HEAD per address of Config.ini,
// all at once, each bounded; a fast, a slow, a refusing and a silent server
// give four different answers, and a second round waits a minute.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "core/config_file.hpp"
#include "packages/mirror_health.hpp"
#include "tests/support/local_http.hpp"
#include "tests/support/temp_dir.hpp"

namespace vx::packages {
namespace {

using std::chrono::seconds;
using test::LocalHttpServer;

// Each test gets a fresh folder whose Config.ini lists seven entries, y1 to y7. Four of them are
// http addresses that can be probed: a fast server, a slow one, the refusing address and a silent
// one. The probe's runner starts each piece of work on its own std::thread, kept in threads_.
// Reports can arrive from those threads, so they go into reports_ under mutex_, keyed by entry
// number.
class MirrorProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The third address uses the port closed_loopback_port returns, with no server of the
        // fixture behind it; the first test expects it to be unanswered.
        refusing_ = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/simple";
        test::write_file(config_path(),
                         "[com]\ny1=" + fast_.url("/simple/") + "\ny2=" + slow_.url("/?delay=1") +
                             "\ny3=" + refusing_ + "\ny4=" + silent_.url("/?hang=1") +
                             "\ny5=not an address\ny6=\ny7=http://x/'; touch /tmp/x\n");
    }
    // A test that stops early on a failed assertion may leave threads running. Destroying a
    // joinable std::thread calls std::terminate, so every leftover thread is joined here.
    void TearDown() override {
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    std::string config_path() const { return (folder_.path() / "Config.ini").string(); }

    // The probe reads time only through *now, so a test moves the clock by hand. The pointed-to
    // value must outlive the probe. Each probe is bounded to two seconds, which ends the silent
    // server's hang.
    MirrorProbe make_probe(std::chrono::steady_clock::time_point* now) {
        MirrorProbe::Settings settings;
        settings.bound = seconds(2);
        settings.now = [now] { return *now; };
        return MirrorProbe(
            config_, [this](std::function<void()> work) { threads_.emplace_back(std::move(work)); },
            [this](int number, const MirrorHealth& health) {
                std::lock_guard lock(mutex_);
                reports_[number] = health;
            },
            settings);
    }

    // Joining makes the reports written on those threads visible to the test without taking the
    // lock. Clearing lets the next round's thread count start from zero.
    void wait_for_round() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

    test::TempDir folder_{"vx-mirror-probe"};
    core::ConfigFile config_{config_path()};
    LocalHttpServer fast_{LocalHttpServer::Transport::plain};
    LocalHttpServer slow_{LocalHttpServer::Transport::plain};
    LocalHttpServer silent_{LocalHttpServer::Transport::plain};
    std::string refusing_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::map<int, MirrorHealth> reports_;
};

TEST_F(MirrorProbeTest, each_address_answers_in_its_own_way) {
    auto now = std::chrono::steady_clock::now();
    MirrorProbe probe = make_probe(&now);
    ASSERT_TRUE(probe.probe_if_due());
    // The round runs on its own threads; the call came back before any answer.
    EXPECT_EQ(threads_.size(), 4u);
    wait_for_round();

    ASSERT_EQ(reports_.size(), 4u) << "only the four http(s) addresses are probed";
    EXPECT_TRUE(reports_[1].answered);
    EXPECT_TRUE(reports_[2].answered);
    // The slow address asks the server for a one-second delay, so its figure is at least 1000.
    EXPECT_GE(reports_[2].milliseconds, 1000);
    EXPECT_LT(reports_[1].milliseconds, reports_[2].milliseconds);
    EXPECT_FALSE(reports_[3].answered);
    // The silent server never answers, so the two-second bound marks it unanswered.
    EXPECT_FALSE(reports_[4].answered);
    EXPECT_EQ(mirror_health_figure(reports_[3]), "  (无响应)");
    EXPECT_EQ(mirror_health_figure({true, 86}), "  (86 ms)");

    // A HEAD each, never a GET of the index page.
    for (const LocalHttpServer* server : {&fast_, &slow_, &silent_}) {
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "HEAD");
    }
}

// At 59 seconds no round is due and no thread starts. At exactly 60 seconds the next round runs
// and sends the fast server its second HEAD.
TEST_F(MirrorProbeTest, a_second_round_comes_a_minute_after_the_first) {
    auto now = std::chrono::steady_clock::now();
    MirrorProbe probe = make_probe(&now);
    ASSERT_TRUE(probe.probe_if_due());
    wait_for_round();
    now += seconds(59);
    EXPECT_FALSE(probe.probe_if_due());
    EXPECT_TRUE(threads_.empty());
    EXPECT_EQ(fast_.requests().size(), 1u);
    now += seconds(1);
    EXPECT_TRUE(probe.probe_if_due());
    wait_for_round();
    EXPECT_EQ(fast_.requests().size(), 2u);
}

}  // namespace
}  // namespace vx::packages
