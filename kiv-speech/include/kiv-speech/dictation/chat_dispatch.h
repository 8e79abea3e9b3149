#pragma once
// One chat request to one clean-up candidate, by the provider's route: its
// own chat API, the AI gateway, or the clean-up companion program. Falling
// back to the next candidate is the caller's business.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/providers/usage.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

// The text that names a failed provider call on standard error and in the
// last error of a fall-back: the message with the candidate's credential
// values and anything key-shaped redacted, and the query of every address
// hidden (keys travel there for some providers).
std::string provider_error_text(std::string_view message, const SpeechCandidate& candidate);

// The parts of the speech service a chat request needs; copies are cheap and
// may outlive the call (clean-up attempts run on detached threads).
struct ChatContext {
  std::shared_ptr<const HttpTransport> transport{};
  std::optional<std::filesystem::path> companion_folder{};
  GatewayModelList gateway_models{};
  std::chrono::nanoseconds gateway_timeout = std::chrono::seconds(45);
};
ChatContext chat_context(const SpeechBackends& backends);

std::expected<ChatReply, SpeechError> chat_with_candidate(const ChatContext& context,
                                                          const SpeechCandidate& candidate,
                                                          const ChatPrompt& prompt,
                                                          const CancelToken& cancel);

}  // namespace kiv::speech
