// The editing keys as Linux text fields have them: Control is the one
// command modifier (it sets both `command` and `control`), Ctrl+arrows go by
// words, Home/End by lines and Ctrl+Home/End to the text's ends.

#include <gtest/gtest.h>

#include "oskel/edit_action.h"
#include "oskel/edit_model.h"

namespace oskel {
namespace {

// Designated initializers must follow the declaration order, so the tables below write shift
// before ctrl; reordering these fields would stop them compiling.
struct Mods {
  bool shift = false, ctrl = false, alt = false;
};

// Leaves the text empty, so a test that types has to fill it in afterwards.
EditAction act(EditKey key, Mods m = {}) {
  EditAction a;
  a.key = key;
  a.shift = m.shift;
  a.command = a.control = m.ctrl;  // as the key input makes them from Control
  a.alt = m.alt;
  return a;
}

TEST(EditLinuxKeys, ReachOfEachKeyAndModifier) {
  using R = EditReach;
  // Shift extends a selection and leaves the reach of a move alone: Ctrl+Right is a word with or
  // without it. For deletion it widens the reach, so Ctrl+Backspace takes a word and
  // Ctrl+Shift+Backspace goes to the line's edge. Alt works like Ctrl on Left and Backspace. Keys
  // that neither move nor delete have no reach.
  const struct {
    EditKey key;
    Mods mods;
    EditReach reach;
  } table[] = {
      {EditKey::left, {}, R::character},
      {EditKey::right, {.shift = true}, R::character},
      {EditKey::left, {.ctrl = true}, R::word},
      {EditKey::right, {.shift = true, .ctrl = true}, R::word},
      {EditKey::left, {.alt = true}, R::word},
      {EditKey::home, {}, R::line},
      {EditKey::end, {.shift = true}, R::line},
      {EditKey::home, {.ctrl = true}, R::text},
      {EditKey::end, {.shift = true, .ctrl = true}, R::text},
      {EditKey::up, {}, R::line},
      {EditKey::down, {.ctrl = true}, R::paragraph},
      {EditKey::backspace, {}, R::character},
      {EditKey::backspace, {.ctrl = true}, R::word},
      {EditKey::backspace, {.alt = true}, R::word},
      {EditKey::backspace, {.shift = true, .ctrl = true}, R::line},
      {EditKey::delete_forward, {}, R::character},
      {EditKey::delete_forward, {.ctrl = true}, R::word},
      {EditKey::delete_forward, {.shift = true, .ctrl = true}, R::line},
      {EditKey::enter, {.ctrl = true}, R::none},
      {EditKey::insert, {}, R::none},
  };
  for (const auto& row : table) {
    EXPECT_EQ(edit_key_reach(act(row.key, row.mods)), row.reach)
        << "key " << int(row.key) << " shift " << row.mods.shift << " ctrl " << row.mods.ctrl
        << " alt " << row.mods.alt;
  }
}

// What each key does to "one two\nthree four" with the caret in `at`.
TEST(EditLinuxKeys, WhatTheKeysDoToAMultiLineText) {
  // Offsets to read the table by: "one two" is 0..7 with the line feed at 7, "three" is 8..13,
  // "four" is 14..18, and 18 is the end.
  const std::string text = "one two\nthree four";
  // Word moves stop at the near edge of a space: Ctrl+Right from 0 stops at 3, and Ctrl+Delete at
  // 8 takes "three" but leaves the space before "four". Paragraph moves go on to the neighbour
  // when the caret is already at the edge: Ctrl+Up from 8 reaches 0, Ctrl+Down from 7 reaches 18.
  const struct {
    const char* what;
    EditKey key;
    Mods mods;
    uint64_t at;
    // A plain move or a deletion leaves the two equal. With Shift the anchor stays at `at` and the
    // caret may lie before it, as in 18 and 14.
    uint64_t anchor, caret;
    const char* after;  // nullptr: the text stays
  } cases[] = {
      {"ctrl+left goes to the word's start", EditKey::left, {.ctrl = true}, 18, 14, 14, nullptr},
      {"ctrl+shift+left selects the last word",
       EditKey::left,
       {.shift = true, .ctrl = true},
       18,
       18,
       14,
       nullptr},
      {"ctrl+right goes to the word's end", EditKey::right, {.ctrl = true}, 0, 3, 3, nullptr},
      {"ctrl+shift+right selects a word",
       EditKey::right,
       {.shift = true, .ctrl = true},
       4,
       4,
       7,
       nullptr},
      {"home goes to the line's start", EditKey::home, {}, 16, 8, 8, nullptr},
      {"end goes to the line's end", EditKey::end, {}, 1, 7, 7, nullptr},
      {"shift+home selects to the line's start",
       EditKey::home,
       {.shift = true},
       16,
       16,
       8,
       nullptr},
      {"ctrl+home goes to the text's start", EditKey::home, {.ctrl = true}, 16, 0, 0, nullptr},
      {"ctrl+end goes to the text's end", EditKey::end, {.ctrl = true}, 1, 18, 18, nullptr},
      {"ctrl+shift+end selects to the text's end",
       EditKey::end,
       {.shift = true, .ctrl = true},
       1,
       1,
       18,
       nullptr},
      {"ctrl+up goes to the paragraph's start", EditKey::up, {.ctrl = true}, 16, 8, 8, nullptr},
      {"ctrl+up at a start goes to the one before", EditKey::up, {.ctrl = true}, 8, 0, 0, nullptr},
      {"ctrl+down goes to the paragraph's end", EditKey::down, {.ctrl = true}, 1, 7, 7, nullptr},
      {"ctrl+down at an end goes to the next one's",
       EditKey::down,
       {.ctrl = true},
       7,
       18,
       18,
       nullptr},
      {"ctrl+backspace deletes a word",
       EditKey::backspace,
       {.ctrl = true},
       18,
       14,
       14,
       "one two\nthree "},
      {"ctrl+delete deletes a word",
       EditKey::delete_forward,
       {.ctrl = true},
       8,
       8,
       8,
       "one two\n four"},
      {"ctrl+shift+backspace deletes to the line's start",
       EditKey::backspace,
       {.shift = true, .ctrl = true},
       14,
       8,
       8,
       "one two\nfour"},
      {"ctrl+shift+delete deletes to the line's end",
       EditKey::delete_forward,
       {.shift = true, .ctrl = true},
       4,
       4,
       4,
       "one \nthree four"},
  };
  for (const auto& c : cases) {
    EditModel model = edit_model_from_str(text);
    model.line_mode = static_cast<uint8_t>(EditLineMode::multi_line);
    edit_set_selection(model, c.at, c.at);
    // Without a layout, lines end at line feeds alone, so Home from 16 goes to 8 whatever the
    // width of the field.
    edit_apply_action(model, act(c.key, c.mods), nullptr);
    EXPECT_EQ(model.anchor, c.anchor) << c.what;
    EXPECT_EQ(model.caret, c.caret) << c.what;
    EXPECT_EQ(model.text, c.after ? c.after : text) << c.what;
  }
}

// Checks that the backward selection, anchor 8 and caret 4, is replaced as a whole: an insert that
// looked at the caret alone would leave "milk" in the text.
TEST(EditLinuxKeys, TypingOverAWordSelectedWithCtrlShiftLeft) {
  EditModel model = edit_model_from_str("Buy milk");
  edit_set_selection(model, 8, 8);
  edit_apply_action(model, act(EditKey::left, {.shift = true, .ctrl = true}), nullptr);
  EditAction typed = act(EditKey::insert);
  typed.text = "bread";
  edit_apply_action(model, typed, nullptr);
  EXPECT_EQ(model.text, "Buy bread");
}

}  // namespace
}  // namespace oskel
