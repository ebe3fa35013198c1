#pragma once
// The name list as it is kept between runs: one file in the user's cache
// folder holding the list's origin (address, validators for a conditional
// request, when the index was last asked) and the names in normalized order.
//
// The file is replaced whole (written beside it and renamed), so a cut write
// leaves the previous list. A file that is damaged in any way reads as no
// list; it is never half used.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "names/name_index.hpp"

namespace vx::names {

// Where the list came from and when the index was last asked.
struct ListOrigin {
    std::string page_address;     // the project list page the names were read from
    std::string etag;             // the reply's ETag, empty when it sent none
    std::string last_modified;    // the reply's Last-Modified, empty when it sent none
    std::int64_t checked_at = 0;  // seconds since the epoch of the last answer (200 or 304)
    bool operator==(const ListOrigin&) const = default;
};

struct CachedList {
    ListOrigin origin;
    std::shared_ptr<const NameIndex> index;
};

// $XDG_CACHE_HOME/verdanex/index-names (~/.cache when XDG_CACHE_HOME is unset).
std::string default_cache_file();

// The file's text for a list.
std::string cache_file_text(const ListOrigin& origin, const NameIndex& index);

// Reads a list back from a file's text; nothing when the text is not a whole,
// well-formed list.
std::optional<CachedList> read_cache_text(const std::string& text);

// Reads the file; nothing when it is missing or damaged.
std::optional<CachedList> load_cache(const std::string& path);

// Creates the folder when needed and replaces the file atomically.
bool save_cache(const std::string& path, const ListOrigin& origin, const NameIndex& index);

}  // namespace vx::names
