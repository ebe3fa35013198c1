#pragma once
// What the program's logic may do to the main window. Every call may come from
// any thread: the window implementation carries it out on the GUI thread, in
// the order the calls were made, and drops it when the window is gone.
#include <string>
#include <vector>

namespace vx::core {

enum class StatusPane { message = 0, system = 1, mirror = 2, interpreter = 3 };

enum class InstallMark { not_installed, installed };

class MainView {
public:
    virtual ~MainView() = default;

    // Makes the window visible (and shown in the taskbar).
    virtual void show_window() = 0;
    virtual void set_caption(const std::string& caption) = 0;
    // Shows the pane (added on first use) with the text.
    virtual void set_status(StatusPane pane, const std::string& text) = 0;
    virtual void set_mirror_choice(const std::string& name) = 0;

    virtual void lock_interface() = 0;
    virtual void unlock_interface() = 0;
    virtual void show_environment_error(const std::string& message) = 0;
    // Beside the error: the button that makes the user's Py anew (after a
    // confirmation), for a Py whose interpreter no longer starts.
    virtual void offer_environment_rebuild() = 0;
    // Hides the error, its buttons included, when the way on was taken.
    virtual void hide_environment_error() = 0;

    // Empties the search box and the filter box.
    virtual void clear_search_boxes() = 0;

    // The information panel.
    virtual void hide_info_panel() = 0;
    virtual void show_info_panel() = 0;
    virtual void set_package_name(const std::string& name) = 0;
    virtual void set_install_mark(InstallMark mark, const std::string& caption) = 0;
    virtual void set_version_text(const std::string& version) = 0;
    // The releases the version box offers, newest first; the box's text stays
    // what set_version_text writes.
    virtual void set_release_list(const std::vector<std::string>& versions) = 0;
    virtual void set_info_text(const std::string& info) = 0;
    virtual void set_install_caption(const std::string& caption) = 0;
    virtual void set_install_enabled(bool enabled) = 0;
    virtual void set_uninstall_enabled(bool enabled) = 0;
    // Why 卸载 is disabled, shown as its tooltip; empty when no reason applies.
    virtual void set_uninstall_note(const std::string& note) { (void)note; }

    // Tells the user that an operation failed, with the command's output as detail.
    virtual void show_failure(const std::string& message, const std::string& detail) = 0;

    // The live output of the running operation (read from the command log)
    // over the information panel's place, with its cancel control; hidden
    // again when the operation ends. Views without such a place ignore them.
    virtual void show_command_output() {}
    virtual void hide_command_output() {}
};

}  // namespace vx::core
