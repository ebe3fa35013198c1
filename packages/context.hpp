#pragma once
// The services the package operations work with: the program's core services
// and the view of the installed-package list. Owned by the application; every
// one of them outlives every worker.
#include <vector>

#include "core/context.hpp"
#include "packages/package_report.hpp"

namespace vx::packages {

// Where the installed-package list is shown. Like core::MainView, every call
// may come from any thread and is carried out on the GUI thread in order.
class PackageListView {
public:
    virtual ~PackageListView() = default;
    virtual void show_packages(const std::vector<PackageItem>& items) = 0;
    // Selects the row of name, when listed (after an install shows it).
    virtual void select_package(const std::string& name) { (void)name; }
};

struct Context : core::Context {
    PackageListView& list;
};

}  // namespace vx::packages
