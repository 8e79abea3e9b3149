/*
 * Defines which update states may follow one another. update_transition changes nothing itself: it
 * returns the next state, or nullopt when the event does not fit the current one. A full update
 * passes through Checking, Available, Downloading, Verifying and Ready.
 */
#include "kiv-account/update_state.h"

namespace kiv::account {
namespace {

// Merges the lambdas into one callable, so std::visit fails to compile if an event type has no
// handler.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

template <class... S>
bool in(const UpdateState& current) {
  return (std::holds_alternative<S>(current) || ...);
}

// The version every state after Available carries forward.
std::string carried_version(const UpdateState& current) {
  if (auto* available = std::get_if<state::Available>(&current)) return available->version;
  if (auto* downloading = std::get_if<state::Downloading>(&current)) return downloading->version;
  if (auto* verifying = std::get_if<state::Verifying>(&current)) return verifying->version;
  // Not reached from update_transition, which first tests for one of the three states above.
  return {};
}

}  // namespace

std::optional<UpdateState> update_transition(const UpdateState& current, const UpdateEvent& event) {
  using namespace state;
  using Next = std::optional<UpdateState>;
  return std::visit(
      Overload{
          [&](const event::CheckStarted&) -> Next {
            // No check starts while another runs or a package is being downloaded or verified.
            // From Ready it may, and StagedFound then leads back to Ready.
            if (in<Idle, UpToDate, Available, Ready, Failed>(current)) return Checking{};
            return std::nullopt;
          },
          [&](const event::UpdateFound& found) -> Next {
            if (in<Checking>(current)) return Available{found.version};
            return std::nullopt;
          },
          [&](const event::NoUpdate& none) -> Next {
            if (in<Checking>(current)) return UpToDate{none.version, none.checked_at_ms};
            return std::nullopt;
          },
          [&](const event::CheckAbandoned&) -> Next {
            if (in<Checking>(current)) return Idle{};
            return std::nullopt;
          },
          [&](const event::StagedFound& staged) -> Next {
            if (in<Checking>(current)) return Ready{staged.version};
            return std::nullopt;
          },
          [&](const event::DownloadStarted&) -> Next {
            // Both counts stay 0 until the first Progress event; status_message shows a zero total
            // as 0 percent.
            if (in<Available>(current)) return Downloading{carried_version(current), 0, 0};
            return std::nullopt;
          },
          [&](const event::Progress& progress) -> Next {
            if (in<Downloading>(current))
              return Downloading{carried_version(current), progress.downloaded, progress.total};
            return std::nullopt;
          },
          [&](const event::VerifyStarted&) -> Next {
            if (in<Downloading>(current)) return Verifying{carried_version(current)};
            return std::nullopt;
          },
          [&](const event::DownloadReady&) -> Next {
            if (in<Verifying>(current)) return Ready{carried_version(current)};
            return std::nullopt;
          },
          [&](const event::Failure& failure) -> Next {
            // Refused in Failed as well, so the first failure's text stays until a new check
            // starts.
            if (in<Checking, Downloading, Verifying, Ready>(current)) return Failed{failure.text};
            return std::nullopt;
          },
      },
      event);
}

}  // namespace kiv::account
