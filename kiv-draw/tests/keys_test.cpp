/*
 * Sends key events to draw_key_input and checks both its outcome and the change in the document.
 * Some outcomes, such as close, copy_image and save_to_note, are requests handed back to the
 * caller, while handled means the document dealt with the key itself. What a key does depends on
 * the state set up first: a pending offer, a running gesture, the selection or a text being
 * edited.
 */
#include "kiv-draw/keys.h"

#include <gtest/gtest.h>

#include "draw_fixtures.h"
#include "kiv-draw/pointer.h"
#include "kiv-draw/selection.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

// Carries text as UTF-8, which may hold several bytes or characters, whereas chord below carries a
// single code point with control held.
DrawKeyEvent typed(std::string text) {
  return {TypedText{std::move(text)}};
}
DrawKeyEvent named(DrawNamedKey key, bool control = false, bool shift = false) {
  DrawKeyEvent e{key};
  e.control = control;
  e.shift = shift;
  return e;
}
DrawKeyEvent chord(char32_t c, bool shift = false) {
  DrawKeyEvent e{CharacterKey{c}};
  e.control = true;
  e.shift = shift;
  return e;
}

// The layers are set up together and must fall in a fixed order: offer, gesture, selection, and
// only then a request to close. The selection has to outlive the pen press, or the third escape
// would already return close.
TEST(DrawKeys, EscapeStepsBackOneLayerAtATime) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{10, 10}));
  doc.selection = {1};
  ASSERT_TRUE(offer_image(doc, testing::write_png_rgba(1, 1, {1, 2, 3, 255})));
  pointer_press(doc, {100, 100}, {}, 1, false);  // starts a pen stroke
  const auto escape = named(DrawNamedKey::escape);
  EXPECT_EQ(draw_key_input(doc, escape), DrawKeyOutcome::handled);
  EXPECT_FALSE(doc.offer);
  EXPECT_TRUE(doc.gesture);
  EXPECT_EQ(draw_key_input(doc, escape), DrawKeyOutcome::handled);
  EXPECT_FALSE(doc.gesture);
  EXPECT_EQ(doc.items.size(), 1u);  // the cancelled stroke is gone
  EXPECT_EQ(draw_key_input(doc, escape), DrawKeyOutcome::handled);
  EXPECT_TRUE(doc.selection.empty());
  EXPECT_EQ(draw_key_input(doc, escape), DrawKeyOutcome::close);
}

TEST(DrawKeys, SaveAndCopyNeedItems) {
  DrawDoc doc = draw_new_doc(false);
  const auto revision = doc.revision;
  EXPECT_EQ(draw_key_input(doc, chord(U'c')), DrawKeyOutcome::handled);
  EXPECT_EQ(draw_key_input(doc, named(DrawNamedKey::enter, true)), DrawKeyOutcome::handled);
  // With nothing to copy or save, both keys are still consumed, and each raises the revision by
  // one.
  EXPECT_EQ(doc.revision, revision + 2);
  add(doc, item(1, Box{10, 10}));
  EXPECT_EQ(draw_key_input(doc, chord(U'c')), DrawKeyOutcome::copy_image);
  EXPECT_EQ(draw_key_input(doc, named(DrawNamedKey::enter, true)), DrawKeyOutcome::save_to_note);
  // Paste isn't consumed here, even with items present, so the caller can act on it.
  EXPECT_EQ(draw_key_input(doc, chord(U'v')), DrawKeyOutcome::not_handled);
}

TEST(DrawKeys, ToolLettersAndOtherTypedKeys) {
  struct Case {
    std::string text;
    DrawKeyOutcome outcome;
    DrawTool tool;
  };
  // Upper and lower case both choose a tool. A new document already holds the pen, so "b" leaves
  // the tool as it was but still counts as handled and raises the revision; unknown letters,
  // non-ASCII characters and longer texts must leave both alone.
  const Case cases[] = {
      {"A", DrawKeyOutcome::handled, DrawTool::arrow},
      {"r", DrawKeyOutcome::handled, DrawTool::box},
      {"b", DrawKeyOutcome::handled, DrawTool::pen},
      {"\xc3\xa9", DrawKeyOutcome::not_handled, DrawTool::pen},
      {"ab", DrawKeyOutcome::not_handled, DrawTool::pen},
      {"q", DrawKeyOutcome::not_handled, DrawTool::pen},
  };
  for (const Case& c : cases) {
    DrawDoc doc = draw_new_doc(false);
    const auto revision = doc.revision;
    EXPECT_EQ(draw_key_input(doc, typed(c.text)), c.outcome) << c.text;
    EXPECT_EQ(doc.tool, c.tool) << c.text;
    EXPECT_EQ(doc.revision > revision, c.outcome != DrawKeyOutcome::not_handled) << c.text;
  }
  DrawDoc doc = draw_new_doc(false);
  draw_key_input(doc, typed(" "));
  EXPECT_TRUE(doc.space_held);
  draw_key_input(doc, typed("3"));
  EXPECT_EQ(doc.current_size, InkSize::large);
}

