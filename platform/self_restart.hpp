#pragma once
// Starting the program again in place of this process, after it has done its
// clean-up: same executable, same arguments, same environment.
#include <string>
#include <vector>

namespace vx::platform {

// Replaces this process with a new run of its own executable
// (/proc/self/exe) given arguments (argument 0 first). The caller must have
// released the single-instance lock and ended its children: the new run
// starts at once, in this process. Returns only when the new run could not
// start, with the system's reason.
std::string restart_self(const std::vector<std::string>& arguments);

}  // namespace vx::platform
