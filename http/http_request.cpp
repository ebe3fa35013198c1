/*
 * Runs one request described by an HttpRequest and writes the outcome back into it. It builds
 * ExchangeSettings from the request and completes the header text with default lines and fixed
 * case. It then runs the exchange on the caller's request object or on one of its own. Afterwards
 * it stores the status, reply headers, error and cookies, and returns the body. Fields are set in
 * this order: Proxy-Authorization, then Cookie, then the caller's lines. Because set replaces a
 * field of the same name, the caller's lines can override the first two.
 */
#include "http/http_request.hpp"

#include <optional>

#include "http/base64.hpp"
#include "http/cookies.hpp"
#include "http/exchange.hpp"
#include "http/headers.hpp"
#include "text/text.hpp"

namespace vx::http {
namespace {

// Codes of request.credentials_target; any other value makes proxy_credentials refuse the
// credentials.
constexpr std::int32_t credentials_for_server = 0;
constexpr std::int32_t credentials_for_proxy = 1;

// The caller's header text, completed and capitalised as asked, set line by
// line. A lone "Connection: keep-alive" line is sent; among several lines it
// is left out, since the client keeps connections alive by itself.
void set_header_lines(RequestHeaderList& list, const std::string& header_text) {
    // Text without CR LF is set as one field, so a lone keep-alive line is sent; empty text yields
    // an empty name, which set refuses.
    if (header_text.find(text::crlf) == std::string::npos) {
        list.set(header_name(header_text), header_value(header_text));
        return;
    }
    for (const std::string& piece : text::split(header_text, text::crlf)) {
        // Skips the empty pieces that the leading CR LF of default lines leaves.
        if (piece.empty()) {
            continue;
        }
        const std::string name = header_name(piece);
        const std::string value = header_value(piece);
        if (name == "Connection" && value == "keep-alive") {
            continue;
        }
        list.set(name, value);
    }
}

std::optional<Credentials> proxy_credentials(const HttpRequest& request, std::int32_t target,
                                             RequestHeaderList& list) {
    // Without both a proxy and a proxy user, no credentials are sent, even when the target is the
    // server.
    if (request.proxy.empty() || request.proxy_user.empty()) {
        return std::nullopt;
    }
    if (target != credentials_for_proxy && target != credentials_for_server) {
        return std::nullopt;  // no such target: the credentials are refused
    }
    Credentials credentials;
    credentials.user = request.proxy_user;
    credentials.password = request.proxy_password;
    credentials.target =
        target == credentials_for_proxy ? CredentialsTarget::proxy : CredentialsTarget::server;
    // The header carries base64 of "user:password", and only for the proxy target.
    // build_header_lists sends it to the proxy alone.
    if (target == credentials_for_proxy) {
        list.set("Proxy-Authorization",
                 "Basic " + base64_encode(request.proxy_user + ":" + request.proxy_password));
    }
    return credentials;
}

}  // namespace

// Turns request.timeout in seconds into milliseconds. -1 keeps the client's own limits, any other
// value below 1 gets default_timeout_ms, and e.g. 5 gives 5000. Widening to 64 bits first keeps
// large values such as INT32_MAX * 1000 from overflowing.
std::optional<std::int64_t> timeout_milliseconds(std::int32_t timeout) {
    if (timeout == -1) {
        return std::nullopt;
    }
    return timeout < 1 ? default_timeout_ms : std::int64_t{timeout} * 1000;
}

std::string http_request(HttpRequest& request) {
    // Unset options count as on, and unset credentials go to the proxy.
    const bool merge_cookies = request.merge_cookies.value_or(true);
    const bool add_default_headers = request.add_default_headers.value_or(true);
    const bool fix_header_case = request.fix_header_case.value_or(true);
    const std::int32_t credentials_target =
        request.credentials_target.value_or(credentials_for_proxy);
    const std::int32_t method = normalize_method(request.method);

    // The own object lives until this function returns. If it cannot be made valid, an empty body
    // is returned and the request is left unchanged.
    std::optional<RequestObject> own_object;
    RequestObject* object = request.request_object;
    if (object == nullptr) {
        own_object.emplace();
        if (!own_object->valid()) {
            return {};
        }
        object = &*own_object;
    }

    ExchangeSettings settings;
    settings.method = method_name(method);
    settings.url = request.url;
    settings.timeout_ms = timeout_milliseconds(request.timeout);
    settings.proxy = request.proxy;
    settings.follow_redirects = !request.no_redirect;
    settings.ignore_certificate_errors = request.ignore_certificate_errors;
    settings.max_body_bytes = request.max_body_bytes;
    settings.accept_compressed = request.accept_compressed;
    settings.cancel = request.cancel;

    std::string header_text = request.headers;
    if (add_default_headers) {
        header_text = add_default_header_lines(header_text, request.url, method);
    }
    if (fix_header_case) {
        header_text = capitalize_header_names(header_text);
    }
    settings.credentials = proxy_credentials(request, credentials_target, settings.headers);
    // The caller's cookie text is stored back without its "Cookie:" markers before it is sent.
    if (request.cookies) {
        *request.cookies = strip_cookie_markers(*request.cookies);
        settings.headers.set("Cookie", *request.cookies);
    }
    set_header_lines(settings.headers, header_text);
    // body_bytes takes precedence whenever it is non-empty.
    settings.body = request.body_bytes.empty() ? request.body : request.body_bytes;

    ExchangeReply reply;
    // A caller's object may lack a handle; that case ends as an error without any exchange.
    if (object->valid()) {
        reply = run_exchange(object->native_handle(), settings);
    } else {
        reply.error = "the request object has no handle";
    }
    request.reply_headers = std::move(reply.headers);
    request.status = reply.status;
    request.error = std::move(reply.error);

    // A failed exchange leaves the reply headers empty, so the reply cookies come out empty too.
    request.reply_cookies = gather_reply_cookies(request.reply_headers);
    // With merging on, the merged text replaces both the caller's cookies and the reply cookies.
    if (merge_cookies && request.cookies) {
        const std::string merged = merge_cookie_text(*request.cookies, request.reply_cookies);
        *request.cookies = merged;
        request.reply_cookies = merged;
    }
    return std::move(reply.body);
}

}  // namespace vx::http
