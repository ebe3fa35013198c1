/*
 * Finds the program's own folder and the per-user folders, each from an environment variable when
 * it is set and usable, else from the home folder or a fixed default. The environment helper turns
 * an unset variable into an empty string, so "unset" and "empty" take the same fallback
 * everywhere. The last two functions split a path at its last "/" by plain text, with no file
 * system access.
 */
#include "platform/paths.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vx::platform {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string executable_dir() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // When /proc/self/exe cannot be read, the current folder is used instead.
        return std::filesystem::current_path(error).string();
    }
    return exe.parent_path().string();
}

std::string home_dir() {
    if (auto home = environment("HOME"); !home.empty()) {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

std::string user_config_dir() {
    if (auto config = environment("XDG_CONFIG_HOME"); !config.empty()) {
        return config;
    }
    return home_dir() + "/.config";
}

std::string user_data_dir() {
    if (auto data = environment("XDG_DATA_HOME"); !data.empty()) {
        return data;
    }
    return home_dir() + "/.local/share";
}

bool is_writable_directory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error) && access(path.c_str(), W_OK | X_OK) == 0;
}

std::string user_cache_dir() {
    // Only an absolute value is taken; an empty or relative one falls through to the home folder.
    if (auto cache = environment("XDG_CACHE_HOME"); cache.starts_with('/')) {
        return cache;
    }
    return home_dir() + "/.cache";
}

std::string runtime_dir() {
    // Only write and search access is checked here, not that the value is a folder; TMPDIR is
    // taken unchecked.
    if (auto runtime = environment("XDG_RUNTIME_DIR");
        !runtime.empty() && access(runtime.c_str(), W_OK | X_OK) == 0) {
        return runtime;
    }
    if (auto tmp = environment("TMPDIR"); !tmp.empty()) {
        return tmp;
    }
    return "/tmp";
}

std::string base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "/usr/bin/python3" gives "python3"; a path ending in "/" gives "".
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parent_folder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "/a" gives "" as well, since the slash sits at position 0.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace vx::platform
