#pragma once
// Marks a running copy of the program: an exclusive advisory lock on a file in
// the user's runtime folder. The system drops the lock when the process ends,
// even after a crash, so a stale lock never blocks a start.
#include <string>
#include <vector>

namespace vx::platform {

enum class LockOutcome {
    held_here,              // this object holds the lock
    held_by_another_copy,   // a running copy holds it: the only reason not to start
    no_place_for_the_lock,  // no lock file could be opened anywhere; nothing is known
};

class SingleInstanceLock {
public:
    // The lock is looked for in the standard places, in order.
    SingleInstanceLock() = default;
    // The lock is looked for in these folders, in order (for tests).
    explicit SingleInstanceLock(std::vector<std::string> folders);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock named name for this user in the first folder where its
    // file can be opened. A file that cannot be opened (a folder that is not
    // writable, a file of another user, something that is no file) says
    // nothing about another copy: the next folder is tried. Every copy of one
    // user walks the same folders in the same order, so they meet in the same one.
    LockOutcome acquire(const std::string& name);
    void release();
    bool held() const { return fd_ >= 0; }
    // The file of the lock held, empty when none is.
    const std::string& path() const { return path_; }

    // The standard folders: $XDG_RUNTIME_DIR, $TMPDIR, /tmp, then the user's
    // cache folder; each at most once.
    static std::vector<std::string> standard_folders();
    // The lock file's name for name: <name>-<uid>.lock.
    static std::string file_name(const std::string& name);

private:
    std::vector<std::string> folders_ = standard_folders();
    std::string path_;
    int fd_ = -1;
};

}  // namespace vx::platform
