/*
 * Rewrites the selected text by a spoken or typed instruction and types the result back, with all
 * outside work done through the callbacks in io. Each step runs only if the one before succeeded,
 * and the report tells which outcome ended the run.
 */
#include "kiv-win-panels/voice_edit.h"

#include <algorithm>

#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::panels {

std::optional<std::string> voice_edit_refusal(const std::optional<std::string>& selection) {
  if (!selection || unicode::trim(*selection, unicode::is_white_space).empty())
    return "voice.editNoSelection";
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is two bytes but counts
  // once. Exactly kVoiceEditLimit is still accepted.
  const auto characters = std::ranges::count_if(
      *selection, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; });
  if (static_cast<std::size_t>(characters) > kVoiceEditLimit) return "voice.editTooLong";
  return std::nullopt;
}

VoiceEditReport run_voice_edit(const VoiceEditIo& io, const std::string& instruction,
                               const speech::CancelToken& cancel) {
  auto selection = io.read_selection();
  if (!selection) return EditFailed{selection.error().message};
  // This also rejects a missing selection, so the double dereferences below have a value.
  if (auto refusal = voice_edit_refusal(*selection)) return EditRefused{*refusal};
  if (io.on_editing) io.on_editing();
  // The model sees the selection untrimmed: its white space is part of it.
  auto edited = io.edit_text(**selection, instruction, cancel);
  // Cancellation is tested before the error, so a call that failed because it was cancelled is not
  // reported as a failure.
  if (speech::cancel_token_is_cancelled(cancel)) return EditCancelled{};
  if (!edited) return EditFailed{edited.error().message};
  if (*edited == **selection) return EditRefused{"voice.editNoChange"};
  auto typed = io.type_text(*edited);
  if (speech::cancel_token_is_cancelled(cancel)) return EditCancelled{};
  if (!typed) return EditFailed{typed.error().message};
  return EditTyped{*typed};
}

}  // namespace kiv::panels
