#pragma once
// What a person reads about an update: the status line of each state, the
// short text of a failure, and which raw failure texts may be shown at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-account/account_text.h"
#include "kiv-account/net_error.h"
#include "kiv-account/update_state.h"

namespace kiv::account {

inline constexpr std::size_t kReleaseNotesShownUnits = 1500;

// The first line, trimmed, at most 160 UTF-16 units (cut ones end in "…");
// empty becomes "Couldn't check for updates".
std::string short_failure_text(std::string_view text);

struct CheckFailure {
  std::string detail;                 // for the log
  std::optional<AccountText> body{};  // for the person who asked
};
CheckFailure classify_check_failure(const NetError& error, bool requested, std::string_view url);

// The raw text when it reads as a sentence for people; the fallback for
// addresses, status codes, error-code words and other transport talk.
std::string user_failure_text(std::string_view raw, std::string_view fallback);

AccountText status_message(const UpdateState& state, std::string_view product);
AccountText release_notes_message(std::string_view notes,
                                  std::size_t limit = kReleaseNotesShownUnits);
// "12.0 / 50.0 MB"
std::string download_amounts(std::uint64_t downloaded, std::uint64_t total);

// The title for a release that needs a newer system than this one.
AccountText cannot_run_update_title();

// NetError { code: "...", message: "..." }, for the log.
std::string debug_form(const NetError& error);

}  // namespace kiv::account
