#pragma once
// Reads the project names out of a package index's project list page: the
// HTML form in which every project is one anchor whose text is its name.
//
// The page is data from the network. Reading it is linear in its size and
// every step is bounded, so no page can make it hang; a page that does not
// look like a name list gives nothing, and the caller keeps the list it had.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vx::names {

// The largest page taken; the public index's list is about 30 MB.
inline constexpr std::size_t max_page_bytes = std::size_t{64} << 20;

// An anchor's text or tag longer than this is no name list's.
inline constexpr std::size_t max_anchor_bytes = 4096;

// The names of the page's anchors, in page order, as views into page.
// Anchors whose text is no project name (after trimming blanks) are skipped.
// Nothing for a page over max_page_bytes, holding a NUL or another control
// byte, with an anchor tag or text longer than max_anchor_bytes, or without a
// single name.
std::optional<std::vector<std::string_view>> read_simple_index(std::string_view page);

}  // namespace vx::names
