#pragma once
// Test suites whose tests share one local package index: its wheels are built
// and its server started once per suite, not once per test.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"

namespace vx::test {

template <typename Base = ::testing::Test>
class IndexSuite : public Base {
public:
    static void SetUpTestSuite() { index_ = std::make_unique<PackageIndex>(); }
    static void TearDownTestSuite() { index_.reset(); }

protected:
    static PackageIndex& index() { return *index_; }

private:
    static inline std::unique_ptr<PackageIndex> index_;
};

// The same with a started program for each test: its pip installs from the
// suite's index and its lookups ask it.
template <typename Base = ::testing::Test>
class IndexProgramSuite : public IndexSuite<Base> {
protected:
    using IndexSuite<Base>::index;

    void SetUp() override {
        program_ = std::make_unique<ProgramFixture>(ProgramOptions{
            .config = "[com]\ninfo_host=" + index().host() + "\n", .pip = index().pip_settings()});
        ASSERT_EQ(program_->start(), core::StartupOutcome::ready);
        ASSERT_TRUE(program_->wait_until_unlocked());
    }

    ProgramFixture& program() { return *program_; }

private:
    std::unique_ptr<ProgramFixture> program_;
};

}  // namespace vx::test
