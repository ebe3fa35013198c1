#pragma once
// Project list pages for the type-ahead's tests and benchmarks: a page in the
// HTML form of the public index, listing a generated set of project names as
// the index spells them (mixed case, "-", "_" and "."), always including the
// names in well_known_names.
#include <cstddef>
#include <string>
#include <vector>

namespace vx::test {

// Names every generated list holds.
inline const std::vector<std::string> well_known_names = {
    "requests", "pip-requests-thing", "typing_extensions", "Django", "zope.interface", "vxdemo"};

// count distinct project names (distinct also when normalized), the same for
// the same count: the well-known names, then generated ones.
std::vector<std::string> generated_project_names(std::size_t count);

// The page listing names, one anchor per name, as the public index writes it.
std::string simple_index_page(const std::vector<std::string>& names);

}  // namespace vx::test
