#pragma once
// The program-wide state that the start-up sets and the operations share.
// Fixed values are set once on the GUI thread before any worker starts; the
// mutable texts are written by workers and read by the GUI thread, so they
// sit behind one mutex and cross it by copy.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/command_log.hpp"
#include "platform/wake_signal.hpp"

namespace vx::core {

// Where this copy keeps what it reads and writes. A copy whose folder the
// user may write keeps Config.ini and Py beside the executable; otherwise
// they are the user's own, in the XDG folders (see locate_program_paths).
struct ProgramPaths {
    std::string run_dir;      // folder of the executable, no trailing "/"
    std::string config_path;  // run_dir + "/Config.ini", or the user's own
    std::string data_dir;   // the folder that holds the default environment Py; run_dir when empty
    bool per_user = false;  // config_path and data_dir are the user's, not beside the executable
};

class AppState {
public:
    explicit AppState(ProgramPaths paths) : paths_(std::move(paths)) {
        if (paths_.data_dir.empty()) {
            paths_.data_dir = paths_.run_dir;
        }
    }

    const ProgramPaths& paths() const { return paths_; }
    const std::string& run_dir() const { return paths_.run_dir; }
    const std::string& config_path() const { return paths_.config_path; }
    const std::string& data_dir() const { return paths_.data_dir; }
    bool per_user() const { return paths_.per_user; }

    // Set by the start-up, before any worker runs.
    std::string active_slot;
    std::string py_dir;
    std::string os_description;

    // Rewritten by the mirror switch on the GUI thread.
    std::string current_mirror_name;
    std::string current_mirror_url;

    std::vector<std::string> installed_lines() const;
    void set_installed_lines(std::vector<std::string> lines);

    std::string installed_version() const;
    void set_installed_version(std::string version);
    std::string latest_version() const;
    void set_latest_version(std::string version);

    // Counts the operations that change the installed packages. A background
    // answer about the list taken at one count is stale once the count moved.
    std::uint64_t begin_list_change() {
        const std::uint64_t count = ++list_changes_;
        list_changing_.raise();
        return count;
    }
    std::uint64_t list_changes() const { return list_changes_.load(); }

    // Raised by each list change, so that a background command about the
    // list ends at once instead of running on beside the operation. A check
    // lowers it as it starts, then compares the count it was given.
    const platform::WakeSignal& list_change_signal() const { return list_changing_; }
    void lower_list_change_signal() { list_changing_.clear(); }

    // Held by each worker operation for its whole run, so that the environment
    // check, installs, uninstalls and lookups never overlap.
    std::mutex operation_lock;

    // The running operation's output and the last one's (last_output).
    CommandLog command_log;

private:
    ProgramPaths paths_;
    mutable std::mutex mutex_;
    std::vector<std::string> installed_lines_;
    std::string installed_version_;
    std::string latest_version_;
    std::atomic<std::uint64_t> list_changes_{0};
    platform::WakeSignal list_changing_;
};

}  // namespace vx::core
