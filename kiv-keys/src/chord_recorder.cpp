#include "kiv-keys/chord_recorder.h"

#include <algorithm>
#include <array>

#include "kiv-i18n/translate.h"

namespace kiv::keys {
namespace {

bool is_modifier_key_name(std::string_view key) {
  return parse_binding_modifier(normalize_key_name(key)).has_value();
}

void schedule_commit(ChordRecorder& recorder, Instant now) {
  recorder.pending = recorder.recorded;
  recorder.commit_at = now + kRecorderCommitDelay;
}

void recorder_push(ChordRecorder& recorder, std::string chord, Instant now) {
  recorder.cleared = false;
  recorder.recorded.push_back(std::move(chord));
  if (recorder.recorded.size() > kMaxRecordedChords) recorder.recorded.resize(kMaxRecordedChords);
  schedule_commit(recorder, now);
}

bool any_modifier(const BindingKeyEvent& event) {
  return event.shift || event.mod || event.alt || event.control;
}

// Held words in the fixed order of a recorded combination.
std::string combination(const std::vector<std::string>& held) {
  static constexpr std::array<std::string_view, 4> kOrder = {"Control", "Option", "Shift",
                                                             "Command"};
  std::string text;
  for (std::string_view word : kOrder) {
    if (std::find(held.begin(), held.end(), word) == held.end()) continue;
    if (!text.empty()) text += '+';
    text += word;
  }
  return text;
}

bool valid_chord(const std::string& chord) {
  return parse_modifier_name(chord).has_value() || has_modifier_prefix(chord);
}

}  // namespace

void recorder_start(ChordRecorder& recorder) {
  recorder = ChordRecorder{};
  recorder.recording = true;
}

std::optional<RecorderFinish> recorder_key_down(ChordRecorder& recorder,
                                                const BindingKeyEvent& event, Instant now) {
  if (!recorder.recording) return std::nullopt;
  const std::string key = normalize_key_name(event.key);
  if (key == "Enter" && !any_modifier(event))
    return chord_recorder_finish(recorder, recorder.recorded);
  if (key == "Escape") return chord_recorder_finish(recorder, std::nullopt);
  if (key == "Backspace" || key == "Delete") {
    if (recorder.recorded.empty()) {
      recorder.cleared = true;
      return std::nullopt;
    }
    recorder.recorded.pop_back();
    recorder.cleared = false;
    if (!recorder.recorded.empty()) schedule_commit(recorder, now);
    return std::nullopt;
  }
  if (is_modifier_key_name(key)) {
    const auto word = canonical_modifier_word(event.key);
    if (word && std::find(recorder.held_words.begin(), recorder.held_words.end(), *word) ==
                    recorder.held_words.end())
      recorder.held_words.emplace_back(*word);
    return std::nullopt;
  }
  if (!any_modifier(event)) return std::nullopt;
  const std::string text = format_binding_chord(BindingChord{.key = event.key,
                                                             .shift = event.shift,
                                                             .mod = event.mod,
                                                             .alt = event.alt,
                                                             .control = event.control});
  const BindingChord again = parse_binding_chord(text);
  if (again.key.empty() || is_modifier_key_name(again.key)) return std::nullopt;
  recorder.chord_during_hold = true;
  recorder_push(recorder, text, now);
  return std::nullopt;
}

void recorder_modifier_released(ChordRecorder& recorder, const BindingKeyEvent& event,
                                Instant now) {
  if (!recorder.recording || !is_modifier_key_name(event.key)) return;
  std::optional<std::string> both;
  if (recorder.held_words.size() >= 2) both = combination(recorder.held_words);
  const auto word = canonical_modifier_word(event.key);
  if (word) std::erase(recorder.held_words, *word);
  if (recorder.chord_during_hold) {
    if (recorder.held_words.empty()) recorder.chord_during_hold = false;
    return;
  }
  if (both) {
    recorder_push(recorder, *both, now);
    recorder.chord_during_hold = !recorder.held_words.empty();
  } else if (word) {
    recorder_push(recorder, std::string(*word), now);
  }
}

RecorderFinish chord_recorder_finish(ChordRecorder& recorder,
                                     const std::optional<ChordList>& candidate) {
  const bool cleared = recorder.cleared;
  recorder = ChordRecorder{};
  if (!candidate) return {};
  if (candidate->empty()) return cleared ? RecorderFinish{ChordList{}} : RecorderFinish{};
  if (candidate->size() > kMaxRecordedChords ||
      !std::all_of(candidate->begin(), candidate->end(), valid_chord))
    return {};
  return RecorderFinish{candidate};
}

std::optional<RecorderFinish> recorder_commit_due(ChordRecorder& recorder, Instant now) {
  if (!recorder.recording || !recorder.pending || now < recorder.commit_at) return std::nullopt;
  const ChordList pending = *recorder.pending;
  return chord_recorder_finish(recorder, pending);
}

bool is_double_tap_preset(const ChordList& chords) {
  return std::any_of(kDoubleTapPresets.begin(), kDoubleTapPresets.end(),
                     [&](const DoubleTapPreset& preset) {
                       return chords == ChordList{preset.word, preset.word};
                     });
}

std::string capture_field_text(const ChordRecorder& recorder, const ChordList& stored,
                               bool preset_chooser, i18n::UiLanguage language) {
  if (recorder.recording) {
    if (!recorder.recorded.empty()) return capture_chord_label(recorder.recorded, language);
    return i18n::i18n_translate(language, recorder.cleared ? "capture.off" : "capture.pressKeys");
  }
  if (stored.empty()) return i18n::i18n_translate(language, "capture.off");
  if (preset_chooser && is_double_tap_preset(stored))
    return i18n::i18n_translate(language, "capture.custom");
  return capture_chord_label(stored, language);
}

}  // namespace kiv::keys
