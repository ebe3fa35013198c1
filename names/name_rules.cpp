/*
 * Implements the one form in which every list and search compares names: a byte-wise normalizer, a
 * check that a string is a project name, and helpers that turn the installed-package report into a
 * sorted, duplicate-free key list. contains_key relies on binary search, so it only works on lists
 * kept sorted the way installed_keys leaves them.
 */
#include "names/name_rules.hpp"

#include <algorithm>
#include <array>

namespace vx::names {
namespace {

constexpr bool is_separator(char c) {
    return c == '-' || c == '_' || c == '.';
}

constexpr bool is_letter_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Built at compile time from the two predicates, so is_project_name does one table lookup per
// byte; every byte above 127 maps to false.
constexpr std::array<bool, 256> name_characters = [] {
    std::array<bool, 256> allowed{};
    for (int c = 0; c < 256; ++c) {
        allowed[static_cast<std::size_t>(c)] =
            is_letter_or_digit(static_cast<char>(c)) || is_separator(static_cast<char>(c));
    }
    return allowed;
}();

}  // namespace

// Resizes first, writes in place, then shrinks to what was written. Example: "Foo__Bar.baz" gives
// "foo-bar-baz"; a leading run is kept as well, so "_x" gives "-x".
void append_normalized_name(std::string& out, std::string_view name) {
    // Written through a pointer: the key is never longer than the name.
    const std::size_t start = out.size();
    out.resize(start + name.size());
    char* write = out.data() + start;
    bool in_separator_run = false;
    for (char c : name) {
        if (is_separator(c)) {
            if (!in_separator_run) {
                *write++ = '-';
            }
            in_separator_run = true;
            continue;
        }
        in_separator_run = false;
        *write++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // write - out.data() is start plus the bytes actually written, which drops the unused tail.
    out.resize(static_cast<std::size_t>(write - out.data()));
}

std::string normalize_name(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    append_normalized_name(key, name);
    return key;
}

bool is_project_name(std::string_view name) {
    if (name.empty() || name.size() > max_name_bytes) {
        return false;
    }
    // The empty case returned above, so front() and back() are valid here.
    if (!is_letter_or_digit(name.front()) || !is_letter_or_digit(name.back())) {
        return false;
    }
    for (char c : name) {
        // The cast keeps bytes above 127 at indexes 128 to 255 instead of negative ones.
        if (!name_characters[static_cast<unsigned char>(c)]) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> installed_keys(const std::vector<std::string>& installed_lines) {
    std::vector<std::string> keys;
    keys.reserve(installed_lines.size());
    for (const std::string& line : installed_lines) {
        // The name is the text before the first space; a line without one is taken whole, and a
        // line that is empty or starts with a space is skipped.
        const std::string_view name = std::string_view(line).substr(0, line.find(' '));
        if (!name.empty()) {
            keys.push_back(normalize_name(name));
        }
    }
    // Sorting and then removing duplicates merges spellings such as "Foo_Bar" and "foo-bar" into
    // one key, and leaves the order contains_key needs.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool contains_key(const std::vector<std::string>& keys, std::string_view key) {
    return std::binary_search(keys.begin(), keys.end(), key);
}

}  // namespace vx::names
