#pragma once
// The capture page's controls: recording a capture shortcut (the well), the
// clear and preset buttons, the voice-edit modifier, the in-app key wells
// and their reset, and the keys that reach a recording.

#include <string>
#include <string_view>

#include "kiv-win-settings/settings_state.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/key_input.h"

namespace kiv::settings_window {

// Starts recording the slot (dropping any other recording), or, pressed
// again, stores what was recorded when it makes a chord.
void capture_well_press(SettingsWindowState& state, keys::CaptureSlot slot, Clock::time_point now);
void capture_clear_press(SettingsWindowState& state, keys::CaptureSlot slot, Clock::time_point now);
// A double tap of `modifier` ("Shift", "Option", "Control", "Command") for
// the selection shortcut.
void capture_preset_press(SettingsWindowState& state, std::string_view modifier,
                          Clock::time_point now);

// "Option", "Control" or "Command" when the voice-edit chord is a double tap
// of it; "off" otherwise.
std::string_view voice_edit_value(const keys::ChordList& chord);
void set_voice_edit_modifier(SettingsWindowState& state, std::string_view value,
                             Clock::time_point now);

void action_well_press(SettingsWindowState& state, keys::KeyBindingAction action);
// Every in-app binding back to its default; the capture shortcuts stay.
void reset_key_bindings(SettingsWindowState& state);

// Keys while something records; answers whether the key was taken.
bool recording_key(SettingsWindowState& state, const oskel::KeyInput& key, Clock::time_point now);
// Stores a capture recording once its keys have rested; wakes the window for
// that moment.
bool recording_tick(SettingsWindowState& state, Clock::time_point now,
                    oskel::WindowRequests& requests);

// Whether the desktop portal can bind the chord: one key with its modifiers,
// not a double tap or a sequence.
bool portal_can_bind(const keys::ChordList& chord);

}  // namespace kiv::settings_window
