/*
 * Builds dry-run pip install commands, runs them through OperationOutput and reads pip's JSON
 * report into an InstallPreview, matching each planned distribution against the package list's
 * installed versions by normalised name. preview_install runs the command and hands the result to
 * read_install_preview; preview_lines and previewed_confirmation turn a planned outcome into
 * confirmation text, while preview_failure_message shows pip's reasons. A separate path runs an
 * embedded Python script through context.runner to list the installed distributions that need
 * given names. requirement_names turns a requirements file's text into the distinct names it
 * lists.
 */
#include "packages/pip_preview.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include "core/operation_output.hpp"
#include "json/json_document.hpp"
#include "packages/package_names.hpp"
#include "packages/package_report.hpp"
#include "text/text.hpp"

namespace vx::packages {
namespace {

using vx::text::quote_for_sh;

// "--report -" writes the JSON report to standard output; the trailing space lets arguments follow
// directly.
constexpr std::string_view dry_run_prefix = "python -m pip install --dry-run --quiet --report - ";

// Reads the environment's installed metadata the way pip resolves it: each
// requirement's marker evaluated with no extra selected, so a requirement of
// an optional extra does not count. pip's own copy of "packaging" is used
// when it is there; without it, the bare name and no extra-only lines.
constexpr std::string_view dependents_script = R"py(import re, sys
from importlib import metadata
def norm(s): return re.sub(r"[-_.]+", "-", s).lower()
try:
    from pip._vendor.packaging.requirements import Requirement
except Exception:
    Requirement = None
wanted = {norm(a) for a in sys.argv[1:]}
found = {}
for dist in metadata.distributions():
    name = dist.metadata["Name"] or ""
    if not name or norm(name) in wanted:
        continue
    for line in dist.requires or []:
        try:
            if Requirement:
                req = Requirement(line)
                needed = req.name
                counts = req.marker is None or req.marker.evaluate({"extra": ""})
            else:
                needed = re.match(r"\s*([A-Za-z0-9._-]+)", line).group(1)
                counts = "extra" not in line
        except Exception:
            continue
        if counts and norm(needed) in wanted:
            found[norm(name)] = name
print("\n".join(sorted(found.values(), key=str.lower)))
)py";

// Used to cut a requirement line at the first character that cannot be part of a name, such as ">"
// in "requests>=2.0".
bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// pip before 22.2 knows neither option and stops at the first one it meets.
bool pip_lacks_dry_run(std::string_view output) {
    return output.find("no such option: --dry-run") != std::string_view::npos ||
           output.find("no such option: --report") != std::string_view::npos;
}

// The lines in which pip states why it refused; all of its output when it
// wrote none of them.
std::string pip_error_words(const std::string& output) {
    std::string words;
    // CR is removed per line, so lines ending in CR LF still match the prefixes.
    for (const std::string& line : vx::text::split(output, "\n")) {
        const std::string trimmed = vx::text::remove_all(line, "\r");
        if (trimmed.starts_with("ERROR:") || trimmed.starts_with("error:")) {
            words += trimmed + "\n";
        }
    }
    if (words.empty()) {
        words = output;
    }
    // Trailing line breaks are cut so the message ends at pip's last word.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) {
        words.pop_back();
    }
    return words;
}

// Installed versions by normalised name, from the lines of the package list.
std::vector<std::pair<std::string, std::string>> installed_versions(
    const std::vector<std::string>& installed_lines) {
    std::vector<std::pair<std::string, std::string>> versions;
    versions.reserve(installed_lines.size());
    for (const std::string& line : installed_lines) {
        const PackageItem item = package_item_from_line(line);
        // Lines with no name are skipped; the key is normalised so "Foo_Bar" in the list matches
        // "foo-bar" in pip's report.
        if (!item.name.empty()) {
            versions.emplace_back(normalised_name(item.name), item.version);
        }
    }
    return versions;
}

}  // namespace

std::string normalised_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    bool in_run = false;
    for (char c : name) {
        // A run of separators becomes one hyphen and only ASCII letters are lowered:
        // "Zope..Interface_X" gives "zope-interface-x".
        if (c == '-' || c == '_' || c == '.') {
            if (!in_run) {
                out += '-';
            }
            in_run = true;
            continue;
        }
        in_run = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::optional<std::string> install_preview_command(
    const std::vector<std::pair<std::string, std::string>>& pins, bool upgrade) {
    if (pins.empty()) {
        return std::nullopt;
    }
    std::string command(dry_run_prefix);
    if (upgrade) {
        command += "--upgrade ";
    }
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const auto& [name, version] = pins[i];
        if (!is_valid_package_name(name) || !is_valid_version_text(version)) {
            return std::nullopt;
        }
        // The first pin gets no space because the prefix, and "--upgrade ", already end with one.
        command += (i == 0 ? "" : " ") + quote_for_sh(name + "==" + version);
    }
    return command;
}

