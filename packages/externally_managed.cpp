#include "packages/externally_managed.hpp"

#include "platform/files.hpp"
#include "text/text.hpp"

namespace vx::packages {
namespace {

// The same test pip makes before it changes anything.
constexpr std::string_view marker_question =
    "python -c 'import os, sys, sysconfig; "
    "print(\"managed\" if sys.prefix == sys.base_prefix and os.path.isfile(os.path.join("
    "sysconfig.get_path(\"stdlib\"), \"EXTERNALLY-MANAGED\")) else \"free\")'";

// A virtual environment keeps pyvenv.cfg beside or above its bin folder; pip
// never treats one as managed, so it needs no question.
bool is_virtual_environment(const std::string& py_dir) {
    return platform::path_exists(py_dir + "pyvenv.cfg") ||
           platform::path_exists(py_dir + "../pyvenv.cfg");
}

}  // namespace

bool is_externally_managed(core::ShellRunner& runner, const std::string& py_dir) {
    const std::string folder = py_dir.ends_with('/') ? py_dir : py_dir + "/";
    if (py_dir.empty() || is_virtual_environment(folder)) {
        return false;
    }
    const core::CommandResult result = runner.run(std::string(marker_question), py_dir);
    const auto lines = text::split_lines(result.output);
    return result.succeeded() && !lines.empty() && lines.back() == "managed";
}

}  // namespace vx::packages
