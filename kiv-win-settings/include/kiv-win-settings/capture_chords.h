#pragma once
// Giving one of the seven global capture shortcuts a chord: a row that held
// the same keys moves to a free double tap, and says why under itself.

#include <array>
#include <string_view>

#include "kiv-keys/capture_slots.h"
#include "kiv-win-settings/settings_state.h"

namespace kiv::settings_window {

struct CaptureRowInfo {
  std::string_view id;         // element key and notice target
  std::string_view label_key;  // what the notice calls the row
};
// In slot order.
const std::array<CaptureRowInfo, keys::kCaptureSlotCount>& capture_row_table();

inline constexpr auto kRowNoticeLife = std::chrono::seconds(6);

void assign_capture_chord(SettingsWindowState& state, keys::CaptureSlot row,
                          const keys::ChordList& chord, Clock::time_point now);

}  // namespace kiv::settings_window
