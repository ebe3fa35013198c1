/*
 * Checks the outside values that reach pip, such as package names, version pins, file paths and
 * index addresses, and builds each pip command line from them, passing every such value through
 * quote_for_sh. Each public builder checks its inputs first and returns nullopt on any refusal, so
 * a caller never gets a partial command. The path-taking builders share is_usable_path, and
 * install_file_command reuses package_file_argument. is_http_url decodes the text code point by
 * code point with next_code_point, then hands the authority after the scheme to names_a_host. No
 * state is kept between calls.
 */
#include "packages/package_names.hpp"

#include <algorithm>
#include <cstdint>

#include "text/text.hpp"

namespace vx::packages {
namespace {

using vx::text::quote_for_sh;

// Explicit ASCII ranges, so the accepted set never depends on the locale as std::isalnum's can.
bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// A path a file dialog could give: anything but empty, and no NUL, which
// would cut the command line short on its way to the shell.
bool is_usable_path(std::string_view path) {
    // A string_view can hold embedded NULs, so the length alone does not rule them out.
    return !path.empty() && path.find('\0') == std::string_view::npos;
}

// Decodes the code point starting at text[at] and moves at past it. The text
// is known to be valid UTF-8.
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
    // Worked example: "é" is C3 A9; lead C3 is at least C0, so length 2 and value C3 & 1F = 3,
    // then (3 << 6) | (A9 & 3F) = 0xE9. A lead below C0 is taken as ASCII with length 1. The
    // continuation bytes are read without bounds checks, which is why the text must already be
    // valid UTF-8.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 1;
    std::uint32_t value = lead;
    if (lead >= 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    }
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    at += length;
    return value;
}

bool is_space_or_control(std::uint32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) {
        return true;  // C0, space, DEL, C1, no-break space
    }
    // Unicode spaces beyond Latin-1: ogham space, the U+2000 to U+200A run, line and paragraph
    // separators, narrow and medium spaces, ideographic space and the byte-order mark.
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool is_refused_in_url(std::uint32_t c) {
    // Besides spaces and controls, the three quote marks and the backslash refuse the whole
    // address rather than being escaped.
    return is_space_or_control(c) || c == '\'' || c == '"' || c == '`' || c == '\\';
}

// The authority part (between "//" and the path) names a host.
bool names_a_host(std::string_view authority) {
    const std::size_t at_sign = authority.rfind('@');
    std::string_view host =
        at_sign == std::string_view::npos ? authority : authority.substr(at_sign + 1);
    std::string_view port;
    // Bracketed literal: colons inside the brackets are not a port separator. "[::1]:8080" gives
    // close 4, after ":8080", port "8080", host "[::1]"; "[]" (close 1) and "[::1]:" are refused.
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1) {
            return false;
        }
        const std::string_view after = host.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) {
                return false;
            }
            port = after.substr(1);
            if (port.empty()) {
                return false;
            }
        }
        host = host.substr(0, close + 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
        if (port.empty()) {
            return false;
        }
    }
    // When no port was given, port is empty and all_of over it is true.
    return !host.empty() && std::all_of(port.begin(), port.end(), is_ascii_digit);
}

}  // namespace

bool is_valid_package_name(std::string_view name) {
    // "-x" and "x." are refused by the ends; "a.b-c_1" passes.
    if (name.empty() || !is_ascii_alnum(name.front()) || !is_ascii_alnum(name.back())) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return is_ascii_alnum(c) || c == '.' || c == '_' || c == '-';
    });
}

bool is_valid_version_text(std::string_view version) {
    // Allows texts such as "1.0.post1", "2.0+local", "1!2.0" or "1.*".
    constexpr std::string_view punctuation = ".+!*_-";
    return !version.empty() && std::all_of(version.begin(), version.end(), [&](char c) {
        return is_ascii_alnum(c) || punctuation.find(c) != std::string_view::npos;
    });
}

