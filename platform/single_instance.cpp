#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace vx::platform {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(std::vector<std::string> folders)
    : folders_(std::move(folders)) {}

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

std::vector<std::string> SingleInstanceLock::standard_folders() {
    std::vector<std::string> candidates = {environment("XDG_RUNTIME_DIR"), environment("TMPDIR"),
                                           "/tmp"};
    if (const std::string cache = environment("XDG_CACHE_HOME"); !cache.empty()) {
        candidates.push_back(cache);
    } else if (const std::string home = environment("HOME"); !home.empty()) {
        candidates.push_back(home + "/.cache");
    }
    std::vector<std::string> folders;
    for (const std::string& folder : candidates) {
        // Relative folders would depend on where the program was started.
        if (folder.starts_with('/') &&
            std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    return folders;
}

std::string SingleInstanceLock::file_name(const std::string& name) {
    return name + "-" + std::to_string(getuid()) + ".lock";
}

LockOutcome SingleInstanceLock::acquire(const std::string& name) {
    release();
    for (const std::string& folder : folders_) {
        const std::string path = folder + "/" + file_name(name);
        // No symlink is followed: in a shared folder it could point anywhere.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            continue;
        }
        struct stat status {};
        // Another user's file (it may be world-writable) is no mark of our copy.
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != getuid()) {
            ::close(fd);
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            path_ = path;
            return LockOutcome::held_here;
        }
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return LockOutcome::held_by_another_copy;
        }
        // A file system without locks: try the next folder.
    }
    return LockOutcome::no_place_for_the_lock;
}

void SingleInstanceLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the descriptor drops the lock
        fd_ = -1;
        path_.clear();
    }
}

}  // namespace vx::platform
