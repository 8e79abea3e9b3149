#pragma once
// How a run's vocabulary reaches the engine: as a prompt for the model
// families that prime on text, else as a phrase list, else not at all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::transcribe {

inline constexpr std::size_t kMaxEnginePhrases = 64;

struct EngineVocabulary {
  std::vector<std::string> phrases;  // at most 64; empty when a prompt is used
  std::optional<std::string> prompt;
};

EngineVocabulary build_engine_vocabulary(const std::vector<std::string>& vocabulary,
                                         std::string_view arch, bool accepts_prompt,
                                         bool accepts_phrases);

}  // namespace kiv::transcribe
