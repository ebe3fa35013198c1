/*
 * Turns a name list and its origin into plain text for the cache file, and reads such text back.
 * cache_file_text writes a fixed first line, a header of "field value" lines closed by an empty
 * line, then one shown name per line. read_cache_text walks the same layout line by line and drops
 * the whole list at the first thing out of place. It rebuilds the index with
 * NameIndex::build_in_order, so the stored order is checked rather than sorted again. load_cache
 * and save_cache wrap these two with the platform file helpers; save_cache makes the parent folder
 * first.
 */
#include "names/name_cache.hpp"

#include <charconv>
#include <string_view>
#include <vector>

#include "names/name_rules.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace vx::names {
namespace {

// read_cache_text compares the first line whole, so text with any other first line reads as no
// list.
constexpr std::string_view first_line = "verdanex index names 1";
// A header field longer than this is no field this program wrote.
constexpr std::size_t max_field_bytes = 4096;

// Splits off the text up to the next "\n"; false when there is none.
bool next_line(std::string_view& text, std::string_view& line) {
    const std::size_t end = text.find('\n');
    // A last line with no "\n" after it is never handed out and stays in text, which is how
    // read_cache_text notices a cut file.
    if (end == std::string_view::npos) {
        return false;
    }
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
}

// A value written into one header line: no line breaks, bounded.
std::string one_line(const std::string& value) {
    std::string line;
    // The value is cut to max_field_bytes before filtering, so the result is never longer.
    // Dropping CR, LF and NUL keeps one value from starting another header line: "a\nb" is written
    // as "ab".
    for (char c : value.substr(0, max_field_bytes)) {
        if (c != '\n' && c != '\r' && c != '\0') {
            line += c;
        }
    }
    return line;
}

bool parse_number(std::string_view text, std::int64_t& number) {
    // from_chars must use up the whole text, so "12x" and an empty value fail, and so do a leading
    // blank or "+", which from_chars does not accept.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string default_cache_file() {
    // save_cache creates whatever folders on this path are missing.
    return platform::user_cache_dir() + "/verdanex/index-names";
}

std::string cache_file_text(const ListOrigin& origin, const NameIndex& index) {
    std::string text(first_line);
    // The fields are written in a fixed order, but read_cache_text accepts them in any order.
    text += "\naddress " + one_line(origin.page_address);
    text += "\netag " + one_line(origin.etag);
    text += "\nlast-modified " + one_line(origin.last_modified);
    // Both numbers are written in decimal, which parse_number reads back exactly.
    text += "\nchecked " + std::to_string(origin.checked_at);
    text += "\ncount " + std::to_string(index.size());
    // The empty line closes the header. The reader stops at the first empty line, and no written
    // field is ever empty, because each starts with its name.
    text += "\n\n";
    for (std::size_t i = 0; i < index.size(); ++i) {
        // The shown spelling is stored, not the key. build_in_order normalizes it again and
        // demands strictly ascending keys, which holds because the index keeps its entries sorted
        // by key without repeats.
        text += index.shown(i);
        text += '\n';
    }
    return text;
}

std::optional<CachedList> read_cache_text(const std::string& whole) {
    std::string_view text = whole;
    std::string_view line;
    if (!next_line(text, line) || line != first_line) {
        return std::nullopt;
    }
    CachedList list;
    std::int64_t count = -1;
    bool checked = false;
    // Unknown fields are skipped, and a field given twice keeps its last value. If the text runs
    // out before the empty line, line keeps its last non-empty value, and the check after the loop
    // rejects the text.
    while (next_line(text, line) && !line.empty()) {
        const std::size_t blank = line.find(' ');
        // Every header line needs a blank between field and value, even an empty etag ("etag "
        // followed by nothing).
        if (blank == std::string_view::npos || line.size() > max_field_bytes) {
            return std::nullopt;
        }
        const std::string_view field = line.substr(0, blank);
        const std::string_view value = line.substr(blank + 1);
        if (field == "address") {
            list.origin.page_address = value;
        } else if (field == "etag") {
            list.origin.etag = value;
        } else if (field == "last-modified") {
            list.origin.last_modified = value;
        } else if (field == "checked") {
            // A bad value only clears the flag, so a later "checked" line with a good value can
            // still set it.
            checked = parse_number(value, list.origin.checked_at);
        } else if (field == "count" && !parse_number(value, count)) {
            return std::nullopt;
        }
    }
    if (!line.empty() || count < 0 || !checked) {
        return std::nullopt;  // the header did not end, or lacks a field
    }
    std::vector<std::string_view> names;
    // The reservation is capped at 1 << 24 entries, so a huge count in a damaged header allocates
    // little up front; the count is compared with the real number of names below.
    names.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 24)));
    while (next_line(text, line)) {
        // One line that fails is_project_name drops the whole list.
        if (!is_project_name(line)) {
            return std::nullopt;
        }
        names.push_back(line);
    }
    // Leftover text means the last name had no "\n" after it.
    if (!text.empty() || static_cast<std::int64_t>(names.size()) != count) {
        return std::nullopt;  // cut short, or more than it says
    }
    // Written in normalized order without repeats: anything else is damage.
    std::optional<NameIndex> index = NameIndex::build_in_order(names);
    // build_in_order gives nothing when the keys are not strictly ascending.
    if (!index) {
        return std::nullopt;
    }
    list.index = std::make_shared<const NameIndex>(std::move(*index));
    return list;
}

std::optional<CachedList> load_cache(const std::string& path) {
    const std::optional<std::string> text = platform::read_whole_file(path);
    if (!text) {
        return std::nullopt;
    }
    return read_cache_text(*text);
}

bool save_cache(const std::string& path, const ListOrigin& origin, const NameIndex& index) {
    const std::size_t slash = path.rfind('/');
    // The slash > 0 test leaves out a bare file name and a file directly under "/", where there is
    // no folder to make.
    if (slash != std::string::npos && slash > 0 &&
        !platform::make_directories(path.substr(0, slash))) {
        return false;
    }
    return platform::write_file_atomically(path, cache_file_text(origin, index));
}

}  // namespace vx::names
