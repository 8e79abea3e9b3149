#pragma once
// Voice edit: the spoken instruction rewrites the text selected in another
// program, and the new text is typed over the selection. This is the
// worker-thread branch of the dictation job; what it reads, asks and types
// comes in as functions, and its end is one report for the panel.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "kiv-speech/cancel.h"

namespace kiv::panels {

// The most characters (code points, surrounding white space included) a
// selection may hold.
inline constexpr std::size_t kVoiceEditLimit = 2000;

struct VoiceEditIo {
  // The selected text; none when nothing is selected.
  std::function<Result<std::optional<std::string>>()> read_selection;
  // The model's rewrite of `selection` by `instruction`.
  std::function<Result<std::string>(const std::string& selection, const std::string& instruction,
                                    const speech::CancelToken& cancel)>
      edit_text;
  // Types the text into the focused program: true when pasted, false when
  // only copied.
  std::function<Result<bool>(const std::string& text)> type_text;
  // Tells the panel the model is at work.
  std::function<void()> on_editing;
};

struct EditRefused {
  std::string key;  // "voice.editNoSelection", "voice.editTooLong", "voice.editNoChange"
};
struct EditFailed {
  std::string text;
};
struct EditTyped {
  bool pasted = false;
};
struct EditCancelled {};
using VoiceEditReport = std::variant<EditRefused, EditFailed, EditTyped, EditCancelled>;

// The refusal key for a selection that cannot be edited, none otherwise.
std::optional<std::string> voice_edit_refusal(const std::optional<std::string>& selection);

VoiceEditReport run_voice_edit(const VoiceEditIo& io, const std::string& instruction,
                               const speech::CancelToken& cancel);

}  // namespace kiv::panels
