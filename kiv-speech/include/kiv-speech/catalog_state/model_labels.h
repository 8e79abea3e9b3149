#pragma once
// The short texts shown under a model wherever one can be picked ("$0.36/h ·
// 25.3×", "542 MB · en"), the lines that say where a price or speed comes
// from and how fresh it is, and the voice panel's download request. Wording
// comes from the caller's translator; numbers follow the interface language.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-i18n/translate.h"
#include "kiv-speech/local/local_model.h"
#include "kiv-speech/providers/catalog_records.h"

namespace kiv::speech {

inline constexpr std::string_view kDetailSeparator = " \u00B7 ";

std::string model_meta_text(const ModelOption& option, std::string_view language,
                            const i18n::TranslateFn& translate);

// Dollars with two significant digits below $1, cents above, and as many
// decimals as the rounded figure needs.
std::string format_price(std::string_view language, double amount);

// Zero to two lines, the price line first.
std::vector<std::string> model_detail_lines(const ModelOption& option, std::int64_t now_ms,
                                            std::string_view language,
                                            const i18n::TranslateFn& translate);

std::string source_line(std::string_view fetched_at, std::string_view source, std::int64_t now_ms,
                        std::string_view language, const i18n::TranslateFn& translate);

// "just now", "3 hours ago", …; empty when the text is no timestamp.
std::string relative_when(std::string_view timestamp, std::int64_t now_ms,
                          std::string_view language, const i18n::TranslateFn& translate);

// The voice panel's request to download the selected local model, with its
// name and size (both empty when there is none).
std::string model_needed_text(const SpeechModelChoices& speech_models, std::string_view language,
                              const i18n::TranslateFn& translate);

}  // namespace kiv::speech