std::optional<std::string> import_preview_command(std::string_view path) {
    // The same test the package_names builders apply to paths.
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(dry_run_prefix) + "-r " + quote_for_sh(path);
}

std::optional<std::string> file_preview_command(std::string_view path) {
    // Shares the argument with install_file_command, so the preview asks about exactly the file
    // the install would use.
    const auto argument = package_file_argument(path);
    if (!argument) {
        return std::nullopt;
    }
    return std::string(dry_run_prefix) + *argument;
}

std::string json_in_output(std::string_view output, char opener) {
    const char closer = opener == '{' ? '}' : ']';
    // pip's "[notice] ..." lines open with a bracket too; JSON never has a
    // letter right after its opening one.
    const auto opens_json = [&](std::string_view line) {
        // "[notice] ..." is rejected because 'n' is a letter; "{" alone or "{" followed by a quote
        // or a space opens JSON.
        return !line.empty() && line.front() == opener &&
               (line.size() == 1 || !std::isalpha(static_cast<unsigned char>(line[1])));
    };
    const auto closes_json = [&](std::string_view line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        return !line.empty() && line.back() == closer;
    };
    // begin is fixed at the first opening line; end moves to every later closing line, so it lands
    // on the last one and inner closing lines are passed over.
    std::size_t begin = std::string_view::npos;
    std::size_t end = std::string_view::npos;
    for (std::size_t at = 0; at < output.size();) {
        std::size_t line_end = output.find('\n', at);
        if (line_end == std::string_view::npos) {
            line_end = output.size();
        }
        const std::string_view line = output.substr(at, line_end - at);
        if (begin == std::string_view::npos && opens_json(line)) {
            begin = at;
        }
        if (begin != std::string_view::npos && closes_json(line)) {
            // rfind inside the line excludes any trailing spaces or CR from the extracted text.
            end = at + line.rfind(closer) + 1;
        }
        at = line_end + 1;
    }
    // Without both ends the result is empty, which parse_data then fails to read.
    if (begin == std::string_view::npos || end == std::string_view::npos) {
        return {};
    }
    return std::string(output.substr(begin, end - begin));
}

InstallPreview read_install_preview(const core::CommandResult& result,
                                    const std::vector<std::string>& installed_lines) {
    InstallPreview preview;
    preview.pip_output = result.output;
    if (!result.succeeded()) {
        // A command that never started, or a pip without the dry-run options, is unsupported; any
        // other failure is failed.
        preview.outcome = result.started && !pip_lacks_dry_run(result.output)
                              ? InstallPreview::Outcome::failed
                              : InstallPreview::Outcome::unsupported;
        return preview;
    }
    json::JsonDocument report;
    if (!report.parse_data(json_in_output(result.output, '{')) ||
        report.value_type("install") != 5) {
        // An answer this program cannot read: ask as it always did.
        preview.outcome = InstallPreview::Outcome::unsupported;
        return preview;
    }
    // Built once per preview, then searched linearly per planned install; the first matching entry
    // wins.
    const auto installed = installed_versions(installed_lines);
    const int count = report.array_count("install");
    for (int i = 0; i < count; ++i) {
        json::JsonDocument item = report.get_item_document(i, "install");
        // installed_version stays empty unless the package is already in the list.
        PlannedInstall planned{item.get_text("metadata.name"), item.get_text("metadata.version"),
                               ""};
        const std::string key = normalised_name(planned.name);
        const auto found = std::find_if(installed.begin(), installed.end(),
                                        [&](const auto& entry) { return entry.first == key; });
        if (found != installed.end()) {
            planned.installed_version = found->second;
        }
        preview.installs.push_back(std::move(planned));
    }
    preview.outcome = InstallPreview::Outcome::planned;
    return preview;
}

InstallPreview preview_install(Context& context, const std::string& command,
                               std::string_view what) {
    core::OperationOutput output(context, "分析 " + std::string(what));
    const core::CommandResult result = output.run(command);
    // Cancellation returns before the output is read, so a cancelled run is never shown as failed
    // or unsupported.
    if (result.cancelled) {
        InstallPreview cancelled;
        cancelled.outcome = InstallPreview::Outcome::cancelled;
        cancelled.pip_output = result.output;
        return cancelled;
    }
    return read_install_preview(result, context.state.installed_lines());
}

