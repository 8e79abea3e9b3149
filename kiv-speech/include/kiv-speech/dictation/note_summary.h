#pragma once
// A note's most important points, one short line each, by the clean-up model:
// in one request when the note fits, else condensed piece by piece (at most
// three passes) and then summarized from the points.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

inline constexpr std::size_t kSummaryPieceBytes = 6'000;
inline constexpr int kSummaryPasses = 3;
inline constexpr std::size_t kPointsPerPiece = 4;
inline constexpr std::size_t kSummaryPoints = 7;

std::expected<std::string, SpeechError> summarize_note(const SpeechBackends& backends,
                                                       const DictationPrefs& prefs,
                                                       std::string_view note_text,
                                                       const CancelToken& cancel);

// Pieces of at most `limit` bytes, cut at a paragraph break, a sentence end
// or a space where one lies in the second half, always on a character boundary.
std::vector<std::string> split_for_summary(std::string_view text, std::size_t limit);

// The answer's usable point lines without list markers, at most `most`.
std::string summary_points(std::string_view answer, std::size_t most);

std::string summary_user_message(std::string_view text);

}  // namespace kiv::speech
