#pragma once
// The agent guide: SKILL.md in the vault, and the agent skill file in the
// home folder (.agents/skills/kiv/SKILL.md).

#include <filesystem>
#include <string>

#include "base/result.h"

namespace kiv::core {

// Guides written by earlier product versions carry this text; ours do not.
inline constexpr std::string_view kOutdatedSkillMarker = "Contents/Helpers/drov";
// Earlier Linux builds wrote a guide that sent agents to an app bundle's
// helper; it is replaced like one with the marker above.
inline constexpr std::string_view kBundleSkillMarker = "Kiv.app/Contents/Helpers/kiv";

// The text carries one of the markers of an outdated guide.
bool is_outdated_guide(std::string_view text);

struct AgentSkillStatus {
  std::filesystem::path path;
  bool installed = false;  // the file could be read as UTF-8
  bool outdated = false;   // ... and differs from agent_skill_document()

  bool operator==(const AgentSkillStatus&) const = default;
};

// The folder of the running executable joined with "kiv"; "kiv" alone when
// the executable's path is unknown.
std::string cli_command();

// The 99-line guide with every "{KIV_CLI}" replaced by `cli`.
std::string skill_text(std::string_view cli);
std::string skill_text();

// The 232-byte front matter followed by skill_text().
std::string agent_skill_document();

// Writes SKILL.md in the vault atomically when it is missing, unreadable,
// not UTF-8 or is an outdated guide; a guide someone edited is
// left alone. Failures are ignored.
void write_vault_skill(const std::filesystem::path& vault);

std::filesystem::path agent_skill_path();
AgentSkillStatus agent_skill_status();
Result<AgentSkillStatus> install_agent_skill();
// Rewrites the agent skill file only when it exists and is an outdated guide.
void refresh_agent_skill();

}  // namespace kiv::core
