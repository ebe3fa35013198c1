/*
 * Finds anchors in the project list page without an HTML parser: memchr hops from one "<" to the
 * next, an opening "<a" tag is skipped up to its ">", and the text up to the next "<" is trimmed
 * and kept if it is a project name. The names are views into page, so the page must outlive the
 * returned vector. The whole page is checked first, and every search for ">" or "<" is capped at
 * max_anchor_bytes, so a malformed page ends in nullopt instead of a long scan.
 */
#include "names/simple_index_page.hpp"

#include <algorithm>
#include <cstring>

#include "names/name_rules.hpp"

namespace vx::names {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Text pages hold no control bytes but blanks; a page that does is binary
// data, whatever its anchors say.
bool has_control_bytes(std::string_view page) {
    return std::any_of(page.begin(), page.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // NUL counts as a control byte; bytes of 0x80 and above pass, and is_project_name rejects
        // them later.
        return (byte < 0x20 && !is_blank(c)) || byte == 0x7F;
    });
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// True when the tag that starts at page[at] ("<") is an anchor's opening tag.
bool is_anchor_start(std::string_view page, std::size_t at) {
    // page[at + 2] must exist. "<abbr" fails because the byte after "a" is neither a blank nor
    // ">".
    if (at + 2 >= page.size()) {
        return false;
    }
    const char letter = page[at + 1];
    const char after = page[at + 2];
    return (letter == 'a' || letter == 'A') && (is_blank(after) || after == '>');
}

// Position of c in page from at, looking at no more than limit bytes.
std::size_t find_within(std::string_view page, char c, std::size_t at, std::size_t limit) {
    // Requires at <= page.size(). When a tag's ">" is the last byte, at equals the size and the
    // span is 0.
    const std::size_t span = std::min(limit, page.size() - at);
    const void* found = std::memchr(page.data() + at, c, span);
    return found == nullptr
               ? std::string_view::npos
               : static_cast<std::size_t>(static_cast<const char*>(found) - page.data());
}

}  // namespace

std::optional<std::vector<std::string_view>> read_simple_index(std::string_view page) {
    if (page.size() > max_page_bytes || has_control_bytes(page)) {
        return std::nullopt;
    }
    std::vector<std::string_view> names;
    std::size_t at = 0;
    while (at < page.size()) {
        const void* open = std::memchr(page.data() + at, '<', page.size() - at);
        if (open == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(open) - page.data());
        if (!is_anchor_start(page, at)) {
            ++at;
            continue;
        }
        const std::size_t tag_end = find_within(page, '>', at, max_anchor_bytes);
        if (tag_end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t text_start = tag_end + 1;
        // The extra byte lets a 4096-byte text still find its "<"; for a 4097-byte text the "<"
        // lies outside the window, so npos falls through to the length check below.
        std::size_t text_end = find_within(page, '<', text_start, max_anchor_bytes + 1);
        if (text_end == std::string_view::npos) {
            if (page.size() - text_start > max_anchor_bytes) {
                return std::nullopt;
            }
            // A final anchor with no closing "<" takes the rest of the page as its text.
            text_end = page.size();
        }
        if (text_end - text_start > max_anchor_bytes) {
            return std::nullopt;
        }
        const std::string_view name = trim_blanks(page.substr(text_start, text_end - text_start));
        if (is_project_name(name)) {
            names.push_back(name);
        }
        // The scan resumes at the "<" that ends the text, so the closing "</a>" is skipped as not
        // an anchor start.
        at = text_end;
    }
    // A page with no names is not taken as a list, so the caller keeps the list it had.
    if (names.empty()) {
        return std::nullopt;
    }
    return names;
}

}  // namespace vx::names
