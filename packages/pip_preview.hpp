#pragma once
// What pip would change before it changes anything: "pip install --dry-run
// --report -" for installs, updates and requirements files, and the installed
// packages that require the ones about to be uninstalled. Both are read from
// pip's and the interpreter's own machine-readable answers; the report is
// parsed as JSON data, never run as script.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell_runner.hpp"
#include "packages/context.hpp"

namespace vx::packages {

// One package of the dry run's "install" list, with the version it replaces
// (empty when the package is not installed yet).
struct PlannedInstall {
    std::string name;
    std::string version;
    std::string installed_version;
    bool operator==(const PlannedInstall&) const = default;
};

struct InstallPreview {
    enum class Outcome {
        planned,      // pip answered with a report: installs lists what it would do
        failed,       // pip refused (no such version, a conflict, no network)
        unsupported,  // this pip has no --dry-run/--report: ask as before
        cancelled,    // the user ended the dry run
    };
    Outcome outcome = Outcome::unsupported;
    std::vector<PlannedInstall> installs;
    std::string pip_output;  // everything pip printed
};

// "python -m pip install --dry-run --quiet --report - [--upgrade] 'NAME==VERSION' ...".
// Nothing when a name or version is not valid or there is no requirement.
std::optional<std::string> install_preview_command(
    const std::vector<std::pair<std::string, std::string>>& pins, bool upgrade);

// "python -m pip install --dry-run --quiet --report - -r 'PATH'".
std::optional<std::string> import_preview_command(std::string_view path);

// The dry run of installing a wheel or source archive on disk.
std::optional<std::string> file_preview_command(std::string_view path);

// Reads a dry run's result against the installed list (lines "NAME VERSION").
InstallPreview read_install_preview(const core::CommandResult& result,
                                    const std::vector<std::string>& installed_lines);

// Runs the dry run in py_dir and reads it against the current installed list.
// A dry run may download what it resolves (from an index without metadata
// files), so its output shows live under "分析 WHAT" and the user may cancel.
InstallPreview preview_install(Context& context, const std::string& command, std::string_view what);

// The lines shown below a confirmation's sentence: what pip would install and
// which installed versions would change ("a 1.0 → 2.0"). Empty unless planned.
std::string preview_lines(const InstallPreview& preview);

// The confirmation: the sentence unchanged, then the preview lines.
std::string previewed_confirmation(const std::string& sentence, const InstallPreview& preview);

// The box of a failed dry run: what was refused and pip's own error lines.
std::string preview_failure_message(std::string_view what, const InstallPreview& preview);

// The JSON text in a command's output, from the first line that opens it
// ("{" or "[") to the last line that closes it; pip's warnings around it are
// left out. Empty when there is none.
std::string json_in_output(std::string_view output, char opener);

// PEP 503 normalised name: lower case, runs of "-", "_" and "." as one "-".
std::string normalised_name(std::string_view name);

// The installed packages, other than the named ones, that require one of the
// named ones (markers evaluated, extras not counted), read by one short
// "python -c" run through importlib.metadata. nullopt when the run failed.
std::optional<std::vector<std::string>> installed_dependents(Context& context,
                                                             const std::vector<std::string>& names);

// The command of installed_dependents; nothing when a name is not valid.
std::optional<std::string> dependents_command(const std::vector<std::string>& names);

// " 以下已安装包依赖它: a, b" style line, or empty when there are none.
std::string dependents_line(std::string_view heading, const std::vector<std::string>& dependents);

// The package names of a requirements file, as pip reads them: comments,
// blank lines and option lines skipped, the name before any version,
// extras or marker; only valid names, each once, in order.
std::vector<std::string> requirement_names(std::string_view file_text);

}  // namespace vx::packages
