#pragma once
// Where things are on this system: the program's own folder and the per-user
// folders that pip and the single-instance lock use.
#include <string>
#include <string_view>

namespace vx::platform {

// The folder of the running executable, without a trailing "/".
std::string executable_dir();

// $HOME, or the password database's home when HOME is unset.
std::string home_dir();

// $XDG_CONFIG_HOME, or $HOME/.config when it is unset or empty.
std::string user_config_dir();

// $XDG_DATA_HOME, or $HOME/.local/share when it is unset or empty.
std::string user_data_dir();

// True when this process may create and remove entries in the folder.
bool is_writable_directory(const std::string& path);

// $XDG_CACHE_HOME, or $HOME/.cache when it is unset, empty or not absolute
// (a relative value would depend on the current folder).
std::string user_cache_dir();

// $XDG_RUNTIME_DIR when it is a usable folder, else $TMPDIR or /tmp.
std::string runtime_dir();

// What follows the last "/" of path (all of it when there is none).
std::string base_name(std::string_view path);

// What comes before the last "/" of path; empty when there is none.
std::string parent_folder(std::string_view path);

}  // namespace vx::platform
