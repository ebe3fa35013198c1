#include "names/name_rules.hpp"

#include <algorithm>

namespace vx::names {
namespace {

bool is_separator(char c) {
    return c == '-' || c == '_' || c == '.';
}

bool is_letter_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string normalize_name(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    bool in_separator_run = false;
    for (char c : name) {
        if (is_separator(c)) {
            if (!in_separator_run) {
                key += '-';
            }
            in_separator_run = true;
            continue;
        }
        in_separator_run = false;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

bool is_project_name(std::string_view name) {
    if (name.empty() || name.size() > max_name_bytes) {
        return false;
    }
    if (!is_letter_or_digit(name.front()) || !is_letter_or_digit(name.back())) {
        return false;
    }
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return is_letter_or_digit(c) || is_separator(c); });
}

std::vector<std::string> installed_keys(const std::vector<std::string>& installed_lines) {
    std::vector<std::string> keys;
    keys.reserve(installed_lines.size());
    for (const std::string& line : installed_lines) {
        const std::string_view name = std::string_view(line).substr(0, line.find(' '));
        if (!name.empty()) {
            keys.push_back(normalize_name(name));
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool contains_key(const std::vector<std::string>& keys, std::string_view key) {
    return std::binary_search(keys.begin(), keys.end(), key);
}

}  // namespace vx::names
