#pragma once
// A test suite whose tests share one local package index: its wheels are built
// and its server started once per suite, not once per test.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/package_index.hpp"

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

}  // namespace vx::test
