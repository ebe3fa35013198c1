#pragma once
// The services the package operations work with: the program's core services
// and the view of the installed-package list. Owned by the application; every
// one of them outlives every worker.
#include <cstdint>
#include <functional>
#include <string>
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

    // Marks the rows of these packages as outdated, replacing earlier marks,
    // if still_current() holds on the GUI thread when the marks would be
    // shown: an answer that an operation has overtaken is dropped there. note
    // says quietly why nothing is marked when the check could not tell.
    virtual void show_outdated(std::vector<OutdatedPackage> /*packages*/, std::string /*note*/,
                               std::function<bool()> /*still_current*/) {}

    // The list has been (re)loaded, or an operation stopped before changing
    // it, and the interface is unlocked. list_changes is AppState's count at
    // that moment: an operation started since makes it stale.
    virtual void list_loaded(std::uint64_t /*list_changes*/) {}
};

struct Context : core::Context {
    PackageListView& list;
};

}  // namespace vx::packages
