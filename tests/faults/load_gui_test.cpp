// Load: 200 lookups and 20 install/uninstall cycles in a row against the local
// index, on one window. After a warm-up the test process may not grow by more
// than 50 MiB of resident memory, and ends with the descriptors and threads
// it had. The figures are printed for the record.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <iostream>

#include "tests/faults/fault_checks.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

constexpr long memory_growth_bound_kib = 50 * 1024;
// AddressSanitizer keeps freed memory in quarantine: resident memory says
// nothing about leaks there (LeakSanitizer checks those).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_is_measured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memory_is_measured = false;
#else
constexpr bool memory_is_measured = true;
#endif
#else
constexpr bool memory_is_measured = true;
#endif
constexpr int lookups = 200;
constexpr int install_cycles = 20;

class LoadGui : public ::testing::Test {
protected:
    void SetUp() override {
        adopt_orphans();
        program_ = std::make_unique<ProgramFixture>(ProgramOptions{
            .config = "[com]\ninfo_host=" + index_.host() + "\n", .pip = index_.pip_settings()});
        ASSERT_EQ(program_->start(), core::StartupOutcome::ready);
        ASSERT_TRUE(program_->wait_until_unlocked());
    }

    ProgramFixture& program() { return *program_; }

    // Half the lookups typed into the search box, half clicked in the list.
    void look_up(int count) {
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                ASSERT_TRUE(search(program(), "vxdemo"));
                ASSERT_EQ(program().text_of("var"), "2.0");
            } else {
                ASSERT_TRUE(click_listed(program(), "pip"));
            }
        }
    }

    void install_and_uninstall(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(search(program(), "vxdemo"));
            program().prompter().confirm_answers.push_back(true);
            program().find<QPushButton>("安装")->click();
            ASSERT_TRUE(wait_for_reload(program()));
            ASSERT_TRUE(click_listed(program(), "vxdemo"));
            program().prompter().confirm_answers.push_back(true);
            program().find<QPushButton>("卸载")->click();
            ASSERT_TRUE(wait_for_reload(program()));
        }
        ASSERT_TRUE(program().prompter().failures.empty());
        ASSERT_FALSE(program().py()->installed_version("vxdemo"));
    }

    // Every worker has ended and been joined, every pending window write done.
    ProcessUsage settled_usage() {
        EXPECT_TRUE(program().controller().wait_for_workers(std::chrono::seconds(30)));
        wait_until([] { return false; }, std::chrono::milliseconds(200));
        return usage_of_this_process();
    }

    PackageIndex index_;
    std::unique_ptr<ProgramFixture> program_;
};

TEST_F(LoadGui, many_lookups_and_installs_keep_memory_descriptors_and_threads_bounded) {
    const ChildWatch watch;
    const ProcessUsage start = settled_usage();
    look_up(20);
    install_and_uninstall(2);
    const ProcessUsage warm = settled_usage();

    const auto began = std::chrono::steady_clock::now();
    look_up(lookups);
    const auto looked = std::chrono::steady_clock::now();
    install_and_uninstall(install_cycles);
    const auto installed = std::chrono::steady_clock::now();
    const ProcessUsage end = settled_usage();

    using seconds = std::chrono::duration<double>;
    std::cout << "load figures: rss KiB start " << start.rss_kib << ", after warm-up "
              << warm.rss_kib << ", end " << end.rss_kib << " (growth "
              << end.rss_kib - warm.rss_kib << "); descriptors " << start.descriptors << " / "
              << warm.descriptors << " / " << end.descriptors << "; threads " << start.threads
              << " / " << warm.threads << " / " << end.threads << "; " << lookups << " lookups in "
              << seconds(looked - began).count() << " s, " << install_cycles
              << " install/uninstall cycles in " << seconds(installed - looked).count() << " s\n";
    RecordProperty("rss_growth_kib", std::to_string(end.rss_kib - warm.rss_kib));

    if (memory_is_measured) {
        EXPECT_LT(end.rss_kib - warm.rss_kib, memory_growth_bound_kib);
    }
    EXPECT_EQ(end.descriptors, warm.descriptors);
    EXPECT_LE(end.threads, warm.threads);
    EXPECT_TRUE(watch.wait_until_clean()) << watch.describe();
}

}  // namespace
}  // namespace vx::test
