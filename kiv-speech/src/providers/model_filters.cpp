/*
 * Decides from a model id alone whether an entry in a provider's list suits chat or transcription.
 * The tests are plain prefix and substring matches, case-sensitive except for the Together pair,
 * which lower-cases the id first. The catalogue passes these functions as the filters of its model
 * lists.
 */
#include "kiv-speech/providers/model_filters.h"

#include <initializer_list>
#include <string>

#include "../unicode_text.h"

namespace kiv::speech {
namespace {

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (contains(text, word)) return true;
  return false;
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// The family prefix is cut off before the excluded words are searched for: "o3-mini" leaves
// "-mini" and passes, while "gpt-4o-mini-tts" leaves "4o-mini-tts" and is refused.
bool openai_chat_model(std::string_view id) {
  std::string_view rest;
  if (id.starts_with("gpt-"))
    rest = id.substr(4);
  else if (id.starts_with("chatgpt-"))
    rest = id.substr(8);
  else if (id.size() >= 2 && id[0] == 'o' && is_ascii_digit(id[1]))
    rest = id.substr(2);
  else
    return false;
  return !contains_any(rest, {"audio", "realtime", "transcribe", "tts", "image", "search"});
}

bool openai_transcription_model(std::string_view id) {
  return contains(id, "transcribe") || contains(id, "whisper");
}

bool anthropic_chat_model(std::string_view id) {
  return id.starts_with("claude-");
}

bool gemini_chat_model(std::string_view id) {
  return contains(id, "gemini");
}

// No prefix is required, so an id with none of these words in it, even an empty one, counts as a
// chat model.
bool groq_chat_model(std::string_view id) {
  return !contains_any(id, {"whisper", "tts", "guard", "orpheus"});
}

bool groq_transcription_model(std::string_view id) {
  return contains(id, "whisper");
}

bool mistral_chat_model(std::string_view id) {
  return !contains_any(id, {"voxtral", "embed", "ocr", "moderation"});
}

bool mistral_transcription_model(std::string_view id) {
  return contains(id, "voxtral");
}

// "grok-voice-transcribe-2.0" is refused here because of "voice" and accepted by
// xai_transcription_model.
bool xai_chat_model(std::string_view id) {
  if (!id.starts_with("grok-")) return false;
  return !contains_any(id.substr(5), {"image", "imagine", "video", "voice"});
}

bool xai_transcription_model(std::string_view id) {
  return contains(id, "voice-transcribe");
}

bool together_chat_model(std::string_view id) {
  std::string lower = unicode::to_lower(id);
  return !contains_any(lower, {"whisper", "embed", "bge", "rerank", "flux", "stable", "tts",
                               "sonic", "guard", "vision"});
}

bool together_transcription_model(std::string_view id) {
  return contains(unicode::to_lower(id), "whisper");
}

}  // namespace kiv::speech
