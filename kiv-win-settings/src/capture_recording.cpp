/*
 * Turns presses and key events into stored shortcuts. There are two kinds of recording, one for a
 * capture slot and one for an in-app action, and starting either drops the other. While one is
 * active, recording_key takes the window's keys; recording_tick completes a capture chord that was
 * waiting for its time to run out. Capture results pass through finish_capture to
 * assign_capture_chord, while action results go through record_action_key, which refuses a chord
 * another action holds.
 */
#include "kiv-win-settings/capture_recording.h"

#include <algorithm>
#include <array>
#include <variant>

#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "kiv-keys/key_input_event.h"
#include "kiv-win-settings/capture_chords.h"
#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {

namespace {

// The recorder writes chords the way in-app bindings are written
// ("Control+Alt+N", "Meta"); capture shortcuts are stored and compared as
// "Control+Option+N" and "Command", so the same keys must read the same or
// two rows could hold them at once.
std::string capture_chord_text(std::string_view recorded) {
  // Modifiers are written in this order whatever order they were recorded in, so "Alt+Control+N"
  // and "Control+Alt+N" both become "Control+Option+N".
  constexpr std::array<std::string_view, 4> kOrder = {"Control", "Option", "Shift", "Command"};
  std::array<bool, 4> held{};
  std::string key;
  std::size_t start = 0;
  while (start <= recorded.size()) {
    // In "Control++" the first plus is at 7, giving "Control". The search then starts at 8 and
    // finds the last plus there, with 9 the full length, so the rest, "+", is taken as the key.
    std::size_t plus = recorded.find('+', start);
    // A trailing "+" is the plus key itself.
    if (plus == start && plus + 1 == recorded.size()) plus = std::string_view::npos;
    const std::string_view part = recorded.substr(
        start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    const auto word = keys::canonical_modifier_word(part);
    const auto at = word ? std::ranges::find(kOrder, *word) : kOrder.end();
    // A part that is no known modifier becomes the key; if there were several, the last would win.
    if (at != kOrder.end())
      held[static_cast<std::size_t>(at - kOrder.begin())] = true;
    else
      key = std::string(part);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < kOrder.size(); ++i)
    if (held[i]) out += (out.empty() ? "" : "+") + std::string(kOrder[i]);
  if (!key.empty()) out += (out.empty() ? "" : "+") + key;
  return out;
}

// Ends the recording in every case. A finish without chords leaves the slot as it was, whereas an
// empty list of chords would be assigned and so turn the slot off.
void finish_capture(SettingsWindowState& state, keys::CaptureSlot slot,
                    const keys::RecorderFinish& finish, Clock::time_point now) {
  state.capture_recording.reset();
  if (!finish.chords) return;
  keys::ChordList chords;
  for (const std::string& chord : *finish.chords) chords.push_back(capture_chord_text(chord));
  assign_capture_chord(state, slot, chords, now);
}

// The modifier key names the recorder knows, by the runtime's modifier
// number (left and right of each kind share one name).
std::string_view modifier_key_name(std::uint8_t number) {
  // Halving joins left and right: 0 and 1 give Shift, 6 and 7 give Meta. From 8 on the name is
  // empty, which recording_key takes as nothing to record.
  switch (number / 2) {
    case 0:
      return "Shift";
    case 1:
      return "Control";
    case 2:
      return "Alt";
    case 3:
      return "Meta";
    default:
      return "";
  }
}

void record_action_key(SettingsWindowState& state, keys::KeyBindingAction action,
                       const keys::BindingKeyEvent& event, Clock::time_point now) {
  const keys::RecorderKey outcome = keys::binding_recorder_key(event);
  // An ignored key keeps the recording open for the next one; every other outcome ends it,
  // including cancel.
  if (std::holds_alternative<keys::RecorderIgnore>(outcome)) return;
  state.recording_action.reset();
  if (std::holds_alternative<keys::RecorderCancel>(outcome)) return;
  const keys::KeyBindingInfo& info = keys::key_binding_info(action);
  std::string chord = std::holds_alternative<keys::RecorderResetToDefault>(outcome)
                          ? std::string(info.default_chord)
                          : std::get<std::string>(outcome);
  // The result holds either the action that already has this chord or the full new set of
  // bindings. On a clash nothing is saved, and the notice goes to the row being edited, naming the
  // other action.
  const auto result = keys::set_key_binding(state.settings.shortcuts, action, chord);
  if (const auto* taken = std::get_if<keys::KeyBindingAction>(&result)) {
    const std::string other(keys::key_binding_info(*taken).name);
    state.row_notice =
        RowNotice{"key-" + std::string(info.name),
                  i18n::i18n_translate(
                      state.ui_language, "settings.keyTaken",
                      {{"keys", keys::chord_display_label(chord)},
                       {"name", i18n::i18n_translate(state.ui_language, "shortcut." + other)}}),
                  now + kRowNoticeLife};
    return;
  }
  core::Settings edited = state.settings;
  edited.shortcuts = std::get<keys::KeyBindings>(result);
  commit_settings(state, std::move(edited));
}

}  // namespace

void capture_well_press(SettingsWindowState& state, keys::CaptureSlot slot, Clock::time_point now) {
  // The state is emptied first, so a recording on another slot is dropped unsaved before the new
  // one starts.
  std::optional<CaptureRecording> taken = std::exchange(state.capture_recording, {});
  if (!taken || taken->slot != slot) {
    CaptureRecording recording;
    recording.slot = slot;
    keys::recorder_start(recording.recorder);
    state.capture_recording = std::move(recording);
    state.recording_action.reset();
    return;
  }
  // Copied because the recorder itself is handed to the same call.
  const keys::ChordList recorded = taken->recorder.recorded;
  finish_capture(state, slot, keys::chord_recorder_finish(taken->recorder, recorded), now);
}

void capture_clear_press(SettingsWindowState& state, keys::CaptureSlot slot,
                         Clock::time_point now) {
  state.capture_recording.reset();
  // An empty chord list is how a slot is stored as off.
  assign_capture_chord(state, slot, {}, now);
}

void capture_preset_press(SettingsWindowState& state, std::string_view modifier,
                          Clock::time_point now) {
  state.capture_recording.reset();
  assign_capture_chord(state, keys::kCaptureSlot, {std::string(modifier), std::string(modifier)},
                       now);
}

std::string_view voice_edit_value(const keys::ChordList& chord) {
  // Only a double tap of one of the three offered modifiers has a value here. {"Option", "Option"}
  // gives "Option", while {"Shift", "Shift"} or a single entry gives "off".
  if (chord.size() != 2 || chord[0] != chord[1]) return "off";
  for (std::string_view name : {"Option", "Control", "Command"})
    if (chord[0] == name) return name;
  return "off";
}

void set_voice_edit_modifier(SettingsWindowState& state, std::string_view value,
                             Clock::time_point now) {
  keys::ChordList chord;
  // Any other value, "off" included, leaves the chord empty and so clears the slot.
  if (value == "Option" || value == "Control" || value == "Command")
    chord = {std::string(value), std::string(value)};
  state.capture_recording.reset();
  assign_capture_chord(state, keys::kEditSlot, chord, now);
}

void action_well_press(SettingsWindowState& state, keys::KeyBindingAction action) {
  // Pressing again cancels, unlike capture_well_press, which finishes with the recorded keys.
  if (state.recording_action == action) {
    state.recording_action.reset();
    return;
  }
  state.capture_recording.reset();
  state.recording_action = action;
}

void reset_key_bindings(SettingsWindowState& state) {
  // Both are cleared first: an open recording or an old "taken" notice would refer to bindings
  // that are being replaced.
  state.recording_action.reset();
  state.row_notice.reset();
  core::Settings edited = state.settings;
  edited.shortcuts = keys::default_key_bindings();
  commit_settings(state, std::move(edited));
}

// Returns true when the key was used up by a recording, even if it had no effect, so that the
// window does not act on it as well.
bool recording_key(SettingsWindowState& state, const oskel::KeyInput& key, Clock::time_point now) {
  if (!state.capture_recording && !state.recording_action) return false;
  std::optional<keys::BindingKeyEvent> event;
  if (key.value.kind == oskel::KeyKind::modifier) {
    const std::string_view name = modifier_key_name(key.value.modifier);
    if (name.empty()) return true;
    event =
        keys::BindingKeyEvent{std::string(name), key.modifiers.shift != 0, key.modifiers.logo != 0,
                              key.modifiers.alt != 0, key.modifiers.ctrl != 0};
    // Capture slots need modifier presses and releases, as a modifier alone can be a chord. For an
    // in-app action a lone modifier is swallowed and recording goes on.
    if (state.capture_recording) {
      keys::ChordRecorder& recorder = state.capture_recording->recorder;
      if (key.value.pressed)
        (void)keys::recorder_key_down(recorder, *event, now);
      else
        keys::recorder_modifier_released(recorder, *event, now);
    }
    return true;
  }
  event = keys::binding_key_event(key);
  if (!event) return true;  // nothing a chord can hold; still not for the window
  if (state.recording_action) {
    record_action_key(state, *state.recording_action, *event, now);
    return true;
  }
  // Capture chords name Ctrl "Control" and the Super key "Command".
  event->control = key.modifiers.ctrl != 0;
  // Set after the in-app branch has returned, so action recordings keep the flags
  // binding_key_event gave them.
  event->mod = key.modifiers.logo != 0;
  const keys::CaptureSlot slot = state.capture_recording->slot;
  if (const auto finish = keys::recorder_key_down(state.capture_recording->recorder, *event, now))
    finish_capture(state, slot, *finish, now);
  return true;
}

// Returns true when a waiting chord was completed on this tick. Otherwise, if one is still
// pending, it asks for a wake at commit_at, since no key event may come to trigger the commit.
bool recording_tick(SettingsWindowState& state, Clock::time_point now,
                    oskel::WindowRequests& requests) {
  if (!state.capture_recording) return false;
  keys::ChordRecorder& recorder = state.capture_recording->recorder;
  if (const auto finish = keys::recorder_commit_due(recorder, now)) {
    finish_capture(state, state.capture_recording->slot, *finish, now);
    return true;
  }
  if (recorder.pending) {
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(recorder.commit_at - now).count();
    // The wait is split into seconds and the nanoseconds left over: 1,300,000,000 becomes 1 and
    // 300,000,000. A time already past is clamped to 0 before the unsigned cast, which would
    // otherwise make it a huge delay.
    requests.wake_after.push_back(
        {static_cast<std::uint64_t>(std::max<long long>(nanos, 0)) / 1'000'000'000,
         static_cast<std::uint32_t>(std::max<long long>(nanos, 0) % 1'000'000'000),
         oskel::wake_key(SettingsWake::capture_commit)});
  }
  return false;
}

// Accepts a single entry that parses to exactly one key step. Double taps have two entries and
// fail the first test, as does an empty list.
bool portal_can_bind(const keys::ChordList& chord) {
  if (chord.size() != 1) return false;
  const auto steps = keys::capture_key_steps(chord);
  return steps && steps->size() == 1 && std::holds_alternative<keys::KeyStep>(steps->front());
}

}  // namespace kiv::settings_window
