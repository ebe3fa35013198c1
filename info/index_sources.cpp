/*
 * Turns an info_fallback value into address templates, fills a template with a package name, pulls
 * the host out of an address, and walks a list of sources with a caller-supplied fetch until one
 * yields a record. ask_sources keeps a not_found verdict over failed and reports the index of the
 * source that decided.
 */
#include "info/index_sources.hpp"

#include "packages/package_names.hpp"
#include "text/text.hpp"

namespace vx::info {

std::vector<std::string> fallback_templates(std::string_view value) {
    std::vector<std::string> templates;
    std::size_t at = 0;
    // Words are cut by hand. start skips blanks and tabs, and end is the next blank, the next tab
    // or the end of the value. Runs of blanks give no empty words, and a value of only blanks
    // stops at the first find.
    while (at < value.size()) {
        const std::size_t start = value.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = value.find_first_of(" \t", start);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        const std::string_view word = value.substr(start, end - start);
        // Each word is tested by filling it with the sample name "name" and checking the result
        // with is_http_url. The sample serves only that test; the word is kept unfilled.
        if (word.find(name_marker) != std::string_view::npos &&
            packages::is_http_url(fill_template(word, "name"))) {
            templates.emplace_back(word);
        }
        at = end;
    }
    return templates;
}

std::string fill_template(std::string_view address_template, std::string_view name) {
    return text::replace_all(address_template, name_marker,
                             packages::percent_encode_path_segment(name));
}

std::string address_host(std::string_view address) {
    std::size_t start = address.find("://");
    start = start == std::string_view::npos ? 0 : start + 3;
    std::string_view authority = address.substr(start);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    return std::string(authority);
}

SourceVerdict judge_reply(const SourceReply& reply) {
    // A body of exactly "404" counts only when some status came back; status 0 means the exchange
    // itself failed.
    if (reply.status == 404 || (reply.status != 0 && reply.text == "404")) {
        return SourceVerdict::not_found;
    }
    if (reply.status == 200 && reply.is_json) {
        return SourceVerdict::record;
    }
    return SourceVerdict::failed;
}

SourceSearch ask_sources(const std::vector<std::string>& addresses,
                         const std::function<SourceReply(const std::string&)>& fetch,
                         const std::function<void(const std::string&)>& on_next_source) {
    SourceSearch search;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // on_next_source runs before every address but the first, so the first source is never
        // announced as a switch.
        if (i > 0) {
            on_next_source(addresses[i]);
        }
        switch (judge_reply(fetch(addresses[i]))) {
            case SourceVerdict::record:
                return {SourceVerdict::record, i};
            case SourceVerdict::not_found:
                // not_found sticks once set: a later failed source leaves it, and a later record
                // still wins by returning at once. When no source gives a record, source stays 0.
                search.verdict = SourceVerdict::not_found;
                break;
            case SourceVerdict::failed:
                break;
        }
    }
    return search;
}

}  // namespace vx::info
