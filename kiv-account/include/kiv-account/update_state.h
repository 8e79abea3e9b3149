#pragma once
// The one state machine every update step moves: check, download, verify,
// ready, failed. Transitions are a pure table; the Updater applies them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kiv::account {

namespace state {
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Checking {
  bool operator==(const Checking&) const = default;
};
struct UpToDate {
  std::string version;
  std::uint64_t checked_at_ms = 0;
  bool operator==(const UpToDate&) const = default;
};
struct Available {
  std::string version;
  bool operator==(const Available&) const = default;
};
struct Downloading {
  std::string version;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  bool operator==(const Downloading&) const = default;
};
struct Verifying {
  std::string version;
  bool operator==(const Verifying&) const = default;
};
struct Ready {
  std::string version;
  bool operator==(const Ready&) const = default;
};
// The text is already shortened for showing.
struct Failed {
  std::string text;
  bool operator==(const Failed&) const = default;
};
}  // namespace state

using UpdateState = std::variant<state::Idle, state::Checking, state::UpToDate, state::Available,
                                 state::Downloading, state::Verifying, state::Ready, state::Failed>;

namespace event {
struct CheckStarted {};
struct UpdateFound {
  std::string version;
};
struct NoUpdate {
  std::string version;
  std::uint64_t checked_at_ms = 0;
};
struct CheckAbandoned {};
struct StagedFound {
  std::string version;
};
struct DownloadStarted {};
struct Progress {
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
};
struct VerifyStarted {};
struct DownloadReady {};
struct Failure {
  std::string text;
};
}  // namespace event

using UpdateEvent =
    std::variant<event::CheckStarted, event::UpdateFound, event::NoUpdate, event::CheckAbandoned,
                 event::StagedFound, event::DownloadStarted, event::Progress, event::VerifyStarted,
                 event::DownloadReady, event::Failure>;

// The new state, or none when the event does not apply in this state.
std::optional<UpdateState> update_transition(const UpdateState& current, const UpdateEvent& event);

}  // namespace kiv::account
