/*
 * Holds the fixed table of agent applications and builds the deep links that open a prompt in
 * them. A caller picks a target by id or from its installed list, asks agent_prompt_fits whether
 * the prompt may travel in a link, then calls agent_link. The link builder checks no length
 * itself, so the fit check has to come first.
 */
#include "kiv-core/agent_targets.h"

#include "unicode_chars.h"

namespace kiv::core {
namespace {

// Limits the whole encoded link, not the prompt. The Cursor base and "?text=" take 47 bytes, which
// leaves 9,953 for the encoded prompt.
constexpr std::size_t kCursorLinkBytes = 10'000;

// The four deep-link bases open a new prompt in each application; they are
// the applications' own links as best known here, not checked against a
// running application.
constexpr AgentTarget kTargets[] = {
    {14000, "claude-code", "Claude Code", "claude", "claude://claude.ai/new", "q"},
    {14000, "codex", "Codex", "codex", "codex://new", "prompt"},
    {10000, "cursor", "Cursor", "cursor", "cursor://anysphere.cursor-deeplink/prompt", "text"},
    {8000, "t3code", "T3 Code", "t3code", "t3code://new", "prompt"},
    {std::nullopt, "antigravity", "Antigravity", "antigravity", std::nullopt, std::nullopt},
    {std::nullopt, "windsurf", "Windsurf", "windsurf", std::nullopt, std::nullopt},
    {std::nullopt, "vscode", "VS Code", "vscode", std::nullopt, std::nullopt},
    {std::nullopt, "zed", "Zed", "zed", std::nullopt, std::nullopt},
    {std::nullopt, "kiro", "Kiro", "kiro", std::nullopt, std::nullopt},
};

// Counts UTF-16 code units: a code point above U+FFFF takes a surrogate pair, so "a" followed by
// U+1F600 counts 3.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (char32_t c : detail::to_code_points(text)) units += c > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace

std::span<const AgentTarget> agent_targets() {
  return kTargets;
}

std::optional<AgentTarget> agent_target_by_id(std::string_view id) {
  for (const AgentTarget& target : kTargets)
    if (target.id == id) return target;
  return std::nullopt;
}

std::optional<AgentTarget> preferred_agent_target(std::span<const AgentTarget> installed,
                                                  std::string_view wanted_id) {
  for (const AgentTarget& target : installed)
    if (target.id == wanted_id) return target;
  // front() on an empty span is undefined, so this test must stay ahead of the fallback to the
  // first entry.
  if (installed.empty()) return std::nullopt;
  return installed.front();
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Works on bytes, so U+00E9 becomes "%C3%A9" and a space "%20", not "+".
    bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' ||
                byte == '_';
    if (keep) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::optional<std::string> agent_link(const AgentTarget& target, std::string_view prompt) {
  if (!target.link || !target.param) return std::nullopt;
  return std::string(*target.link) + "?" + percent_encode(*target.param) + "=" +
         percent_encode(prompt);
}

bool agent_prompt_fits(const AgentTarget& target, std::string_view prompt) {
  std::size_t units = utf16_length(prompt);
  // An empty prompt does not fit, nor does any prompt for a target without a limit or a link.
  if (units == 0 || !target.limit || !target.link || units > *target.limit) return false;
  // Encoding can triple a byte, so a prompt within the unit limit may still make too long a link.
  if (target.id == "cursor") return agent_link(target, prompt)->size() <= kCursorLinkBytes;
  return true;
}

}  // namespace kiv::core
