/*
 * Shapes a word list into the form a model takes: a comma-joined prompt, a list of phrases, or
 * neither. The prompt has priority, and a model that takes one gets no phrases even when the
 * prompt comes out empty.
 */
#include "transcribe_worker/vocabulary.h"

#include <algorithm>

#include "transcribe_worker/text.h"

namespace kiv::transcribe {
namespace {

// Prompt budget in characters for the architectures that take a prompt.
std::optional<std::size_t> prompt_budget(std::string_view arch) {
  if (arch == "whisper") return 500;
  if (arch == "qwen3_asr" || arch == "qwen3-asr") return 1000;
  return std::nullopt;
}

// Adds whole entries until one does not fit. With a budget of 500 and lengths 300, 150 and 80, the
// total goes to 300, then 452, and stops because 534 is too much. Later, shorter entries are not
// tried, and a first entry over budget means no prompt at all.
std::optional<std::string> build_prompt(const std::vector<std::string>& vocabulary,
                                        std::size_t budget) {
  if (vocabulary.empty()) return std::nullopt;
  std::size_t total = scalar_count(vocabulary.front());
  if (total > budget) return std::nullopt;
  std::string prompt = vocabulary.front();
  for (std::size_t i = 1; i < vocabulary.size(); ++i) {
    std::size_t cost = scalar_count(vocabulary[i]) + 2;  // ", " before it
    if (total + cost > budget) break;
    total += cost;
    prompt += ", ";
    prompt += vocabulary[i];
  }
  return prompt;
}

}  // namespace

EngineVocabulary build_engine_vocabulary(const std::vector<std::string>& vocabulary,
                                         std::string_view arch, bool accepts_prompt,
                                         bool accepts_phrases) {
  EngineVocabulary result;
  if (auto budget = prompt_budget(arch); budget && accepts_prompt) {
    result.prompt = build_prompt(vocabulary, *budget);
    return result;
  }
  if (accepts_phrases) {
    std::size_t n = std::min(vocabulary.size(), kMaxEnginePhrases);
    result.phrases.assign(vocabulary.begin(), vocabulary.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return result;
}

}  // namespace kiv::transcribe
