#pragma once
// Carries the logic's window writes to the GUI thread, in the order they were
// made. A write that arrives after the window is gone is dropped.
#include <QObject>
#include <QPointer>

#include <functional>

#include "core/main_view.hpp"
#include "core/prompter.hpp"
#include "packages/context.hpp"
#include "ui/main_window.hpp"

namespace vx::ui {

class QtMainView : public core::MainView, public packages::PackageListView {
public:
    // window and prompter are used on the GUI thread only; the view must
    // outlive every worker that writes through it.
    QtMainView(MainWindow* window, core::Prompter& prompter);
    ~QtMainView() override;

    void show_window() override;
    void set_caption(const std::string& caption) override;
    void set_status(core::StatusPane pane, const std::string& text) override;
    void set_mirror_choice(const std::string& name) override;
    void lock_interface() override;
    void unlock_interface() override;
    void show_environment_error(const std::string& message) override;
    void offer_environment_rebuild() override;
    void hide_environment_error() override;
    void show_packages(const std::vector<packages::PackageItem>& items) override;
    void show_outdated(std::vector<packages::OutdatedPackage> packages, std::string note,
                       std::function<bool()> still_current) override;
    void list_loaded(std::uint64_t list_changes) override;
    // Called on the GUI thread after each load of the list, once it is unlocked.
    void set_list_loaded_handler(std::function<void(std::uint64_t list_changes)> handler);
    void clear_search_boxes() override;
    void hide_info_panel() override;
    void show_info_panel() override;
    void set_package_name(const std::string& name) override;
    void set_install_mark(core::InstallMark mark, const std::string& caption) override;
    void set_version_text(const std::string& version) override;
    void set_release_list(const std::vector<std::string>& versions) override;
    void set_info_text(const std::string& info) override;
    void set_install_caption(const std::string& caption) override;
    void set_install_enabled(bool enabled) override;
    void set_uninstall_enabled(bool enabled) override;
    void set_uninstall_note(const std::string& note) override;
    void select_package(const std::string& name) override;
    void show_failure(const std::string& message, const std::string& detail) override;
    void show_command_output() override;
    void hide_command_output() override;

private:
    void post(std::function<void(MainWindow&)> write);

    QObject bridge_;  // lives on the GUI thread; queued writes are delivered to it
    QPointer<MainWindow> window_;
    core::Prompter& prompter_;
    std::function<void(std::uint64_t)> list_loaded_handler_;  // set before any worker starts
};

}  // namespace vx::ui
