#pragma once
// The order in which pip compares release versions (10.0 after 9.0, 2.0rc1
// before 2.0, 1.0.dev1 before 1.0a1, 1.0.post1 after 1.0). Pure logic; used to
// list an index record's releases newest first.
#include <string>
#include <string_view>
#include <vector>

namespace vx::packages {

// -1 when a is older than b, 0 when pip counts them as the same version
// ("1.0" and "1.0.0", "1.0RC1" and "1.0rc1"), 1 when a is newer. A text that
// is no version in pip's sense counts as older than every version; two such
// texts compare by their bytes.
int compare_versions(std::string_view a, std::string_view b);

// The versions sorted newest first; versions that compare equal keep their order.
std::vector<std::string> newest_first(std::vector<std::string> versions);

}  // namespace vx::packages
