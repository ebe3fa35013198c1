/*
 * Implements the UTF-8 byte-string helpers: searching and counting, splitting, trimming, ASCII
 * case folding, replacing, UTF-8 checking and repair, shell quoting and encoding one code point.
 * Every case-insensitive path ends in same_ignoring_case, which folds only A–Z, so any byte of a
 * multi-byte character must match exactly. count_occurrences picks the exact or the folded search
 * through the local find() helper, and remove_all_ignoring_case and starts_with_ignoring_case
 * build on find_ignoring_case and equals_ignoring_case. is_valid_utf8 and utf8_to_text share
 * valid_sequence_length, so they agree on which bytes are invalid. Most functions take views and
 * return a new value; trim_affix also writes back into its argument and append_utf8 appends to its
 * own.
 */
#include "text/text.hpp"

#include <algorithm>

namespace vx::text {
namespace {

// The three UTF-8 bytes of U+3000, which trim() strips alongside the ASCII space.
constexpr std::string_view full_width_space = "\xE3\x80\x80";

// Only 'A'..'Z' change; a byte of a multi-byte character lies outside that range whether char is
// signed or not, so it passes through unchanged.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(char a, char b) {
    return lower(a) == lower(b);
}

// Lets count_occurrences use one loop for both modes; case_sensitive picks the plain
// std::string_view search.
std::size_t find(std::string_view text, std::string_view part, std::size_t from,
                 bool case_sensitive) {
    return case_sensitive ? text.find(part, from) : find_ignoring_case(text, part, from);
}

}  // namespace

// An empty part is refused up front, because it would be found at the same place forever and the
// loop would never end.
std::size_t count_occurrences(std::string_view text, std::string_view part, bool case_sensitive) {
    if (text.empty() || part.empty()) {
        return 0;
    }
    std::size_t count = 0;
    // The next search starts after the end of the last hit, so hits never overlap: "aaaa" with
    // part "aa" counts 2, not 3.
    for (std::size_t at = find(text, part, 0, case_sensitive); at != std::string_view::npos;
         at = find(text, part, at + part.size(), case_sensitive)) {
        ++count;
    }
    return count;
}

// The suffix goes first and then the prefix, so a text made only of repeats of the affix ends up
// empty: "abab" with affix "ab" gives "".
std::string trim_affix(std::string& text, std::string_view affix) {
    if (!affix.empty()) {
        std::string_view rest = text;
        while (rest.ends_with(affix)) {
            rest.remove_suffix(affix.size());
        }
        while (rest.starts_with(affix)) {
            rest.remove_prefix(affix.size());
        }
        // The trimmed copy is written back into the caller's string, so both the argument and the
        // return value hold the result.
        text = std::string(rest);
    }
    return text;
}

std::string trim_suffix(std::string_view text, std::string_view suffix) {
    if (!suffix.empty()) {
        while (text.ends_with(suffix)) {
            text.remove_suffix(suffix.size());
        }
    }
    return std::string(text);
}

// Example: split("a,,b,", ",") gives "a", "", "b"; the empty piece between the commas is kept and
// the one after the last comma is dropped, while ",a" gives "" and "a".
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    // An empty separator would be found at every position, so the whole text becomes one piece
    // instead.
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    if (start < text.size()) {
        pieces.emplace_back(text.substr(start));
    }
    return pieces;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', start)) {
        // A CR is dropped only when it sits right before the LF and inside the current line, so
        // "a\r\nb\n" gives "a" and "b", and a CR elsewhere stays in the line.
        std::size_t end = (at > start && text[at - 1] == '\r') ? at - 1 : at;
        lines.emplace_back(text.substr(start, end - start));
        start = at + 1;
    }
    // A last line with no LF is kept; "x\n" gives only "x", with no empty line after it.
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::string trim(std::string_view text) {
    // Each pass removes at most one space from each end, and passes repeat until none changes, so
    // mixed runs such as space, U+3000, space are stripped whole.
    for (bool changed = true; changed;) {
        changed = false;
        if (text.starts_with(' ')) {
            text.remove_prefix(1);
            changed = true;
        } else if (text.starts_with(full_width_space)) {
            text.remove_prefix(full_width_space.size());
            changed = true;
        }
        if (text.ends_with(' ')) {
            text.remove_suffix(1);
            changed = true;
        } else if (text.ends_with(full_width_space)) {
            text.remove_suffix(full_width_space.size());
            changed = true;
        }
    }
    return std::string(text);
}