TEST(DrawKeys, HandToolIsNotOfferedWhileAnnotating) {
  DrawDoc doc = draw_new_doc(true);
  set_image_underlay(doc, {1, 1, {0, 0, 0, 255}});
  // The key is consumed rather than passed on, yet the tool stays the pen.
  EXPECT_EQ(draw_key_input(doc, typed("h")), DrawKeyOutcome::handled);
  EXPECT_EQ(doc.tool, DrawTool::pen);
}

TEST(DrawKeys, TypingIntoATextBox) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Text{"", 1}));
  doc.selection = {1};
  EXPECT_EQ(draw_key_input(doc, named(DrawNamedKey::enter)), DrawKeyOutcome::handled);
  // Stops the test if editing didn't start, because the letters below would otherwise be taken as
  // tool keys.
  ASSERT_TRUE(doc.editing_text);
  for (const char* t : {"a", "r", "t", "\xe2\x82\xac"}) draw_key_input(doc, typed(t));
  draw_key_input(doc, named(DrawNamedKey::enter));
  draw_key_input(doc, typed("x"));
  // The text is now "art€", a line feed and "x". Delete is consumed but removes nothing, so the
  // three backspaces take the "x", the line feed and the three-byte euro sign, leaving "art".
  EXPECT_EQ(draw_key_input(doc, named(DrawNamedKey::delete_key)), DrawKeyOutcome::handled);
  EXPECT_EQ(draw_key_input(doc, chord(U'z')), DrawKeyOutcome::not_handled);
  draw_key_input(doc, named(DrawNamedKey::backspace));
  draw_key_input(doc, named(DrawNamedKey::backspace));
  draw_key_input(doc, named(DrawNamedKey::backspace));  // the whole euro sign
  EXPECT_EQ(std::get<Text>(doc.items.at(1).shape).text, "art");
  // Counted after the typing, so the extra step found below is the one recorded when escape ends
  // the edit.
  const auto steps = doc.undo_steps.size();
  EXPECT_EQ(draw_key_input(doc, named(DrawNamedKey::escape)), DrawKeyOutcome::handled);
  EXPECT_FALSE(doc.editing_text);
  EXPECT_EQ(doc.undo_steps.size(), steps + 1);  // the whole edit is one step
}

TEST(DrawKeys, ControlShiftBackspaceClearsEverythingAsOneStep) {
  DrawDoc doc = draw_new_doc(false);
  for (std::uint64_t id = 1; id <= 3; ++id) add(doc, item(id, Box{5, 5}));
  // Control alone isn't enough; shift is what separates clearing the drawing from an ignored key.
  EXPECT_EQ(draw_key_input(doc, named(DrawNamedKey::backspace, true)), DrawKeyOutcome::not_handled);
  EXPECT_EQ(draw_key_input(doc, named(DrawNamedKey::backspace, true, true)),
            DrawKeyOutcome::handled);
  EXPECT_TRUE(doc.items.empty());
  draw_key_input(doc, chord(U'z'));
  // add made one step per box, so getting all three back with a single undo shows that the
  // clearing was one step of its own.
  EXPECT_EQ(doc.items.size(), 3u);
  draw_key_input(doc, chord(U'z', true));
  EXPECT_TRUE(doc.items.empty());
}

TEST(DrawKeys, ArrowsNudgeTheSelection) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{5, 5}, 10, 10));
  const auto steps = doc.undo_steps.size();
  draw_key_input(doc, named(DrawNamedKey::arrow_left));
  EXPECT_EQ(doc.undo_steps.size(), steps);  // nothing selected: no step
  doc.selection = {1};
  draw_key_input(doc, named(DrawNamedKey::arrow_left));
  draw_key_input(doc, named(DrawNamedKey::arrow_down, false, true));
  // A plain arrow moves by 4 (10 − 4 = 6) and shift makes it 32 (10 + 32 = 42).
  EXPECT_EQ(doc.items.at(1).offset.x, 6);
  EXPECT_EQ(doc.items.at(1).offset.y, 42);
  EXPECT_EQ(draw_key_input(doc, named(DrawNamedKey::delete_key)), DrawKeyOutcome::handled);
  EXPECT_TRUE(doc.items.empty());
}

}  // namespace
}  // namespace kiv::draw
