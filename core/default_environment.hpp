#pragma once
// The user's own default environment Py, made by the program itself: at the
// first start of an installed copy, and anew when its interpreter is gone.
#include <string>
#include <string_view>

#include "core/context.hpp"

namespace vx::core {

inline constexpr std::string_view rebuild_prompt_start = "将删除 Py 环境 ";
inline constexpr std::string_view rebuild_prompt_end =
    " 并重新创建, 其中已安装的包 需重新安装, 是否继续 ?";

// The confirmation shown before the user's Py is made anew.
std::string rebuild_prompt(const std::string& py_folder);

// "'/usr/bin/python3' -m venv -- 'FOLDER'": the system's interpreter (the
// one on PATH when /usr/bin has none), which brings pip from the wheels
// bundled with it, so nothing is downloaded.
std::string make_environment_command(const std::string& py_folder);

// Worker: makes data_dir/Py with the system's python3 -m venv, announcing it
// in pane 0; with anew, the existing Py is removed first. Holds the
// operation lock. On failure the half-made folder goes and the Py message is
// shown with the command's own words. True when Py is ready for the check.
bool make_default_environment(Context& context, bool anew);

}  // namespace vx::core
