#pragma once
// The error of every speech operation, and the rule that decides which
// error texts are fit to show to users.

#include <string>
#include <string_view>
#include <utility>

namespace kiv::speech {

struct SpeechError {
  enum class Kind { cancelled, message };
  Kind kind = Kind::message;
  std::string text;  // empty for `cancelled`

  static SpeechError cancelled() { return {Kind::cancelled, {}}; }
  static SpeechError message(std::string text) { return {Kind::message, std::move(text)}; }
  bool is_cancelled() const { return kind == Kind::cancelled; }

  bool operator==(const SpeechError&) const = default;
};

// "Speech was cancelled" for a cancel, the message otherwise.
std::string display_text(const SpeechError& error);

// The text users see: short plain sentences pass (white space collapsed);
// anything that looks technical — several lines, addresses, HTTP status
// forms, network error codes, process failures, paths — becomes
// "Could not transcribe".
std::string speech_error_message(const SpeechError& error);

// The message "Cleanup endpoint returned nothing".
SpeechError cleanup_returned_nothing();

}  // namespace kiv::speech
