#pragma once
// Coding-agent applications that selected notes can be sent to as a prompt.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kiv::core {

struct AgentTarget {
  std::optional<std::size_t> limit;  // longest prompt in UTF-16 units; none without a link
  std::string_view id;               // the "sendTarget" setting
  std::string_view name;
  std::string_view scheme;                // whose handler shows the application is installed
  std::optional<std::string_view> link;   // deep-link base that opens a new prompt
  std::optional<std::string_view> param;  // query parameter carrying the prompt

  bool operator==(const AgentTarget&) const = default;
};

// The catalogue, in detection order.
std::span<const AgentTarget> agent_targets();

std::optional<AgentTarget> agent_target_by_id(std::string_view id);

// The installed entry with the wanted id, else the first installed one.
std::optional<AgentTarget> preferred_agent_target(std::span<const AgentTarget> installed,
                                                  std::string_view wanted_id);

// Keeps ASCII letters, digits and "*-._"; every other byte becomes %XX.
std::string percent_encode(std::string_view text);

// link + "?" + param + "=" + the encoded prompt; none without a link.
std::optional<std::string> agent_link(const AgentTarget& target, std::string_view prompt);

// A non-empty prompt within the target's limit (and, for Cursor, a link of
// at most 10,000 bytes).
bool agent_prompt_fits(const AgentTarget& target, std::string_view prompt);

}  // namespace kiv::core
