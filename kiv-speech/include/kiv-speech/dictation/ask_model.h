#pragma once
// One question to the clean-up model (system and user message, one answer),
// trying the clean-up candidates in turn under one overall time limit; and
// voice edit, which rewrites a selection by a spoken instruction through it.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

// The first non-empty answer, trimmed.
std::expected<std::string, SpeechError> ask_model(const SpeechBackends& backends,
                                                  const DictationPrefs& prefs,
                                                  std::string_view system_text,
                                                  std::string_view user_text,
                                                  const CancelToken& cancel);

std::expected<std::string, SpeechError> voice_edit(const SpeechBackends& backends,
                                                   const DictationPrefs& prefs,
                                                   std::string_view selection,
                                                   std::string_view instruction,
                                                   const CancelToken& cancel);

std::string voice_edit_user_message(std::string_view selection, std::string_view instruction);
// The text between <result> and the last </result>; lenient replies may lack
// the tags or end in a cut-off closing tag.
std::optional<std::string> unwrap_result_tags(std::string_view reply, bool lenient);
// The selection's leading and trailing white space around the trimmed new text.
std::string keep_selection_spacing(std::string_view selection, std::string_view new_text);

}  // namespace kiv::speech
