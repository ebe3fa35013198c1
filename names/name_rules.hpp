#pragma once
// How a package index compares project names: letter case does not matter,
// and "-", "_", "." and runs of them count as one "-". Every list, cache and
// search of names works on this form.
#include <string>
#include <string_view>
#include <vector>

namespace vx::names {

// The longest name kept in a list. Real names stay far below it; a page that
// offers a longer one is not treated as a name list at all.
inline constexpr std::size_t max_name_bytes = 200;

// Lower-cases the ASCII letters and turns every run of "-", "_" and "." into
// one "-". Other bytes stay as they are.
std::string normalize_name(std::string_view name);

// normalize_name(name) appended to out, without a string of its own.
void append_normalized_name(std::string& out, std::string_view name);

// True for a project name as the packaging rules allow it: ASCII letters,
// digits, "-", "_" and ".", starting and ending with a letter or digit, at
// most max_name_bytes long.
bool is_project_name(std::string_view name);

// The normalized names of the installed packages, sorted, from lines of the
// form "NAME VERSION" (the package report's lines).
std::vector<std::string> installed_keys(const std::vector<std::string>& installed_lines);

// True when key (a normalized name) is in keys (sorted).
bool contains_key(const std::vector<std::string>& keys, std::string_view key);

}  // namespace vx::names
