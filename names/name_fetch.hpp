#pragma once
// One fetch of an index's project list page through the program's HTTP
// client: conditional when the list in hand came from the same page, capped
// in size, and read into a new index only when the page is a name list.
// Runs on the calling thread (a background one); nothing throws.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "names/name_cache.hpp"
#include "names/name_index.hpp"

namespace vx::names {

// The project list page of an index address (Config.ini's y0, which ends in
// "/simple" or "/simple/"): the address with one "/" at its end. Nothing for
// an address that is no http(s) URL or holds blanks, control bytes or bytes
// beyond ASCII (a URL carries those percent-encoded).
std::optional<std::string> list_page_address(const std::string& index_address);

enum class FetchResult {
    new_list,      // the page came and was a name list
    not_modified,  // the index answered 304: the list in hand is current
    failed,        // no answer, an error status, cut, over the cap, or cancelled
    rejected,      // an answer that is no name list (no anchors, binary, over-long names)
};

struct FetchOutcome {
    FetchResult result = FetchResult::failed;
    ListOrigin origin;                       // new_list and not_modified: what to keep
    std::shared_ptr<const NameIndex> index;  // new_list only
    std::string error;                       // failed: why
};

// Fetches page_address. When known (its page_address equal) carries an ETag or
// a Last-Modified, the request asks for the page only if it changed. now is
// the time recorded as checked_at. cancel, when set, ends the fetch as failed.
FetchOutcome fetch_name_list(const std::string& page_address, const ListOrigin* known,
                             std::int64_t now, const std::atomic<bool>* cancel = nullptr);

}  // namespace vx::names
