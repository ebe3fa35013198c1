/*
 * Reads and builds request header text and keeps the checked header list. header_name and
 * header_value split a line at its first colon. capitalize_header_names and
 * add_default_header_lines rewrite whole CR LF text. RequestHeaderList::set admits only token
 * names and values without CR, LF or NUL, and a name that matches ignoring case replaces the
 * earlier field.
 */
#include "http/headers.hpp"

#include <algorithm>

#include "http/methods.hpp"
#include "text/text.hpp"

namespace vx::http {
namespace {

struct DefaultLine {
    std::string_view marker;
    std::string_view line;
};

// Each line begins with CR LF so it can follow the caller's text. Splitting that text later yields
// an empty first piece when the caller gave no headers.
constexpr DefaultLine default_lines[] = {
    {"Accept:", "\r\nAccept: */*"},
    {"Referer:", "\r\nReferer: "},  // followed by the url
    {"Accept-Language:", "\r\nAccept-Language: zh-cn"},
    {"User-Agent:", "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
};
constexpr DefaultLine form_content_type = {"Content-Type:",
                                           "\r\nContent-Type: application/x-www-form-urlencoded"};

// Accepts the token characters that HTTP allows in a field name: letters, digits and the listed
// marks.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

char upper_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// A line without a colon gives an empty name. The value starts after the first colon, so "Host:
// a:80" yields "a:80".
std::string header_name(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string() : text::trim(line.substr(0, colon));
}

std::string header_value(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string() : text::trim(line.substr(colon + 1));
}

// Raises the first letter and each letter after a '-' in the name, e.g. "x-api-key: 1" becomes
// "X-Api-Key: 1". Pieces without a colon, empty ones included, are dropped.
std::string capitalize_header_names(std::string_view text) {
    std::string result;
    for (std::string& piece : text::split(text, text::crlf)) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        for (std::size_t at = 0; at < colon; ++at) {
            if (at == 0 || piece[at - 1] == '-') {
                piece[at] = upper_ascii_letter(piece[at]);
            }
        }
        if (!result.empty()) {
            result += text::crlf;
        }
        result += piece;
    }
    return result;
}

std::string add_default_header_lines(std::string_view headers, std::string_view url,
                                     std::int32_t method) {
    std::string result(headers);
    for (const DefaultLine& entry : default_lines) {
        // The marker is searched in the whole text, ignoring case, not only at line starts.
        if (text::find_ignoring_case(result, entry.marker) == std::string::npos) {
            result += entry.line;
            // The Referer line ends in ": ", so the url becomes its value.
            if (entry.marker == "Referer:") {
                result += url;
            }
        }
    }
    // The form content type is added only for POST, and only when no Content-Type marker is
    // present.
    if (method == method_post &&
        text::find_ignoring_case(result, form_content_type.marker) == std::string::npos) {
        result += form_content_type.line;
    }
    return result;
}

// Returns false and leaves the list untouched for an empty or non-token name, or a value with CR,
// LF or NUL. An existing field keeps its place but takes the new spelling of the name and the new
// value.
bool RequestHeaderList::set(std::string_view name, std::string_view value) {
    if (name.empty()) {
        return false;
    }
    if (!std::all_of(name.begin(), name.end(), is_token_char) ||
        value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        return false;
    }
    auto same_name = [&](const HeaderField& field) {
        return text::equals_ignoring_case(field.name, name);
    };
    if (auto existing = std::find_if(fields_.begin(), fields_.end(), same_name);
        existing != fields_.end()) {
        existing->name = name;
        existing->value = value;
    } else {
        fields_.push_back({std::string(name), std::string(value)});
    }
    return true;
}

bool RequestHeaderList::contains(std::string_view name) const {
    return std::any_of(fields_.begin(), fields_.end(), [&](const HeaderField& field) {
        return text::equals_ignoring_case(field.name, name);
    });
}

}  // namespace vx::http