std::string preview_lines(const InstallPreview& preview) {
    // Any non-planned outcome gives no lines, so previewed_confirmation returns the sentence
    // unchanged.
    if (preview.outcome != InstallPreview::Outcome::planned) {
        return {};
    }
    if (preview.installs.empty()) {
        return "pip: 所需的版本均已安装, 无需改动";
    }
    std::string added;
    std::string changed;
    for (const PlannedInstall& planned : preview.installs) {
        // Not installed goes under added; a different version shows "old → new", e.g. "numpy 1.26
        // → 2.0"; the same version is marked as a reinstall.
        if (planned.installed_version.empty()) {
            added += "\n    " + planned.name + " " + planned.version;
        } else if (planned.installed_version != planned.version) {
            changed +=
                "\n    " + planned.name + " " + planned.installed_version + " → " + planned.version;
        } else {
            changed += "\n    " + planned.name + " " + planned.version + " (重新安装)";
        }
    }
    std::string lines;
    if (!added.empty()) {
        lines += "pip 将安装:" + added;
    }
    if (!changed.empty()) {
        // The changed section follows the added one, separated by a line break only when both
        // exist.
        lines += (lines.empty() ? "" : "\n") + std::string("pip 将改变版本:") + changed;
    }
    return lines;
}

std::string previewed_confirmation(const std::string& sentence, const InstallPreview& preview) {
    const std::string lines = preview_lines(preview);
    return lines.empty() ? sentence : sentence + "\n\n" + lines;
}

std::string preview_failure_message(std::string_view what, const InstallPreview& preview) {
    return "分析 " + std::string(what) + " 失败, 不会开始. pip 的回答:\n" +
           pip_error_words(preview.pip_output);
}

std::optional<std::string> dependents_command(const std::vector<std::string>& names) {
    // The script is one quoted argument to python -c; the names follow as its command-line
    // arguments.
    std::string command = "python -c " + quote_for_sh(dependents_script);
    for (const std::string& name : names) {
        // Any invalid name refuses the whole command.
        if (!is_valid_package_name(name)) {
            return std::nullopt;
        }
        command += " " + quote_for_sh(name);
    }
    return command;
}

std::optional<std::vector<std::string>> installed_dependents(
    Context& context, const std::vector<std::string>& names) {
    const auto command = dependents_command(names);
    if (!command) {
        return std::nullopt;
    }
    // Runs through context.runner in py_dir rather than through OperationOutput.
    const core::CommandResult result = context.runner.run(*command, context.state.py_dir);
    // A failed run gives nullopt, distinct from an empty list, which means no installed
    // distribution needs the names.
    if (!result.succeeded()) {
        return std::nullopt;
    }
    std::vector<std::string> dependents;
    for (const std::string& line : vx::text::split(result.output, "\n")) {
        const std::string name = vx::text::remove_all(line, "\r");
        // Lines that are not valid names, such as the empty line when the script prints nothing,
        // are dropped.
        if (is_valid_package_name(name)) {
            dependents.push_back(name);
        }
    }
    return dependents;
}

std::string dependents_line(std::string_view heading, const std::vector<std::string>& dependents) {
    if (dependents.empty()) {
        return {};
    }
    std::string line(heading);
    // Heading "H" with ["a", "b"] gives "H a, b".
    for (std::size_t i = 0; i < dependents.size(); ++i) {
        line += (i == 0 ? " " : ", ") + dependents[i];
    }
    return line;
}

std::vector<std::string> requirement_names(std::string_view file_text) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const std::string& raw : vx::text::split(file_text, "\n")) {
        std::string_view line = raw;
        // Everything from "#" on is a comment; without one, find returns npos and substr keeps the
        // whole line.
        const std::size_t comment = line.find('#');
        line = line.substr(0, comment);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        // Lines starting with "-" are options such as "-r" or "--index-url" and name no package.
        if (line.empty() || line.front() == '-') {
            continue;
        }
        std::size_t end = 0;
        // The name ends at the first non-name character: "Django>=4.2" gives "Django".
        while (end < line.size() && is_name_character(line[end])) {
            ++end;
        }
        const std::string name(line.substr(0, end));
        // Duplicates are found by normalised name and the first spelling is kept: "Foo_Bar" then
        // "foo-bar" yields only "Foo_Bar".
        if (is_valid_package_name(name) && seen.insert(normalised_name(name)).second) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace vx::packages
