/*
 * Runs one package lookup on the worker thread. It lower-cases the name, finds the installed
 * version (from the request row or the installed list), fetches the index record through the index
 * host and the fallback sources, and fills the main view's panel, install and uninstall buttons
 * and status line. fetch_record keeps one parsed reply per asked source, so the reply that decided
 * the search can be handed back. parse_package_record reads the fields with JsonDocument path
 * reads. The whole run holds the operation lock and ends by unlocking the interface, on both the
 * not-found path and the normal one.
 */
#include "info/package_lookup.hpp"

#include "http/http_request.hpp"
#include "info/index_sources.hpp"
#include "json/json_document.hpp"
#include "packages/package_names.hpp"
#include "packages/version_order.hpp"
#include "text/text.hpp"

#include <mutex>

namespace vx::info {
namespace {

// Used only for a search whose name no source knows and that is not installed. It clears the
// release list and version, disables both buttons and still reports the lookup as completed, not
// failed.
void show_not_found(core::Context& context, const std::string& name) {
    core::MainView& view = context.view;
    view.set_package_name(name);
    view.set_install_mark(core::InstallMark::not_installed, "[未安装]");
    view.set_release_list({});
    view.set_version_text("");
    view.set_info_text(std::string(not_found_text));
    view.set_status(core::StatusPane::message, " 获取 " + name + " 信息 完成 OK ...");
    view.show_info_panel();
    view.unlock_interface();
    view.set_install_enabled(false);
    view.set_uninstall_enabled(false);
    view.set_uninstall_note("");
}

std::string index_host(const core::ConfigFile& config) {
    // An empty info_host value means the default host; the configured host is not checked here.
    std::string host = config.read_config_value("info_host");
    return host.empty() ? std::string(default_info_host) : host;
}

struct FetchedRecord {
    SourceVerdict verdict = SourceVerdict::failed;
    PackageRecord record;  // empty unless some reply held JSON data
};

// Asks the index host, then the fallback sources, each within the HTTP
// limits. Without a record, the first source's reply is read as it is (its
// fields, if any), as a lookup without fallback always did.
FetchedRecord fetch_record(core::Context& context, const std::string& name) {
    // The index host's address is always first and always present, so ask_sources asks at least
    // once and records[0] always exists.
    std::vector<std::string> addresses{lookup_address(index_host(context.config), name)};
    for (const std::string& source :
         fallback_templates(context.config.read_config_value(info_fallback_key))) {
        addresses.push_back(fill_template(source, name));
    }
    // One entry is pushed per fetch, in the order ask_sources asks, so records[i] belongs to
    // addresses[i]. ask_sources never asks past the source it reports, so search.source always
    // indexes a filled entry.
    std::vector<std::optional<PackageRecord>> records;
    const auto fetch = [&](const std::string& address) {
        // Only the url is set. Every other parameter keeps its default, so timeout 0 gives 15
        // seconds per phase and the body is limited to default_max_body_bytes.
        http::HttpRequest exchange;
        exchange.url = address;
        SourceReply reply;
        // The body is converted once, and is_json and the kept record both come from that same
        // text.
        reply.text = text::utf8_to_text(http::http_request(exchange));
        reply.status = exchange.status;
        records.push_back(parse_package_record(reply.text));
        reply.is_json = records.back().has_value();
        return reply;
    };
    const auto announce = [&](const std::string& next) {
        context.view.set_status(core::StatusPane::message,
                                " 获取 " + name + " 信息 [换源] " + address_host(next) + " ...");
    };
    const SourceSearch search = ask_sources(addresses, fetch, announce);
    // value_or gives an empty record when the deciding reply was no JSON. For example, when every
    // source failed, source 0 decides.
    return {search.verdict, records[search.source].value_or(PackageRecord{})};
}

bool is_core_package(const std::string& lower_name) {
    // The name must already be lower-cased; the caller does that, so "Pip" as typed still matches.
    return lower_name == "pip" || lower_name == "setuptools" || lower_name == "wheel";
}

// The panel's text when the index gave no record.
std::string missing_record_text(SourceVerdict verdict, const std::string& installed_version) {
    // not_found, whether from a 404 or from an invalid name, gives the second text. It names the
    // installed version, which is empty when none is known.
    if (verdict == SourceVerdict::failed) {
        return "[失败] 无法获取 包信息: 包索引 无法连接, 或 没有回答可用的数据 ...";
    }
    return "包索引中 没有此包 (本地或私有的包?) , 已安装 版本: " + installed_version + " ...";
}

// The code JsonDocument::value_type gives for an object. A missing releases member, or one of
// another type, gives no versions.
constexpr int json_object_type = 4;

std::vector<std::string> release_versions(json::JsonDocument& document) {
    std::vector<std::string> releases;
    if (document.value_type("['releases']") == json_object_type) {
        document.member_names(releases, "['releases']");
    }
    return packages::newest_first(std::move(releases));
}

}  // namespace

std::string lookup_address(const std::string& host, const std::string& name) {
    return "https://" + host + "/pypi/web/pypi/" + packages::percent_encode_path_segment(name) +
           "/json";
}

PackageRecord read_package_record(const std::string& reply_text) {
    // Any text that is no JSON data gives a record with every field empty and no releases.
    return parse_package_record(reply_text).value_or(PackageRecord{});
}

std::optional<PackageRecord> parse_package_record(const std::string& reply_text) {
    json::JsonDocument document;
    PackageRecord record;
    // The reply is data from the network: it is parsed as JSON, never run.
    if (!document.parse_data(reply_text)) {
        return std::nullopt;
    }
    // get_text gives empty text for a missing path. A reply that is JSON but lacks fields still
    // gives a record; only a non-JSON text gives nullopt.
    record.version = document.get_text("['info']['version']");
    // The upload time is that of the first entry of urls; a reply without urls gives empty text.
    record.upload_time =
        text::replace_all(document.get_text("['urls'][0]['upload_time']"), "T", " ");
    record.author = document.get_text("['info']['author']");
    record.author_email = document.get_text("['info']['author_email']");
    record.home_page = document.get_text("['info']['home_page']");
    record.summary = document.get_text("['info']['summary']");
    record.license = document.get_text("['info']['license']");
    record.requires_python = document.get_text("['info']['requires_python']");
    record.requires_dist = document.get_text("['info']['requires_dist']");
    record.releases = release_versions(document);
    document.clear();
    return record;
}

std::string information_text(const PackageRecord& record) {
    // The seven other lines are always present, even with empty values. Only the license and
    // dependency lines are left out when empty.
    std::string info = "最新版本: " + record.version;
    info += "\r\n更新时间: " + record.upload_time;
    info += "\r\n作者: " + record.author;
    info += "\r\n邮箱: " + record.author_email;
    info += "\r\n主页: " + record.home_page;
    info += "\r\n摘要: " + record.summary;
    if (!record.license.empty()) {
        info += "\r\n许可证: " + record.license;
    }
    info += "\r\n要求（Python）: " + record.requires_python;
    if (!record.requires_dist.empty()) {
        info += "\r\n要求（依赖）: " + record.requires_dist;
    }
    return info;
}

InstalledMatch find_installed(const std::vector<std::string>& installed_lines,
                              const std::string& name) {
    // Each line is split at blanks and only its first field is compared, lower-cased. The first
    // matching line wins. A match with a single field is found but has an empty version.
    for (const std::string& line : installed_lines) {
        const auto fields = text::split(line, " ");
        if (!fields.empty() && text::to_lower_ascii(fields[0]) == name) {
            return {true, fields.size() > 1 ? fields[1] : std::string()};
        }
    }
    return {};
}

void lookup_package_info(core::Context& context, const LookupRequest& request) {
    // The lock is released on scope exit, so the early return after show_not_found also frees it.
    std::lock_guard operation(context.state.operation_lock);
    core::MainView& view = context.view;
    view.hide_info_panel();
    view.lock_interface();

    std::string name = text::to_lower_ascii(request.name);
    // For a search, the row's version is ignored and the installed list decides. For a list row
    // that carries a version, that version is used and the list is not read.
    std::string installed_version = request.from_search ? std::string() : request.row_version;
    InstalledMatch match;
    if (request.from_search || installed_version.empty()) {
        match = find_installed(context.state.installed_lines(), name);
        if (match.found) {
            installed_version = match.version;
        }
    }
    view.set_status(core::StatusPane::message, " 获取 " + name + " 信息 ...");

    // Installed means a match in the list, even one with an empty version, or a version given by
    // the row.
    const bool installed = match.found || !installed_version.empty();
    // A name that is no package name cannot be in the index; it never reaches
    // the network.
    SourceVerdict verdict = SourceVerdict::not_found;
    PackageRecord record;
    if (packages::is_valid_package_name(name)) {
        const FetchedRecord fetched = fetch_record(context, name);
        verdict = fetched.verdict;
        // Without a record from any source, nothing the replies held is shown as data.
        if (verdict == SourceVerdict::record) {
            record = fetched.record;
        }
    }
    // A package the index does not know may still be installed (a local or
    // private one): then the panel says so, as the list does.
    if (request.from_search && verdict == SourceVerdict::not_found && !installed) {
        show_not_found(context, name);
        return;
    }

    const std::string info = verdict == SourceVerdict::record
                                 ? information_text(record)
                                 : missing_record_text(verdict, installed_version);
    // Without a record, record stays empty. The release list and version text are cleared and the
    // stored latest version becomes empty.
    view.set_release_list(record.releases);
    view.set_version_text(record.version);
    view.set_package_name(name);
    context.state.set_latest_version(record.version);

    if (installed) {
        view.set_install_caption("更 新");
        view.set_install_mark(core::InstallMark::installed, "[已安装] 版本: " + installed_version);
        context.state.set_installed_version(installed_version);
        view.set_uninstall_enabled(true);
    } else {
        view.set_install_caption("安 装");
        view.set_install_mark(core::InstallMark::not_installed, "[未安装]");
        view.set_uninstall_enabled(false);
    }
    // Blanks are removed from both versions before comparing. Example: newest "1.2" against
    // installed "1.1" enables install, while an empty newest version disables it whatever is
    // installed.
    const std::string wanted = text::remove_all(record.version, " ");
    if (wanted != text::remove_all(installed_version, " ")) {
        view.set_install_enabled(true);
    }
    if (wanted.empty()) {
        view.set_install_enabled(false);
    }
    // For pip, setuptools and wheel this overrides the uninstall state set above, even when the
    // package is installed.
    if (is_core_package(name)) {
        view.set_uninstall_enabled(false);
        view.set_uninstall_note(std::string(core_package_note));
    } else {
        view.set_uninstall_note("");
    }
    view.set_info_text(info);
    // Only a failed verdict is reported as a failure; not_found still reports the lookup as
    // completed.
    view.set_status(core::StatusPane::message, verdict == SourceVerdict::failed
                                                   ? " [失败] 获取 " + name + " 信息 失败 ..."
                                                   : " 获取 " + name + " 信息 完成 OK ...");
    view.show_info_panel();
    view.unlock_interface();
}

}  // namespace vx::info
