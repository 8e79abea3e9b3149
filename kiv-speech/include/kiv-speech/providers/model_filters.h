#pragma once
// Which ids of a provider's fetched model list may be offered for clean-up
// and which for transcription. Pure predicates over a model id.

#include <string_view>

namespace kiv::speech {

using ModelFilter = bool (*)(std::string_view model_id);

bool openai_chat_model(std::string_view id);
bool openai_transcription_model(std::string_view id);
bool anthropic_chat_model(std::string_view id);
bool gemini_chat_model(std::string_view id);
bool groq_chat_model(std::string_view id);
bool groq_transcription_model(std::string_view id);
bool mistral_chat_model(std::string_view id);
bool mistral_transcription_model(std::string_view id);
bool xai_chat_model(std::string_view id);
bool xai_transcription_model(std::string_view id);
bool together_chat_model(std::string_view id);
bool together_transcription_model(std::string_view id);

}  // namespace kiv::speech
