#pragma once
// A main window without a window: records, in order, every write the logic
// makes through the view interface, so that tests can assert whole sequences
// of status sentences and control changes. Safe to write from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "core/main_view.hpp"
#include "packages/context.hpp"

namespace vx::test {

class RecordingView : public core::MainView, public packages::PackageListView {
public:
    // Every write as one line, e.g. "pane 0:  初始化 ...", "lock", "show packages".
    std::vector<std::string> events() const;
    std::vector<std::string> releases;  // the last release list the lookup offered
    // Only the sentences written into one status pane, in order.
    std::vector<std::string> pane_texts(core::StatusPane pane) const;
    void clear();

    void show_window() override { record("show window"); }
    void set_caption(const std::string& caption) override { record("caption " + caption); }
    void set_status(core::StatusPane pane, const std::string& text) override {
        record("pane " + std::to_string(static_cast<int>(pane)) + ":" + text);
    }
    void set_mirror_choice(const std::string& name) override { record("mirror choice " + name); }
    void lock_interface() override { record("lock"); }
    void unlock_interface() override { record("unlock"); }
    void show_environment_error(const std::string& message) override {
        record("environment error " + message);
    }
    // The items themselves are the package list's tests' concern.
    void show_packages(const std::vector<packages::PackageItem>&) override {
        record("show packages");
    }
    void offer_environment_rebuild() override { record("offer environment rebuild"); }
    void hide_environment_error() override { record("hide environment error"); }
    void clear_search_boxes() override { record("clear search boxes"); }
    void hide_info_panel() override { record("hide info panel"); }
    void show_info_panel() override { record("show info panel"); }
    void set_package_name(const std::string& name) override { record("package name " + name); }
    void set_install_mark(core::InstallMark mark, const std::string& caption) override {
        record(std::string("install mark ") +
               (mark == core::InstallMark::installed ? "installed " : "not installed ") + caption);
    }
    void set_version_text(const std::string& version) override { record("version " + version); }
    // The release list has tests of its own; the recorded sequences stay those
    // of the panel's texts.
    void set_release_list(const std::vector<std::string>& versions) override {
        releases = versions;
    }
    void set_info_text(const std::string& info) override { record("info " + info); }
    void set_install_caption(const std::string& caption) override {
        record("install caption " + caption);
    }
    void set_install_enabled(bool enabled) override {
        record(enabled ? "install enabled" : "install disabled");
    }
    void set_uninstall_enabled(bool enabled) override {
        record(enabled ? "uninstall enabled" : "uninstall disabled");
    }
    void show_failure(const std::string& message, const std::string&) override {
        record("failure " + message);
    }

private:
    void record(std::string event);

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace vx::test
