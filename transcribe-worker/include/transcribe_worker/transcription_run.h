#pragma once
// One request's audio through the engine: cut into pieces the model takes,
// near-silent pieces skipped, too-long pieces halved, texts cleaned and joined.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "transcribe_worker/engine_binding.h"
#include "transcribe_worker/vocabulary.h"

namespace kiv::transcribe {

inline constexpr std::uint32_t kSampleRate = 16000;
inline constexpr std::size_t kLargestPiece = 480000;  // 30 s
inline constexpr std::size_t kLevelWindow = 480;      // 30 ms
inline constexpr float kSilenceThresholdDb = -50.0f;
inline constexpr std::size_t kSmallestHalvedPiece = 4001;
inline constexpr std::size_t kMaxEngineRunSamples = 2147483647;

struct RunText {
  std::string text;
  bool truncated = false;
};

struct TranscribeError {
  enum class Kind { Aborted, TooLong, Failed };
  Kind kind = Kind::Failed;
  std::string message;  // empty for Aborted

  // "Aborted", or the kind followed by the quoted, escaped message in parentheses.
  std::string diagnostic() const;
};

template <class T>
using RunResult = std::expected<T, TranscribeError>;

RunResult<RunText> run_engine_once(const LoadedModel& model, std::span<const float> samples,
                                   const std::optional<std::string>& language,
                                   const EngineVocabulary& vocabulary, const AbortFlags& flags);

RunResult<std::string> transcribe_chunked(const LoadedModel& model, std::span<const float> samples,
                                          const std::optional<std::string>& language,
                                          const EngineVocabulary& vocabulary,
                                          const AbortFlags& flags);

// Largest piece the model is fed when it cannot take any length at once.
std::size_t largest_piece(std::int64_t input_limit);

// Loudest 30 ms window's standard deviation in dB (floor 1e-6).
double piece_level_db(std::span<const float> piece);

}  // namespace kiv::transcribe
