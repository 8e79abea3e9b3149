/*
 * Fills the guide template with the CLI command and keeps two copies on disk: a plain one in the
 * vault, and one with front matter under the home folder. Existing copies are read back through
 * read_utf8, and the markers sought by is_outdated_guide decide whether write_vault_skill and
 * refresh_agent_skill may replace them. install_agent_skill overwrites whatever is there.
 */
#include "kiv-core/skill.h"

#include <unistd.h>

#include <optional>

#include "base/running_executable.h"
#include "base/utf8.h"
#include "file_io.h"
#include "files/atomic_write.h"
#include "kiv-core/paths.h"
#include "skill_text_template.h"

namespace kiv::core {
namespace {

constexpr std::string_view kAgentFrontMatter =
    "---\n"
    "name: kiv\n"
    "description: >\n"
    "  Local capture inbox. One markdown file per kiv. Use when reading,\n"
    "  searching, filing, tagging, or adding kivs; using the Kiv CLI;\n"
    "  or when the user mentions Kiv, their inbox, or captured notes.\n"
    "---\n"
    "\n";

// A failed read and ill-formed UTF-8 both give nullopt. write_vault_skill then writes a new guide,
// while refresh_agent_skill does nothing, so it does not install a guide where none was.
std::optional<std::string> read_utf8(const std::filesystem::path& path) {
  auto bytes = detail::read_whole_file(path);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

bool is_outdated_guide(std::string_view text) {
  return text.find(kOutdatedSkillMarker) != std::string_view::npos ||
         text.find(kBundleSkillMarker) != std::string_view::npos;
}

std::string cli_command() {
  const auto exe = running_executable();
  if (!exe || !exe->has_parent_path()) return "kiv";
  return decode_utf8_lossy((exe->parent_path() / "kiv").string());
}

std::string skill_text(std::string_view cli) {
  static constexpr std::string_view kPlaceholder = "{KIV_CLI}";
  std::string text;
  std::string_view rest = detail::kSkillTextTemplate;
  // The search goes on in rest and not in text, so a command that itself contains the placeholder
  // is not expanded again.
  for (size_t at; (at = rest.find(kPlaceholder)) != std::string_view::npos;) {
    text.append(rest.substr(0, at));
    text.append(cli);
    rest.remove_prefix(at + kPlaceholder.size());
  }
  text.append(rest);
  return text;
}

std::string skill_text() {
  return skill_text(cli_command());
}

std::string agent_skill_document() {
  return std::string(kAgentFrontMatter) + skill_text();
}

void write_vault_skill(const std::filesystem::path& vault) {
  std::filesystem::path path = vault / "SKILL.md";
  auto current = read_utf8(path);
  if (current && !is_outdated_guide(*current)) return;
  (void)files::write_file_atomic(path, skill_text());
}

std::filesystem::path agent_skill_path() {
  return home_dir() / ".agents" / "skills" / "kiv" / "SKILL.md";
}

AgentSkillStatus agent_skill_status() {
  AgentSkillStatus status{agent_skill_path()};
  auto current = read_utf8(status.path);
  status.installed = current.has_value();
  // Stricter than the marker test: a guide that differs only in the command path counts as
  // outdated here, yet refresh_agent_skill leaves it alone.
  status.outdated = current && *current != agent_skill_document();
  return status;
}

Result<AgentSkillStatus> install_agent_skill() {
  std::filesystem::path path = agent_skill_path();
  KIV_TRY(detail::create_folders(path.parent_path()));
  KIV_TRY(detail::write_whole_file(path, agent_skill_document()));
  return AgentSkillStatus{path, true, false};
}

void refresh_agent_skill() {
  std::filesystem::path path = agent_skill_path();
  auto current = read_utf8(path);
  if (!current || !is_outdated_guide(*current)) return;
  (void)detail::write_whole_file(path, agent_skill_document());
}

}  // namespace kiv::core