std::string to_lower_ascii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

std::string to_upper_ascii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upper);
    return result;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    // Comparing sizes first keeps std::equal's three-iterator form from reading past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_ignoring_case);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    // Only the first prefix.size() bytes of text are compared, after the size check has made that
    // slice exist.
    return text.size() >= prefix.size() &&
           equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// A from equal to text.size() is allowed and only a larger one fails, so an empty part is found at
// from even at the very end.
std::size_t find_ignoring_case(std::string_view text, std::string_view part, std::size_t from) {
    if (from > text.size()) {
        return std::string_view::npos;
    }
    auto hit = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                           part.begin(), part.end(), same_ignoring_case);
    // std::search returns its start for an empty part, so reaching the end means absent only for a
    // nonempty part; a match ending at the last byte returns its start, not the end.
    if (hit == text.end() && !part.empty()) {
        return std::string_view::npos;
    }
    return static_cast<std::size_t>(hit - text.begin());
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // An empty from would be found at every position without ever advancing, so the text comes
    // back unchanged.
    if (from.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    // Scanning resumes in the source after each match, so inserted text is never searched again:
    // replace_all("aa", "a", "aa") gives "aaaa".
    for (std::size_t at = text.find(from); at != std::string_view::npos;
         at = text.find(from, start)) {
        result.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    result.append(text.substr(start));
    return result;
}

std::string remove_all(std::string_view text, std::string_view part) {
    return replace_all(text, part, {});
}

std::string remove_all_ignoring_case(std::string_view text, std::string_view part) {
    if (part.empty()) {
        return std::string(text);
    }
    std::string result;
    std::size_t start = 0;
    // Same rules as replace_all with an empty replacement, but matches are found with ASCII case
    // folded, so removing "ab" from "xAbyab" gives "xy".
    for (std::size_t at = find_ignoring_case(text, part); at != std::string_view::npos;
         at = find_ignoring_case(text, part, start)) {
        result.append(text.substr(start, at - start));
        start = at + part.size();
    }
    result.append(text.substr(start));
    return result;
}

namespace {

// Length of the valid UTF-8 sequence starting at text[at], or 0 when invalid.
std::size_t valid_sequence_length(std::string_view text, std::size_t at) {
    // Bytes are read as unsigned so the comparisons with 0x80 and above work whatever the
    // signedness of char.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char min_second = 0x80, max_second = 0xBF;
    // Leads 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte leads start at
    // 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // A narrowed range for the second byte rejects overlong forms after 0xE0 and 0xF0, and
        // values above U+10FFFF after 0xF4.
        if (lead == 0xE0)
            min_second = 0xA0;
        if (lead == 0xED)
            max_second = 0x9F;  // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            min_second = 0x90;
        if (lead == 0xF4)
            max_second = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (at + length > text.size()) {
        return 0;
    }
    if (byte(at + 1) < min_second || byte(at + 1) > max_second) {
        return 0;
    }
    // Bytes after the second must be continuation bytes, with the top two bits 10.
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

// An empty input has no sequences to fail, so it counts as valid.
bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = valid_sequence_length(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string utf8_to_text(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = valid_sequence_length(bytes, at);
        // Only one byte is skipped per invalid position, so the scan finds the next good character
        // again: "\xFF" followed by "A" gives U+FFFD then "A", and a three-byte sequence cut to
        // two bytes gives two U+FFFD.
        if (length == 0) {
            result.append(replacement);
            ++at;
        } else {
            result.append(bytes.substr(at, length));
            at += length;
        }
    }
    return result;
}

// Example: it's becomes 'it'\''s', which closes the quote, adds an escaped quote and opens a new
// quote.
std::string quote_for_sh(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

// Example: U+00E9 takes the two-byte branch, 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 & 0x3F) =
// 0xA9.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace vx::text
