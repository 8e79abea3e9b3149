// Recording a capture chord another row holds moves that row to a free
// double tap, or to Mod+Shift+V when none is free, with a notice under it.

#include "kiv-win-settings/capture_chords.h"

#include <gtest/gtest.h>

#include "kiv-core/settings.h"
#include "kiv-i18n/translate.h"

namespace kiv::settings_window {
namespace {

// One starting layout and the result of giving the selection row a chord. The slots are listed in
// slot order, so the position of a chord decides which row holds it.
struct Case {
  const char* what;
  keys::CaptureSlots slots;
  keys::ChordList chord;  // given to the selection row
  keys::CaptureSlot moved;
  keys::ChordList moved_to;
};

TEST(CaptureChords, TakenKeysMoveTheOtherRowWithANoticeNamingTheTaker) {
  const keys::ChordList ctrl_opt_v = {"Control+Option+V"};
  const keys::ChordList shift = {"Shift", "Shift"}, option = {"Option", "Option"},
                        control = {"Control", "Control"}, command = {"Command", "Command"};
  // Double taps are tried from Shift on, and the keys just taken count as held. In the second case
  // Shift goes to the selection row, so voice gets Option. In the third Option, Control and
  // Command belong to other rows and Shift is the one taken, which leaves the annotate row with
  // Mod+Shift+V.
  const Case cases[] = {
      {"voice holds the chord",
       {keys::ChordList{}, ctrl_opt_v, {}, {}, {}, {}, {}},
       ctrl_opt_v,
       keys::kVoiceSlot,
       shift},
      {"shift double tap held",
       {keys::ChordList{}, shift, {}, {}, {}, {}, {}},
       shift,
       keys::kVoiceSlot,
       option},
      {"every preset taken",
       {keys::ChordList{}, option, control, command, shift, {}, {}},
       shift,
       keys::kAnnotateSlot,
       {"Mod+Shift+V"}},
  };
  for (const Case& c : cases) {
    core::Settings settings;
    core::set_capture_slots(settings, c.slots);
    int sent = 0;
    SettingsWindowState state =
        new_settings_state(settings, [&sent](std::unique_ptr<core::Settings>) { ++sent; });
    // Read once and passed in, so the notice's end can be compared exactly.
    const auto now = Clock::now();
    assign_capture_chord(state, keys::kCaptureSlot, c.chord, now);
    const keys::CaptureSlots after = core::capture_slots(state.settings);
    EXPECT_EQ(after[keys::kCaptureSlot], c.chord) << c.what;
    EXPECT_EQ(after[c.moved], c.moved_to) << c.what;
    // Both rows change in a single commit, so no message goes out with just one of them updated.
    EXPECT_EQ(sent, 1) << c.what;
    ASSERT_TRUE(state.row_notice) << c.what;
    // The row table is indexed by slot, like the slots themselves.
    EXPECT_EQ(state.row_notice->row_id, capture_row_table()[c.moved].id) << c.what;
    EXPECT_EQ(state.row_notice->message,
              "Moved here because " + i18n::i18n_translate(i18n::kEnglish, "settings.selection") +
                  " took its keys.")
        << c.what;
    EXPECT_EQ(state.row_notice->until, now + kRowNoticeLife);
  }
}

// The old notice belongs to a different row, and no tick runs here, so the assignment itself has
// to remove it. An empty chord takes keys from no row.
TEST(CaptureChords, NoRowMovedClearsAnOlderNotice) {
  SettingsWindowState state = new_settings_state({}, {});
  state.row_notice = RowNotice{"voice", "old", Clock::now()};
  assign_capture_chord(state, keys::kDrawSlot, {}, Clock::now());
  EXPECT_FALSE(state.row_notice);
}

}  // namespace
}  // namespace kiv::settings_window
