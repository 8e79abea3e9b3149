#pragma once
// Which coding-agent applications are installed: those whose URL scheme has
// a desktop handler. Detection runs `xdg-mime` once per known agent (about
// half a second for all of them), so windows read a cache that refreshes
// itself off their thread.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kiv-core/agent_targets.h"

namespace kiv::shell {

// The known agents whose scheme has a handler, in catalogue order. Blocks.
std::vector<core::AgentTarget> detect_agent_targets();

class AgentTargetCache {
 public:
  using Detect = std::function<std::vector<core::AgentTarget>()>;
  static constexpr std::chrono::seconds kMaxAge{30};

  // `on_refreshed` runs on the worker after each detection, to ask the
  // windows for a new frame; it must not call back into the cache.
  explicit AgentTargetCache(std::function<void()> on_refreshed = {},
                            Detect detect = detect_agent_targets,
                            std::chrono::steady_clock::duration max_age = kMaxAge);
  ~AgentTargetCache();  // waits for a detection under way
  AgentTargetCache(const AgentTargetCache&) = delete;
  AgentTargetCache& operator=(const AgentTargetCache&) = delete;

  // The last list detected (empty until the first detection ends). Never
  // blocks on detection: when none ran yet or the last one is older than the
  // maximum age, one starts on a worker thread.
  std::vector<core::AgentTarget> targets();

 private:
  void refresh();

  std::function<void()> m_on_refreshed;
  Detect m_detect;
  std::chrono::steady_clock::duration m_max_age;
  std::mutex m_mutex;
  std::optional<std::chrono::steady_clock::time_point> m_started;
  std::vector<core::AgentTarget> m_targets;
  bool m_refreshing = false;
  std::thread m_worker;
};

}  // namespace kiv::shell
