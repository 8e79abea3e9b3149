#pragma once
// The worker-thread side of the dictation job: one finished take to its
// result (text typed into the focused program, a voice note, or an edit
// of the selection). The speech work and the desktop come in as functions;
// everything the job produces leaves through posts bound to its take.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kiv-speech/cancel.h"
#include "kiv-win-panels/voice_edit.h"
#include "kiv-win-panels/voice_take_threads.h"

namespace kiv::panels {

// What the speech work made of the recording.
struct DictationResult {
  enum class Kind : std::uint8_t { cancelled, failed, done };
  Kind kind = Kind::done;
  std::string text;                       // the final text, or the user's error text
  std::optional<std::string> total_cost;  // none when free
  VoiceNoteFacts facts{};
};

struct DictationJobIo {
  std::function<DictationResult(const std::string& recording,
                                const std::function<void(const DictationStatus&)>& status,
                                const speech::CancelToken& cancel)>
      dictate;
  std::function<std::string(const std::string& text)> expand_snippets;
  std::function<VoiceInsertResult(const std::string& text)> insert_text;
  // For a voice edit; its `on_editing` is set by the job.
  VoiceEditIo edit;
};

void run_dictation_thread(const VoicePost& post, const DictationJobIo& io,
                          const VoiceSamples& recording, const speech::CancelToken& cancel,
                          std::uint64_t take, VoiceMode mode);

}  // namespace kiv::panels
