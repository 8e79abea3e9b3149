#pragma once
// Up to three tags proposed for a note by a language model on this machine
// (a local chat server chosen as the clean-up provider), read defensively
// from whatever the model answers.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/providers/usage.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

inline constexpr std::size_t kTagNoteCharacters = 2'000;
inline constexpr std::size_t kTagKnownTags = 40;
inline constexpr std::size_t kTagMinimumNoteCharacters = 40;
inline constexpr std::size_t kTagMaxCharacters = 30;

bool worth_suggesting_tags(std::string_view note_body);

std::expected<std::vector<std::string>, SpeechError> suggest_tags(
    const SpeechBackends& backends, const DictationPrefs& prefs, std::string_view note_body,
    const std::vector<std::string>& known_tags, const std::vector<std::string>& note_tags);

ChatPrompt tag_request(std::string_view note_body, const std::vector<std::string>& known_tags);
std::vector<std::string> parse_tag_reply(std::string_view reply,
                                         const std::vector<std::string>& known_tags,
                                         const std::vector<std::string>& note_tags);
std::vector<std::string> tag_pieces(std::string_view reply);

}  // namespace kiv::speech
