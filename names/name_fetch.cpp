/*
 * Fetches an index's project list page and turns the reply into a FetchOutcome for the caller to
 * keep. conditional_headers adds the validators of the known origin, but only when that origin
 * came from the same page address. fetch_name_list sends the request with http_request and treats
 * a 304 as not_modified only if the request really was conditional. Any other reply needs a 200
 * whose body read_simple_index accepts. reply_header picks the new validators out of the raw reply
 * header block; they are stored in the origin and sent back on the next fetch.
 */
#include "names/name_fetch.hpp"

#include <string_view>

#include "http/headers.hpp"
#include "http/http_request.hpp"
#include "names/simple_index_page.hpp"

namespace vx::names {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    // With equal sizes, a prefix match is a whole match, ignoring the case of a only.
    return a.size() == b.size() && starts_with_ignoring_case(a, b);
}

// The value of the last reply header line with that name (lower case given).
std::string reply_header(const std::string& headers, std::string_view lower_name) {
    std::string value;
    std::string_view rest = headers;
    // Lines are split at CRLF, and a final line without one is still checked. Each match
    // overwrites value, so the last header line of that name wins; with no such line the result is
    // empty.
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        if (equals_ignoring_case(http::header_name(line), lower_name)) {
            value = http::header_value(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 2);
    }
    return value;
}

// A validator goes back to the server in a header line: nothing that could
// end that line, and nothing absurdly long.
bool is_safe_header_value(const std::string& value) {
    // Longer values are left out of the request, which then simply asks without that validator.
    if (value.size() > 1024) {
        return false;
    }
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, CR and LF among them, and DEL are refused. Bytes from 0x80 up pass,
        // because the byte is compared unsigned.
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string conditional_headers(const ListOrigin* known, const std::string& page_address) {
    std::string lines = "Accept: text/html";
    // Validators from another page belong to another resource, so the request goes out plain.
    if (known == nullptr || known->page_address != page_address) {
        return lines;
    }
    if (!known->etag.empty() && is_safe_header_value(known->etag)) {
        lines += "\r\nIf-None-Match: " + known->etag;
    }
    if (!known->last_modified.empty() && is_safe_header_value(known->last_modified)) {
        lines += "\r\nIf-Modified-Since: " + known->last_modified;
    }
    return lines;
}

}  // namespace

std::optional<std::string> list_page_address(const std::string& index_address) {
    if (!starts_with_ignoring_case(index_address, "https://") &&
        !starts_with_ignoring_case(index_address, "http://")) {
        return std::nullopt;
    }
    for (char c : index_address) {
        const auto byte = static_cast<unsigned char>(c);
        // This refuses the space (0x20) and anything from 0x7F up, as well as control bytes.
        if (byte <= 0x20 || byte >= 0x7F) {
            return std::nullopt;
        }
    }
    std::string address = index_address;
    while (address.ends_with('/')) {
        address.pop_back();
    }
    if (address.find("://") + 3 >= address.size()) {
        return std::nullopt;  // no host
    }
    return address + "/";
}

FetchOutcome fetch_name_list(const std::string& page_address, const ListOrigin* known,
                             std::int64_t now, const std::atomic<bool>* cancel) {
    http::HttpRequest request;
    request.url = page_address;
    request.headers = conditional_headers(known, page_address);
    // The page may take long on a slow line: no limit on the whole exchange,
    // only the client's own limits on connecting and on silence.
    request.timeout = -1;
    request.max_body_bytes = max_page_bytes;
    request.accept_compressed = true;
    request.cancel = cancel;
    const std::string body = http::http_request(request);

    FetchOutcome outcome;
    // Whether the request was conditional is read from the headers actually sent. A conditional
    // request means known was non-null and matched the page, so dereferencing *known below is
    // sound. A 304 to a plain request falls through to failed as "status 304".
    const bool conditional = request.headers.find("\r\nIf-") != std::string::npos;
    if (request.status == 304 && conditional) {
        outcome.result = FetchResult::not_modified;
        outcome.origin = *known;
        outcome.origin.checked_at = now;
        // A 304 may carry fresher validators; the list stays the same.
        if (const std::string etag = reply_header(request.reply_headers, "etag"); !etag.empty()) {
            outcome.origin.etag = etag;
        }
        return outcome;
    }
    if (request.status != 200) {
        // When the client gives no error text, the status stands in as the message, as in "status
        // 404"; result stays failed, its default.
        outcome.error =
            request.error.empty() ? "status " + std::to_string(request.status) : request.error;
        return outcome;
    }
    const auto names = read_simple_index(body);
    if (!names) {
        outcome.result = FetchResult::rejected;
        return outcome;
    }
    outcome.result = FetchResult::new_list;
    // build normalizes, sorts and drops repeated keys, whatever order the page listed the names
    // in.
    outcome.index = std::make_shared<const NameIndex>(NameIndex::build(*names));
    outcome.origin.page_address = page_address;
    // A missing header gives an empty validator, and the next fetch then sends no condition for
    // it.
    outcome.origin.etag = reply_header(request.reply_headers, "etag");
    outcome.origin.last_modified = reply_header(request.reply_headers, "last-modified");
    outcome.origin.checked_at = now;
    return outcome;
}

}  // namespace vx::names
