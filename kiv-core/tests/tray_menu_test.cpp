/*
 * Builds a TrayState by hand and checks the menu, tooltip and label texts made from it. tray_menu
 * turns the state into a flat list of TrayItem rows, and tray_tooltip derives the badge and the
 * tooltip from the same state. The first rows are checked by index, others by searching for their
 * command kind. The current time is a field of the state, so ages in the texts do not depend on
 * the clock.
 */
#include "kiv-core/tray_menu.h"

#include <gtest/gtest.h>

namespace kiv::core {
namespace {

using K = TrayCommandKind;

// The number serves as id, body and seconds of the creation time: note(3) has the id n00003 and
// was created at 10:00:03. It must stay below 60 for the time to be valid.
NoteRef note(int n, bool pin = false) {
  auto record = std::make_shared<NoteRecord>();
  char id[16];
  std::snprintf(id, sizeof id, "n%05d", n);
  record->file_name = std::string("2026-03-14-") + id + ".md";
  record->note.id = id;
  record->note.created =
      "2026-03-14T10:00:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".000Z";
  record->note.pin = pin;
  record->body = "Note number " + std::to_string(n);
  return record;
}

TrayState state_with(int open_notes) {
  TrayState state;
  state.product = "Kiv";
  for (int i = 0; i < open_notes; ++i) state.notes.push_back(note(i));
  // The chords differ on purpose in what a menu can show: draw uses Super, which has no
  // accelerator name, annotate has no chord, and dictate consists of modifiers alone.
  state.capture = {.capture = {"Shift", "Shift"},
                   .note = {"Control+Option+N"},
                   .voice = {"Control+Option+V"},
                   .draw = {"Super+D"},
                   .annotate = {},
                   .dictate = {"Control+Command"}};
  state.now = *parse_rfc3339("2026-03-14T12:00:00Z");
  state.capture_status = CaptureStatus::live;
  state.autostart = 2;
  return state;
}

std::size_t count_kind(const std::vector<TrayItem>& menu, K kind) {
  return static_cast<std::size_t>(std::count_if(
      menu.begin(), menu.end(), [&](const TrayItem& item) { return item.command.kind == kind; }));
}

TEST(TrayMenu, EmptyVault) {
  TrayState state = state_with(0);
  auto menu = tray_menu(state);
  EXPECT_EQ(menu[0].label, "Nothing captured yet");
  EXPECT_EQ(menu[0].hint, "Shortcuts on");
  EXPECT_FALSE(menu[1].label);  // the separator before "New Kiv"
  EXPECT_EQ(menu[2].label, "New Kiv");
  EXPECT_EQ(count_kind(menu, K::open_note), 0u);
  TrayTooltip tip = tray_tooltip(state);
  EXPECT_EQ(tip.badge, "");
  // annotate has no chord in this state and is left out of the sentence.
  EXPECT_EQ(
      tip.tooltip,
      "Kiv \u2014 \u21e7 \u21e7 to capture \u2014 Ctrl Alt N for a note \u2014 hold Ctrl Alt V "
      "to speak \u2014 Super D to draw");
  EXPECT_EQ(menu.back().label, "Quit Kiv");
  EXPECT_EQ(menu.back().accelerator, "Command+Q");
}

TEST(TrayMenu, ShowsAtMostEightNotesAndAMoreRow) {
  // Eight is the last count that fits; with nine, eight note rows remain and one row stands for
  // the rest. The heading counts all open notes in both cases.
  for (int open : {8, 9}) {
    auto menu = tray_menu(state_with(open));
    EXPECT_EQ(menu[0].label, std::to_string(open) + " open");
    EXPECT_EQ(count_kind(menu, K::open_note), 8u);
    bool more = std::any_of(menu.begin(), menu.end(),
                            [](const TrayItem& i) { return i.label == "1 more\u2026"; });
    EXPECT_EQ(more, open == 9);
  }
  TrayState state = state_with(9);
  // Pinning the note at index 3 brings it up to the first note row and puts a star before its
  // label.
  state.notes[3] = note(3, true);
  auto menu = tray_menu(state);
  EXPECT_EQ(menu[2].label, "\u2726 Note number 3");
  EXPECT_EQ(menu[2].command, (TrayCommand{.kind = K::open_note, .text = "n00003"}));
  EXPECT_EQ(menu[2].children.size(), 5u);
  // From 10:00:03 to 12:00:00 is 1 hour, 59 minutes and 57 seconds; the age is rounded down to
  // whole hours.
  EXPECT_EQ(menu[2].detail, "Inbox \u00b7 1 hr ago\nNote number 3");
  EXPECT_EQ(tray_tooltip(state).badge, "9");
}

TEST(TrayMenu, CaptureRowsAcceleratorsAndHints) {
  auto menu = tray_menu(state_with(0));
  auto find = [&](K kind) {
    // The result of the search is dereferenced directly, so the kind asked for must be in the
    // menu.
    return *std::find_if(menu.begin(), menu.end(), [&](auto& i) { return i.command.kind == kind; });
  };
  TrayItem quick = find(K::quick_note);
  EXPECT_EQ(quick.accelerator, "Control+Option+N");
  EXPECT_FALSE(quick.menu_accelerator);
  TrayItem draw = find(K::draw);
  EXPECT_FALSE(draw.accelerator);
  EXPECT_EQ(draw.hint, "Super D");
  EXPECT_FALSE(find(K::annotate).hint);
  EXPECT_EQ(find(K::dictate).hint, "Ctrl Super");  // "Command" is no key name
}

TEST(TrayMenu, StartAtLoginRow) {
  struct Case {
    int autostart;
    bool enabled;
    TrayCheck check;
    bool value;
  };
  // An autostart value of 0 disables the row, 1 means on and 2 means off; an unknown value such as
  // 7 is treated like 0. The command carries the state a click asks for, so a checked row sends
  // false.
  for (const Case& c :
       {Case{0, false, TrayCheck::unchecked, true}, Case{1, true, TrayCheck::checked, false},
        Case{2, true, TrayCheck::unchecked, true}, Case{7, false, TrayCheck::unchecked, true}}) {
    TrayState state = state_with(0);
    state.autostart = c.autostart;
    auto menu = tray_menu(state);
    TrayItem login = *std::find_if(menu.begin(), menu.end(),
                                   [](auto& i) { return i.command.kind == K::set_autostart; });
    EXPECT_EQ(login.enabled, c.enabled) << c.autostart;
    EXPECT_EQ(login.check, c.check) << c.autostart;
    EXPECT_EQ(login.command.value, c.value) << c.autostart;
    EXPECT_EQ(*login.label,
              c.enabled ? "Start at Login" : "Start at Login \u2014 needs installed Kiv");
  }
}

TEST(TrayMenu, RecentDictations) {
  std::vector<std::string> recent;
  // Eleven takes go in and ten are kept, newest first, so take 0 has dropped out.
  for (int i = 0; i < 11; ++i) remember_recent_dictation(recent, "take " + std::to_string(i));
  EXPECT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), "take 10");
  EXPECT_EQ(recent.back(), "take 1");
  // The text is trimmed before it is compared, so this is the take 5 already in the list: it moves
  // to the front and the size stays ten.
  remember_recent_dictation(recent, "  take 5 \n");
  EXPECT_EQ(recent.front(), "take 5");
  EXPECT_EQ(recent.size(), 10u);
  remember_recent_dictation(recent, "   ");
  EXPECT_EQ(recent.front(), "take 5");

  std::string fifty(50, 'a');
  // The limit includes the ellipsis: 41 letters and the ellipsis make 42.
  EXPECT_EQ(short_label(fifty, 42), std::string(41, 'a') + "\u2026");
  EXPECT_EQ(short_label("  two\n words ", 42), "two words");
  EXPECT_EQ(short_label(std::string(40, 'a') + " \U0001F600", 42),
            std::string(40, 'a') + "\u2026");  // the emoji would split; the blank is trimmed
}

TEST(TrayMenu, AcceleratorNames) {
  // Function keys go up to F24 and take no leading zero, and a lower-case letter is refused.
  EXPECT_EQ(key_accelerator_name("F24"), "F24");
  EXPECT_EQ(key_accelerator_name("F25"), std::nullopt);
  EXPECT_EQ(key_accelerator_name("F01"), std::nullopt);
  EXPECT_EQ(key_accelerator_name("Enter"), "Return");
  EXPECT_EQ(key_accelerator_name("a"), std::nullopt);
  EXPECT_EQ(modifier_accelerator_name("Mod"), "CommandOrControl");
  EXPECT_EQ(modifier_accelerator_name("Super"), std::nullopt);
}

}  // namespace
}  // namespace kiv::core
