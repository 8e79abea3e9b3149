#pragma once
// The clean-up companion program "drov-cleanup" in the companion folder: one
// JSON request on its standard input ({"instructions", "prompt"}), one JSON
// answer on its standard output ({"text"} or {"error"}); and its "--check"
// self-test ({"available", "reason"}).

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-speech/cancel.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

inline constexpr std::string_view kCleanupCompanionName = "drov-cleanup";
inline constexpr auto kCompanionCheckLimit = std::chrono::seconds(8);
inline constexpr std::size_t kCompanionErrorChars = 180;

struct HelperCheck {
  bool available = false;
  std::string reason{};
  bool operator==(const HelperCheck&) const = default;
};

// The reply text, uncleaned.
std::expected<std::string, SpeechError> run_cleanup_companion(
    const std::filesystem::path& companion_folder, std::string_view system_prompt,
    std::string_view user_message, const std::optional<CancelToken>& cancel);

HelperCheck check_cleanup_companion(const std::filesystem::path& companion_folder,
                                    std::chrono::milliseconds time_limit = kCompanionCheckLimit);

HelperCheck parse_helper_check(std::string_view output);

}  // namespace kiv::speech