bool is_http_url(std::string_view address) {
    if (!vx::text::is_valid_utf8(address)) {
        return false;
    }
    // next_code_point advances at; the loop ends exactly at the size because the text was checked
    // as UTF-8 above.
    for (std::size_t at = 0; at < address.size();) {
        if (is_refused_in_url(next_code_point(address, at))) {
            return false;
        }
    }
    std::string_view rest;
    if (vx::text::starts_with_ignoring_case(address, "http://")) {
        rest = address.substr(7);
    } else if (vx::text::starts_with_ignoring_case(address, "https://")) {
        rest = address.substr(8);
    } else {
        return false;
    }
    return names_a_host(rest.substr(0, rest.find_first_of("/?#")));
}

std::string percent_encode_path_segment(std::string_view name) {
    // Each other byte becomes two upper-case hex digits, high nibble first: ";" (0x3B) gives
    // "%3B", and the bytes C3 A9 of "é" give "%C3%A9".
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(name.size());
    for (char c : name) {
        if (is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::optional<std::string> install_command(std::string_view name, std::string_view version,
                                           bool upgrade) {
    if (!is_valid_package_name(name) || !is_valid_version_text(version)) {
        return std::nullopt;
    }
    std::string requirement = std::string(name) + "==" + std::string(version);
    return std::string(upgrade ? "python -m pip install --upgrade " : "python -m pip install ") +
           quote_for_sh(requirement);
}

std::optional<std::string> upgrade_all_command(
    const std::vector<std::pair<std::string, std::string>>& pins) {
    // No pins gives no command, so pip is never asked to upgrade nothing.
    if (pins.empty()) {
        return std::nullopt;
    }
    std::string command = "python -m pip install --upgrade";
    for (const auto& [name, version] : pins) {
        // One invalid pin refuses the whole command, not just that package.
        if (!is_valid_package_name(name) || !is_valid_version_text(version)) {
            return std::nullopt;
        }
        command += " " + quote_for_sh(name + "==" + version);
    }
    return command;
}

std::optional<std::string> uninstall_command(std::string_view name) {
    if (!is_valid_package_name(name)) {
        return std::nullopt;
    }
    // "-y" makes pip answer its own confirmation prompt.
    return "python -m pip uninstall " + quote_for_sh(name) + " -y";
}

std::optional<std::string> freeze_command(std::string_view temp_path) {
    if (!is_usable_path(temp_path)) {
        return std::nullopt;
    }
    return "python -m pip freeze > " + quote_for_sh(temp_path);
}

std::optional<std::string> import_command(std::string_view path) {
    if (!is_usable_path(path)) {
        return std::nullopt;
    }
    return "python -m pip install -r " + quote_for_sh(path);
}

std::optional<std::string> package_file_argument(std::string_view path) {
    if (!is_usable_path(path)) {
        return std::nullopt;
    }
    // A relative path gets "./" in front, so "-x.whl" becomes "./-x.whl".
    if (!path.starts_with('/')) {
        return quote_for_sh("./" + std::string(path));
    }
    // pip reads ";" in a plain path as the start of an environment marker;
    // in a file URL every such byte is percent-encoded and the path is taken
    // whole.
    std::string url = "file://";
    for (const std::string& segment : vx::text::split(path.substr(1), "/")) {
        url += "/" + percent_encode_path_segment(segment);
    }
    return quote_for_sh(url);
}

std::optional<std::string> install_file_command(std::string_view path) {
    const auto argument = package_file_argument(path);
    if (!argument) {
        return std::nullopt;
    }
    // The argument is already one quoted word, so it is appended without further quoting.
    return "python -m pip install " + *argument;
}

std::optional<std::string> batch_uninstall_command(std::string_view path) {
    if (!is_usable_path(path)) {
        return std::nullopt;
    }
    return "python -m pip uninstall -r " + quote_for_sh(path) + " -y";
}

std::optional<std::string> set_index_url_command(std::string_view url) {
    if (!is_http_url(url)) {
        return std::nullopt;
    }
    return "python -m pip config set global.index-url " + quote_for_sh(url);
}

}  // namespace vx::packages
