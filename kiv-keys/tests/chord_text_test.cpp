#include "kiv-keys/chord_text.h"

#include <gtest/gtest.h>

namespace kiv::keys {
namespace {

std::vector<std::string> list(std::initializer_list<const char*> texts) {
  return {texts.begin(), texts.end()};
}

TEST(CaptureChord, ParsesBareModifiersAndKeyedChords) {
  auto chords = parse_capture_chords(list({"Command", "command+k", "Super+K", "Control+Option+v"}));
  EXPECT_EQ(std::get<Modifier>(chords[0]), Modifier::command);
  EXPECT_EQ(std::get<KeyedChord>(chords[1]), (KeyedChord{.key = "K", .command = true}));
  EXPECT_EQ(std::get<KeyedChord>(chords[2]), (KeyedChord{.key = "K"}));
  EXPECT_EQ(std::get<KeyedChord>(chords[3]),
            (KeyedChord{.key = "V", .option = true, .control = true}));
}

TEST(CaptureChord, KeepsSpacesAndIgnoresWordsThatAreNoModifiers) {
  auto chords = parse_capture_chords(list({" Mod + Shift + k "}));
  EXPECT_EQ(std::get<KeyedChord>(chords[0]), (KeyedChord{.key = " k "}));
}

TEST(CaptureChord, ThePlusKeyAsTheRecorderStoresIt) {
  auto chords = parse_capture_chords(list({"Control++", "+", "Control+Shift++"}));
  EXPECT_EQ(std::get<KeyedChord>(chords[0]), (KeyedChord{.key = "+", .control = true}));
  EXPECT_EQ(std::get<KeyedChord>(chords[1]), (KeyedChord{.key = "+"}));
  EXPECT_EQ(std::get<KeyedChord>(chords[2]),
            (KeyedChord{.key = "+", .control = true, .shift = true}));
  EXPECT_EQ(capture_chord_label(list({"Control++"}), i18n::kEnglish), "Ctrl +");
}

TEST(CaptureChord, StepsAndHoldKeys) {
  const std::uint64_t control_option = kControlFlag | kOptionFlag;
  EXPECT_EQ(capture_key_steps(list({"Control+Command"})),
            (std::vector<CaptureKeyStep>{ModifierTap{kControlFlag, kCommandFlag}}));
  EXPECT_EQ(chord_hold_key(list({"Control+Command"})),
            HoldKey(HoldModifiers{kControlFlag | kCommandFlag}));
  EXPECT_EQ(chord_hold_key(list({"Control+Option+V"})), HoldKey(HoldKeyCode{9, control_option}));
  EXPECT_EQ(chord_hold_key(list({"Shift", "Shift"})), HoldKey(HoldModifiers{kShiftFlag}));
  EXPECT_EQ(chord_hold_key(list({"Shift", "Control"})), HoldKey(HoldNone{}));
  EXPECT_EQ(chord_hold_key(list({})), HoldKey(HoldNone{}));
  // "Alt" as a key is a modifier for holding but no key for pressing.
  EXPECT_EQ(chord_hold_key(list({"Control+Alt"})), HoldKey(HoldModifiers{control_option}));
  EXPECT_FALSE(capture_key_steps(list({"Control+Alt"})));
  EXPECT_TRUE(capture_key_steps(list({"Control+Option"})));
  EXPECT_FALSE(capture_key_steps(list({"Control+Option+Home"})));
  EXPECT_EQ(capture_key_steps(list({"Shift+?"})),
            (std::vector<CaptureKeyStep>{KeyStep{44, kShiftFlag}}));
}

TEST(CaptureChord, ShortcutKeysFallBackToDoubleTapShift) {
  ModifierTap shift{0, kShiftFlag};
  EXPECT_TRUE(chord_shortcut_keys(list({})).empty());
  EXPECT_EQ(chord_shortcut_keys(list({"Control+F5"})), (std::vector<CaptureKeyStep>{shift, shift}));
}

TEST(CaptureChord, ModifierLabels) {
  EXPECT_EQ(modifier_label("cmd"), "Super");
  EXPECT_EQ(modifier_label("CONTROL"), "Ctrl");
  EXPECT_EQ(modifier_label("option"), "Alt");
  EXPECT_EQ(modifier_label("Shift"), "\u21e7");
  EXPECT_EQ(modifier_label("super"), std::nullopt);
}

std::vector<std::string_view> display_tokens(std::string_view chord) {
  std::vector<std::string_view> tokens;
  for (const std::string_view token : chord_display_tokens(chord)) tokens.push_back(token);
  return tokens;
}

TEST(CaptureChord, DisplayTokens) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(display_tokens("Control+Shift"), (V{"Ctrl", "\u21e7"}));
  EXPECT_EQ(display_tokens("CMD+k"), (V{"Super", "k"}));
  EXPECT_EQ(display_tokens("super+K"), (V{"super", "K"}));
  EXPECT_EQ(display_tokens("Alt"), (V{"Alt"}));
  EXPECT_EQ(display_tokens("Ctrl+"), (V{"Ctrl", ""}));
  EXPECT_EQ(display_tokens(""), (V{""}));
  // The plus key, as the recorder stores it, stays one token.
  EXPECT_EQ(display_tokens("Control++"), (V{"Ctrl", "+"}));
  EXPECT_EQ(display_tokens("+"), (V{"+"}));
  EXPECT_EQ(display_tokens("a+++"), (V{"a", "", "+"}));
  EXPECT_EQ(display_tokens("a+b+"), (V{"a", "b", ""}));
}

TEST(CaptureChord, DisplayTokensAreCutAsTheWalkReachesThem) {
  auto tokens = chord_display_tokens("Mod+Alt+x");
  auto at = tokens.begin();
  EXPECT_EQ(*at, "Super");
  EXPECT_EQ(*++at, "Alt");
  EXPECT_EQ(*++at, "x");
  EXPECT_TRUE(++at == std::default_sentinel);
  static_assert(std::input_iterator<ChordDisplayTokens::iterator>);
}

struct KeyNameCase {
  const char* in;
  const char* out;
};

TEST(BindingChord, NormalizesKeyNames) {
  const KeyNameCase cases[] = {
      {" ", "Space"},       {"esc", "Escape"},    {"Return", "Enter"},  {"a", "A"},
      {"\u00e9", "\u00c9"}, {"\u00df", "\u00df"}, {"f5", "F5"},         {"f12", "F12"},
      {"f13", "f13"},       {"F05", "F05"},       {"F0", "F0"},         {"/", "/"},
      {"Slash", "Slash"},   {"Home", "Home"},     {"PgDn", "PageDown"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_key_name(c.in), c.out) << c.in;
}

TEST(BindingChord, PrintsCanonicalForm) {
  const KeyNameCase cases[] = {
      {"cmd + shift + k", "Mod+Shift+K"},
      {"ctrl+alt+del", "Control+Alt+Delete"},
      {"Control+Mod+X", "Control+Meta+X"},
      {"Mod+Esc", "Mod+Escape"},
      {"mod+f12", "Mod+F12"},
      {"mod+f13", "Mod+f13"},
      {" Mod + Shift + k ", "Mod+Shift+K"},
      {"Super+K", "K"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_binding_chord(c.in), c.out) << c.in;
  BindingChord chord = parse_binding_chord("Control+Mod+Alt+Shift+PgUp");
  EXPECT_EQ(parse_binding_chord(format_binding_chord(chord)), chord);
}

TEST(BindingChord, MatchesEvents) {
  struct Case {
    const char* chord;
    BindingKeyEvent event;
    bool matches;
  };
  const Case cases[] = {
      {"Mod+Z", {.key = "z", .mod = true}, true},
      {"Mod+Z", {.key = "z", .shift = true, .mod = true}, false},
      {"A", {.key = "a"}, true},
      {"E", {.key = "\u00e9"}, false},
      {"Shift+/", {.key = "?", .shift = true}, true},
      {"Enter", {.key = "Return"}, true},
      {"ArrowDown", {.key = "Down", .shift = true}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(binding_chord_matches(c.chord, c.event), c.matches)
        << c.chord << " / " << c.event.key;
}

TEST(BindingChord, ChordFromEventRejectsLoneModifiers) {
  EXPECT_EQ(binding_chord_from_event({.key = "Shift", .shift = true}), std::nullopt);
  EXPECT_EQ(binding_chord_from_event({.key = "k", .mod = true}), "Mod+K");
  EXPECT_EQ(binding_chord_from_event({.key = "Esc", .alt = true}), "Alt+Escape");
}

TEST(BindingChord, DisplayLabels) {
  const KeyNameCase cases[] = {
      {"Shift+Slash", "?"},
      {"Mod+Backspace", "Ctrl \u232b"},
      {"Mod+Shift+S", "Ctrl \u21e7 S"},
      {"Mod+Control+K", "Ctrl K"},
      {"Alt+ArrowUp", "Alt \u2191"},
      {"Escape", "Esc"},
  };
  for (const auto& c : cases) EXPECT_EQ(chord_display_label(c.in), c.out) << c.in;
}

TEST(CaptureChord, Labels) {
  EXPECT_EQ(capture_chord_label(list({"Shift", "Shift"}), i18n::kEnglish), "\u21e7 \u21e7");
  EXPECT_EQ(capture_chord_label(list({"Control+Option+V"}), i18n::kEnglish), "Ctrl Alt V");
  EXPECT_EQ(capture_chord_label(list({"Mod+Super+K"}), i18n::kEnglish), "Super Super K");
  EXPECT_EQ(capture_chord_label(list({}), i18n::kEnglish), "Off");
}

TEST(ModifierWords, CanonicalWordsAndPrefixes) {
  EXPECT_EQ(canonical_modifier_word("Alt"), "Option");
  EXPECT_EQ(canonical_modifier_word("Meta"), "Command");
  EXPECT_EQ(canonical_modifier_word("Super"), std::nullopt);
  EXPECT_TRUE(has_modifier_prefix("Control+"));
  EXPECT_FALSE(has_modifier_prefix("control+V"));
  EXPECT_EQ(parse_binding_modifier("CommandOrControl"), BindingModifier::mod);
}

}  // namespace
}  // namespace kiv::keys
