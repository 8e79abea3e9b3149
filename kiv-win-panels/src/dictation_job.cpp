/*
 * Turns a take's recording into text and delivers it by mode: as a voice note, as the input of a
 * voice edit, or inserted as dictation. The slow work runs on the calling thread, and what becomes
 * of it reaches the panel's state through `post`. Those callbacks carry the take number, by which
 * the state drops what belongs to an older take. The cancel token is looked at again after the
 * slow steps, because the take may have ended meanwhile.
 */
#include "kiv-win-panels/dictation_job.h"

namespace kiv::panels {
namespace {

// Maps the outcome of a voice edit to the state's callback for it; a report that is none of these
// three posts nothing.
void post_edit_report(const VoicePost& post, std::uint64_t take, VoiceEditReport report) {
  if (auto* refused = std::get_if<EditRefused>(&report)) {
    post([take, key = refused->key](VoicePanelState& state) { state.on_failed_key(take, key); });
  } else if (auto* failed = std::get_if<EditFailed>(&report)) {
    post([take, text = failed->text](VoicePanelState& state) mutable {
      state.on_failed(take, std::move(text));
    });
  } else if (auto* typed = std::get_if<EditTyped>(&report)) {
    const VoiceInsertResult result =
        typed->pasted ? VoiceInsertResult(Inserted{}) : VoiceInsertResult(CopiedOnly{});
    post([take, result](VoicePanelState& state) { state.on_edit_result(take, result); });
  }
}

}  // namespace

void run_dictation_thread(const VoicePost& post, const DictationJobIo& io,
                          const VoiceSamples& recording, const speech::CancelToken& cancel,
                          std::uint64_t take, VoiceMode mode) {
  const auto status = [&post, take](const DictationStatus& event) {
    post([take, event](VoicePanelState& state) { state.on_status(take, event); });
  };
  DictationResult result = io.dictate(*recording, status, cancel);
  // A cancelled token ends the job without a post, even if a result came back. A result of kind
  // `cancelled` under a live token is posted instead, so that the panel ends the take.
  if (speech::cancel_token_is_cancelled(cancel)) return;
  if (result.kind == DictationResult::Kind::cancelled) {
    post([take](VoicePanelState& state) { state.on_ended(take); });
    return;
  }
  if (result.kind == DictationResult::Kind::failed) {
    post([take, text = std::move(result.text)](VoicePanelState& state) mutable {
      state.on_failed(take, std::move(text));
    });
    return;
  }
  // Snippets are expanded before the modes part, so notes, edits and dictations get the same text.
  std::string text = io.expand_snippets ? io.expand_snippets(result.text) : result.text;
  if (mode == VoiceMode::VoiceNote) {
    post([take, text = std::move(text),
          facts = std::move(result.facts)](VoicePanelState& state) mutable {
      state.on_note_result(take, std::move(text), facts);
    });
    return;
  }
  if (mode == VoiceMode::VoiceEdit) {
    // A copy, because `io` is const and the editing hook has to carry this take.
    VoiceEditIo edit = io.edit;
    edit.on_editing = [&post, take] {
      post([take](VoicePanelState& state) { state.on_editing(take); });
    };
    post_edit_report(post, take, run_voice_edit(edit, text, cancel));
    return;
  }
  VoiceInsertResult inserted = io.insert_text(text);
  // The text may already be in the focused program by now; cancelling here holds back the report,
  // not the insertion.
  if (speech::cancel_token_is_cancelled(cancel)) return;
  post([take, text = std::move(text), cost = std::move(result.total_cost),
        inserted = std::move(inserted),
        facts = std::move(result.facts)](VoicePanelState& state) mutable {
    state.on_dictation_result(take, text, cost, std::move(inserted), facts);
  });
}

}  // namespace kiv::panels
