/*
 * Checks keyboard shortcuts from the key table up to matching. Fixed codes and names come first,
 * because a KeyChord holds just a key code and a modifier mask and the later tests build on both.
 * Chords are then turned into canonical text, label parts and portal trigger text, compared with
 * key events, and parsed back from text. The final test closes the circle by formatting and
 * parsing each table key with each modifier mask.
 */
#include "oskel/key_chord.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace oskel {
namespace {

// Looks a key up by its table name so the tests need not repeat codes. The 0 returned on failure
// is also the code of "backquote", so the recorded failure is what tells a misspelled name from a
// real result.
std::uint8_t code_of(std::string_view name) {
  for (const ShortcutKey& key : shortcut_keys())
    if (key.name == name) return key.code;
  ADD_FAILURE() << "no key " << name;
  return 0;
}

// The mask bits are 1 for ctrl, 2 for alt, 4 for shift and 8 for super, so 5 means ctrl+shift. The
// struct takes the code first, the reverse of the parameters here.
KeyChord chord(std::uint8_t modifiers, std::string_view name) {
  return KeyChord{code_of(name), modifiers};
}

TEST(ShortcutKeys, TableHoldsFixedUniqueCodesAndNames) {
  auto keys = shortcut_keys();
  ASSERT_EQ(keys.size(), 86u);
  // Sets drop duplicates, so a size of 86 below means that no code or name occurs twice.
  std::set<std::uint8_t> codes;
  std::set<std::string_view> names;
  for (const ShortcutKey& key : keys) {
    codes.insert(key.code);
    names.insert(key.name);
    EXPECT_NE(key.code, kNoShortcutKey);
  }
  EXPECT_EQ(codes.size(), 86u);
  EXPECT_EQ(names.size(), 86u);
  // These numbers are part of the contract: a chord carries the bare code, so renumbering a key
  // would change what an existing chord means.
  const struct {
    const char* name;
    int code;
  } fixed[] = {{"a", 19},    {"z", 44},        {"0", 5},         {"9", 14},     {"f1", 159},
               {"f12", 170}, {"f24", 182},     {"escape", 114},  {"enter", 57}, {"pageup", 78},
               {"down", 79}, {"backquote", 0}, {"backslash", 1}, {"equal", 15}};
  for (const auto& c : fixed) EXPECT_EQ(code_of(c.name), c.code) << c.name;
  // Table order is not code order: the first entry has code 19 and the last has code 0.
  EXPECT_EQ(keys.front().name, "a");
  EXPECT_EQ(keys.back().name, "backquote");
}

TEST(ShortcutKeys, FunctionKeysAreF1ToF24Only) {
  for (const ShortcutKey& key : shortcut_keys()) {
    // Codes 159 to 182 inclusive are 24 values, one for each key from f1 to f24.
    bool expected = key.code >= 159 && key.code <= 182;
    EXPECT_EQ(is_function_key(key.code), expected) << key.name;
    EXPECT_EQ(shortcut_key_name(key.code), key.name);
  }
}

TEST(ShortcutKeysDeathTest, CodeOutsideTheTableStops) {
  EXPECT_DEATH(shortcut_key_name(255), "validated physical shortcut key");
  // Code 100 lies between codes that are in use, so an upper bound alone would not catch it; the
  // lookup has to notice gaps as well.
  EXPECT_DEATH(format_key_chord(KeyChord{100, 1}), "validated physical shortcut key");
}

TEST(KeyChordText, CanonicalLabelsAndTrigger) {
  // Mask 15 shows the fixed modifier order: ctrl, alt, shift, super. The three outputs name keys
  // differently. For example "pageup" stays as it is in canonical text, reads "Page Up" as a label
  // and becomes "Prior" in the trigger, where super is written LOGO.
  const struct {
    std::uint8_t modifiers;
    const char* key;
    const char* canonical;
    std::vector<std::string> labels;
    const char* trigger;
  } cases[] = {
      {15,
       "a",
       "ctrl+alt+shift+super+a",
       {"Ctrl", "Alt", "Shift", "Super", "A"},
       "CTRL+ALT+SHIFT+LOGO+a"},
      {5, "k", "ctrl+shift+k", {"Ctrl", "Shift", "K"}, "CTRL+SHIFT+k"},
      {8, "f12", "super+f12", {"Super", "F12"}, "LOGO+F12"},
      {0, "f24", "f24", {"F24"}, "F24"},
      {0, "backquote", "backquote", {"`"}, "grave"},
      {0, "quote", "quote", {"'"}, "apostrophe"},
      {0, "pageup", "pageup", {"Page Up"}, "Prior"},
      {0, "pagedown", "pagedown", {"Page Down"}, "Next"},
      {1, "space", "ctrl+space", {"Ctrl", "Space"}, "CTRL+space"},
      {2, "7", "alt+7", {"Alt", "7"}, "ALT+7"},
      {0, "escape", "escape", {"Esc"}, "Escape"},
      {0, "enter", "enter", {"Return"}, "Return"},
      {0, "backspace", "backspace", {"⌫"}, "BackSpace"},
      {4, "left", "shift+left", {"Shift", "←"}, "SHIFT+Left"},
      {1, "backslash", "ctrl+backslash", {"Ctrl", "\\"}, "CTRL+backslash"},
      {1, "bracketleft", "ctrl+bracketleft", {"Ctrl", "["}, "CTRL+bracketleft"},
  };
  for (const auto& c : cases) {
    KeyChord k = chord(c.modifiers, c.key);
    EXPECT_EQ(format_key_chord(k), c.canonical);
    EXPECT_EQ(shortcut_label_parts(k), c.labels) << c.canonical;
    EXPECT_EQ(portal_trigger_text(k), c.trigger) << c.canonical;
    std::ostringstream printed;
    printed << "chord " << k;
    EXPECT_EQ(printed.str(), std::string("chord ") + c.canonical);
  }
}

TEST(KeyChordMatch, OnlyOneCharacterKeysWithExactModifiers) {
  // The flags are passed in the order shift, ctrl, alt, command, super, which is not the bit order
  // of the mask.
  auto text = [](std::string_view t, bool shift, bool ctrl, bool alt, bool command, bool super) {
    return ChordKeyEvent{KeyValueKind::text, t, 0, shift, ctrl, alt, command, super};
  };
  auto character = [](char32_t c, bool ctrl, bool command) {
    return ChordKeyEvent{KeyValueKind::character, {}, c, false, ctrl, false, command, false};
  };
  KeyChord ctrl_k = chord(1, "k");
  // A ctrl chord expects the event's command flag as well as ctrl, so the row with ctrl alone
  // fails. Letter case is ignored but the shift flag is not: "K" without shift matches ctrl+k. The
  // row with U'e' + 0x100 is 0x165, whose low byte equals 'e', so it would match if the character
  // were cut to 8 bits.
  const struct {
    KeyChord chord;
    ChordKeyEvent event;
    bool matches;
  } cases[] = {
      {ctrl_k, text("K", false, true, false, true, false), true},
      {ctrl_k, text("k", false, true, false, true, false), true},
      {ctrl_k, text("k", false, true, false, false, false), false},  // command differs
      {ctrl_k, text("k", false, false, false, true, false), false},  // ctrl differs
      {ctrl_k, text("k", true, true, false, true, false), false},    // shift differs
      {ctrl_k, text("k", false, true, true, true, false), false},    // alt differs
      {ctrl_k, text("k", false, true, false, true, true), false},    // super differs
      {ctrl_k, character(U'k', true, true), true},
      {ctrl_k, character(U'K', true, true), true},
      {ctrl_k, text("kk", false, true, false, true, false), false},
      {ctrl_k, ChordKeyEvent{KeyValueKind::other, {}, 0, false, true, false, true, false}, false},
      {chord(0, "e"), text("é", false, false, false, false, false), false},
      {chord(0, "e"), character(U'é', false, false), false},
      {chord(0, "e"), character(U'e' + 0x100, false, false), false},
      {chord(2, "7"), text("7", false, false, true, false, false), true},
      {chord(15, "a"), text("A", true, true, true, true, true), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shortcut_matches(c.chord, c.event), c.matches)
        << format_key_chord(c.chord) << " text '" << c.event.text << "' char "
        << static_cast<std::uint32_t>(c.event.character);
}

TEST(KeyChordMatch, NamedFunctionAndPunctuationKeysNeverMatch) {
  for (const char* key : {"escape", "enter", "space", "f5", "comma"}) {
    for (std::uint8_t m = 0; m < 16; ++m) {
      KeyChord k = chord(m, key);
      // Ctrl fills both the ctrl and command flags below, so the modifiers agree with the chord
      // for all 16 masks and a rejection has to come from the key itself.
      bool ctrl = (m & 1) != 0;
      for (std::string_view t : {"", " ", ",", "\x1b", "\r", "f", "5"}) {
        ChordKeyEvent event{KeyValueKind::text, t,    0,           (m & 4) != 0, ctrl,
                            (m & 2) != 0,       ctrl, (m & 8) != 0};
        EXPECT_FALSE(shortcut_matches(k, event)) << format_key_chord(k) << " '" << t << "'";
        // Only the kind changes and the text stays, so this covers events that are not text at
        // all.
        event.kind = KeyValueKind::other;
        EXPECT_FALSE(shortcut_matches(k, event));
      }
    }
  }
}

TEST(ParseKeyName, AcceptsModifierWordsAliasesAndSpaces) {
  const struct {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"cmd+c", "super+c"},
      {"Ctrl+Shift+PageDown", "ctrl+shift+pagedown"},
      {" shift + a ", "shift+a"},
      {"\u3000shift\u00a0+\ta\n", "shift+a"},
      {"option+spacebar", "alt+space"},
      {"alt+space", "alt+space"},
      {"keyq", "q"},
      {"keyQ", "q"},
      {"digit7", "7"},
      {"ctrl+[", "ctrl+bracketleft"},
      {"ctrl+\\", "ctrl+backslash"},
      {"ctrl+`", "ctrl+backquote"},
      {"ctrl+'", "ctrl+quote"},
      {"arrowup", "up"},
      {"f24", "f24"},
      {"Esc", "escape"},
      {"meta+del", "super+delete"},
      {"control+numpadenter", "ctrl+enter"},
      {"super+shift+alt+ctrl+pgdn", "ctrl+alt+shift+super+pagedown"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_key_name(c.text);
    // Stops the test on a failed parse, because the result is dereferenced next.
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(format_key_chord(*parsed), c.canonical) << c.text;
  }
  // Pins the raw code and mask, which the text comparison above sees only through the formatter.
  // Here c is 21 and super is 8.
  EXPECT_EQ(parse_key_name("cmd+c"), (KeyChord{21, 8}));
  EXPECT_EQ(parse_key_name("Ctrl+Shift+PageDown"), (KeyChord{77, 5}));
  EXPECT_EQ(parse_key_name(" shift + a "), (KeyChord{19, 4}));
  EXPECT_EQ(parse_key_name("option+spacebar"), (KeyChord{62, 2}));
}

TEST(ParseKeyName, RejectsWithTheWholeText) {
  // Rejected forms include a key before its modifier, a repeated modifier, two words for the same
  // one (cmd and meta), two keys, no key, empty parts between plus signs and a space inside a key
  // name.
  for (const char* text : {"a+ctrl", "ctrl+ctrl+a", "cmd+meta+c", "ctrl+a+b", "ctrl", "", "ctrl+",
                           "cmd++", "f25", "keyqq", "logo+command+a", "key1", "digita", "é",
                           "ctrl+é", "+", "ctrl + + a", "ctrl+f 1"}) {
    auto parsed = parse_key_name(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    // The error holds the complete input, not just the part that failed to parse.
    EXPECT_EQ(parsed.error().text, text);
  }
}

TEST(ParseKeyName, EveryTableNameRoundTripsThroughItsCanonicalText) {
  for (const ShortcutKey& key : shortcut_keys())
    for (std::uint8_t m = 0; m < 16; ++m) {
      KeyChord k{key.code, m};
      // A failed parse compares unequal to a chord, so no separate check for a value is needed.
      EXPECT_EQ(parse_key_name(format_key_chord(k)), k) << format_key_chord(k);
    }
}

}  // namespace
}  // namespace oskel
