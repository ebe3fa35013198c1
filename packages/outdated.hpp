#pragma once
// Which installed packages have newer releases, asked of pip in the
// background after each load of the list ("python -m pip list --outdated
// --format=json"). The check never holds the operation lock: an operation
// that starts while it runs makes its answer stale, and a stale answer is
// dropped, so it never changes the list under an operation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompter.hpp"
#include "packages/context.hpp"

namespace vx::packages {

inline constexpr std::string_view outdated_command = "python -m pip list --outdated --format=json";

// Shown quietly (the list's tooltip) when the check could not reach the index.
inline constexpr std::string_view outdated_unknown_note = "无法检查可更新的包 (无法连接 Pip 源)";

// "可更新到 2.0": the mark on an outdated package's row.
std::string outdated_mark_text(std::string_view latest_version);

// pip's answer read as JSON data; nullopt when it is not the list pip writes
// or when pip could not reach the index for some package (then the list
// would be incomplete and says nothing reliable).
std::optional<std::vector<OutdatedPackage>> read_outdated_report(const core::CommandResult& result);

// Runs the check and hands the answer to the list, which shows it only if
// no operation has started since `ticket` (AppState::list_changes()).
void check_outdated(Context& context, std::uint64_t ticket);

inline constexpr std::string_view nothing_to_update_message = "没有可更新的包 (未发现更新的版本)";

// "更新全部": after a confirmation that lists the packages and what pip would
// do, upgrades every one of them to its newest version in one pip command,
// then reloads. Runs on the GUI thread while the window keeps painting.
void update_all(Context& context, core::Prompter& prompter,
                const std::vector<OutdatedPackage>& outdated);

}  // namespace vx::packages
