#pragma once
// Interpreters that pip must not change: a distribution's own Python marks its
// standard-library folder with an EXTERNALLY-MANAGED file, and pip refuses to
// install or uninstall there unless told to break the system's packages,
// which this program never does. Listing, lookup and export still work.
#include <string>
#include <string_view>

#include "core/shell_runner.hpp"

namespace vx::packages {

// Pane 0 once the list of such an interpreter has loaded.
inline constexpr std::string_view externally_managed_notice =
    " [提示] 此 Python 由系统管理 , pip 不能在此安装或卸载 , 可以 新建环境 ...";

// Asked before an operation that would change its packages; OK makes a new
// environment from this interpreter.
inline constexpr std::string_view externally_managed_question =
    "此 Python 由系统管理 , pip 不能在此安装或卸载 .\n"
    "点击 [确认] 用它 新建环境 (虚拟环境) , 点击 [取消] 放弃 .";

// Asks the interpreter of py_dir whether its packages belong to the system:
// the marker file exists in its standard-library folder and it is not a
// virtual environment (pip ignores the marker inside one). False when the
// interpreter does not answer.
bool is_externally_managed(core::ShellRunner& runner, const std::string& py_dir);

}  // namespace vx::packages
