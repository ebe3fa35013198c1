#pragma once
// Where a lookup asks for a package's record: the index host of info_host
// first, then the addresses of info_fallback in order, until one of them
// gives a record. Pure logic apart from the exchanges themselves, which run
// on the calling (worker) thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::info {

// Stands for the package name in an info_fallback address, so that any
// layout fits: "https://pypi.org/pypi/{name}/json".
inline constexpr std::string_view name_marker = "{name}";

// The addresses of an info_fallback value: the words between blanks (a URL
// holds none), in order. A word that is no http(s) URL once the name is put
// in, or that lacks the marker (it would give every package the same page),
// is left out. An empty value gives no fallback.
std::vector<std::string> fallback_templates(std::string_view value);

// The template with every marker replaced by the percent-encoded name.
std::string fill_template(std::string_view address_template, std::string_view name);

// "host[:port]" of an address, without user info; what the status bar names.
std::string address_host(std::string_view address);

// What one source said about a package.
enum class SourceVerdict {
    record,     // status 200 and a JSON document
    not_found,  // status 404, or a reply that is exactly "404" (as some mirrors send)
    failed,     // no connection, another status, or a reply that is not JSON
};

struct SourceReply {
    int status = 0;        // 0 when the exchange failed
    std::string text;      // the body, as valid UTF-8
    bool is_json = false;  // the text parsed as a JSON document
};

SourceVerdict judge_reply(const SourceReply& reply);

// The outcome of asking the sources in order.
struct SourceSearch {
    SourceVerdict verdict = SourceVerdict::failed;
    std::size_t source = 0;  // the source whose reply decided: the record's, else the first
};

// Asks each address in turn (fetch does one exchange) until one gives a
// record. Otherwise the verdict is not_found when at least one source said
// 404 (one that failed says nothing either way: a mirror that is down or
// serves no JSON does not know), and failed when none did. Before it moves
// on, on_next_source is called with the next address.
SourceSearch ask_sources(const std::vector<std::string>& addresses,
                         const std::function<SourceReply(const std::string&)>& fetch,
                         const std::function<void(const std::string&)>& on_next_source);

}  // namespace vx::info
