// The window's text selection: presses, drags, select-all, the selected
// text and its copy, over real laid-out text.

#include "selection/text_selection.h"

#include <gtest/gtest.h>

#include <cstring>

#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/pointer_input.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/select_all.h"
#include "oskel-runtime/selected_text.h"
#include "oskel-runtime/wheel_routing.h"
#include "pointer_fixture.h"
#include "selection/selection_pointer.h"
#include "selection/selection_requests.h"

namespace oskel {
namespace {

// The key is what index_of and point_at search for, and it also becomes part of the node's path,
// so keys must be unique within one view for the lookups to find the intended text.
Element text(std::string_view key, std::string_view content) {
  return text_element(content).key(key).selectable();
}

// Texts under one such root can be selected together. A text with no root around it forms a
// selection only within itself, and a nested root keeps its texts out of the outer one.
Element root(std::string_view key) {
  return Element().column().key(key).selection_root();
}

// Adds the selection's needs to the pointer fixture: finding nodes by key, turning a byte offset
// into a window point, clicks at chosen times, and whole frames. Tests state positions as text
// offsets, so they do not depend on font metrics.
struct SelectionFixture : PointerFixture {
  // Scans the nodes in tree order and returns the first match. The index holds only for the tree
  // as it stands, so look it up again after a new view is shown. Most callers dereference the
  // result directly, which requires the key to exist.
  std::optional<uint32_t> index_of(std::string_view key) {
    for (uint32_t i = 0; i < core().tree.nodes.size(); ++i)
      if (core().tree.nodes[i].key && *core().tree.nodes[i].key == key) return i;
    return std::nullopt;
  }

  // A window point on the character at `offset` of the text keyed `key`.
  std::array<float, 2> point_at(std::string_view key, uint64_t offset) {
    // Needs a node that exists and has been laid out: neither the index nor the layout is checked
    // before it is dereferenced.
    const RetainedNode& n = core().tree.nodes[*index_of(key)];
    const Layout& layout = *n.text_layout;
    // The last line is the fallback for an offset no line covers, such as the end of the whole
    // text, because the test below leaves each line's end out.
    const Line* line = &layout.lines.back();
    for (const Line& l : layout.lines)
      if (offset >= l.text_start && offset < l.text_end) {
        line = &l;
        break;
      }
    float x = line->metrics.offset + line->metrics.align_offset;
    float advance = 0;
    // Adds up the advances of the atoms before `offset`. If no atom starts at or after it, x ends
    // at the line's right edge and `advance` stays 0, so the point sits on that edge.
    for (uint32_t a = line->atom_start; a < line->atom_end; ++a) {
      if (layout.atoms[a].text_start >= offset) {
        advance = layout.atoms[a].advance;
        break;
      }
      x += layout.atoms[a].advance;
    }
    // Layout metrics are in device pixels, while the node's rectangle and insets are already in
    // window units, so only the metrics are divided.
    const float d = core().window.device_scale;
    // A quarter of the way into the character keeps the point in its left half, so hit testing
    // that rounds to the nearer edge gives `offset` and not the one after it. Vertically it takes
    // the middle of the line.
    return {n.window_rect[0] + n.insets[0] + (x + advance / 4) / d,
            n.window_rect[1] + n.insets[1] + (line->metrics.top + line->metrics.bottom) / 2 / d};
  }

  void press_at(double t, std::array<float, 2> p) {
    // The time must be set before the press, since the gap between presses decides whether they
    // count as one multiple click.
    at(t);
    pointer_press(core(), p[0], p[1]);
  }
  void click_at(double t, std::array<float, 2> p) {
    press_at(t, p);
    // Releases at the very point of the press, so no drag takes place between the two.
    pointer_release_entry(core(), p[0], p[1]);
  }

  // Moves this fixture's own clock on by a sixtieth of a second and hands it to the core before
  // the tick. This clock is separate from the times given to press_at.
  void frame() {
    now += 1.0 / 60;
    core().frame.fallback_frame_time = now;
    frame_tick(core(), 0, 1.0 / 60);
  }
  double now = 1.0;

  std::string selected() {
    const auto s = current_selection(core());
    // The marker tells "no selection" apart from a selection whose text is empty.
    return s ? s->text : "<none>";
  }
};

// Shows a view through the window's own frames (commits, repairs, paint).
void core_view(SelectionFixture& f, std::function<Element(Cx&)> view) {
  // The core keeps the view and runs it again in later frames, so anything the view captures by
  // reference must live as long as the fixture is used. The dirty flag makes the next frame build
  // it.
  f.core().frame.view = std::move(view);
  f.core().tree.dirty = 1;
  f.frame();
}

Element two_texts(Cx&) {
  return root("root").child(text("a", "hello world")).child(text("b", "one\ntwo\nthree"));
}

// A text shown zoomed (a scale or presence animation) is pressed where its
// characters show: the point, paddings included, is taken back through the
// zoom.
TEST(TextOffsets, APressInAZoomedTextLandsOnTheCharacterUnderThePointer) {
  // One enlarging and one shrinking zoom, so that multiplying where dividing is needed, or leaving
  // the zoom out, gives a wrong offset in at least one run.
  for (const float zoom : {2.0f, 0.5f}) {
    SCOPED_TRACE(zoom);
    SelectionFixture f;
    f.show([](Cx&) { return root("r").child(text("a", "abcdefghij").padding(6).width(300)); });
    const uint32_t a = *f.index_of("a");
    const auto at = f.point_at("a", 6);  // unzoomed
    const RetainedNode& n = f.core().tree.nodes[a];
    // The painted rectangle is changed by hand below, so the paint data must already hold an entry
    // for this node.
    ASSERT_LT(a, f.core().paint.rects.size());
    // Zoomed about the node's top left corner.
    Vec4& painted = f.core().paint.rects[a];
    painted.z *= zoom;
    painted.w *= zoom;
    // The rectangle and the scale describe the same zoom and are changed together; with only one
    // of them set, the way back from window point to text offset would not be consistent.
    f.core().paint.states[a].zoom.scale = zoom;
    const float x0 = painted.x / f.core().window.device_scale;
    const float y0 = painted.y / f.core().window.device_scale;
    // Only the distance from the corner grows with the zoom: a point 40 units right of the corner
    // shows 80 units right of it at zoom 2, and 20 at zoom 0.5.
    const float x = x0 + (at[0] - n.window_rect[0]) * zoom;
    const float y = y0 + (at[1] - n.window_rect[1]) * zoom;
    EXPECT_EQ(node_offset_at_point(f.core(), a, x, y), 6u);
    // The same point goes through a real press as well, to show that the anchor is set through the
    // same zoom as the direct lookup.
    f.press_at(1.0, {x, y});
    EXPECT_EQ(f.core().selection.state.anchor_offset, 6u);
  }
}

// A key handler of the focused element reads what is selected when its key
// comes, through its context.
TEST(CurrentSelection, AFocusedElementsKeyHandlerReadsTheSelectedText) {
  SelectionFixture f;
  std::string seen = "<not called>";
  f.show([&seen](Cx&) {
    KeyHandler on_key([&seen](const StateAccess& access, const KeyInput&) {
      const std::shared_ptr<const TextSelection>& s = access.context->requests->selection;
      seen = s ? s->text : "<none>";
      return true;
    });
    return root("r")
        .child(text("a", "some words"))
        .child(Element().key("pad").size(50, 20).focusable().on_key(std::move(on_key)));
  });
  focus_element(f.core(), f.core().tree.nodes[*f.index_of("pad")].path, false);
  // Bytes 5 up to but not including 10 of "some words" are "words". The request names the text by
  // its key, and the focus stays on the other element, "pad".
  apply_selection_request(f.core(), SelectRangeRequest{"a", 5, 10});
  handle_key_event(f.core(), KeySignal::key({}, true, false, 1), KeyInput{KeyValue::typed("x"), {}},
                   0xFFFFFFFF, std::nullopt);
  // Pending work has to be applied before `seen` is read, so that a handler queued by the key
  // event has run.
  f.apply_pending();
  EXPECT_EQ(seen, "words");
}

TEST(TextSelection, ClicksSelectCharacterWordAndLine) {
  struct Case {
    const char* name;
    const char* key;
    uint64_t offset;
    int clicks;
    const char* expected;
  };
  // Offsets in "b" count its line feeds: "one" is 0 to 3, "two" 4 to 7 and "three" 8 to 13. Offset
  // 5 is therefore in the middle line and 9 in the last. Offset 10 in "a" is the final "d".
  const Case cases[] = {
      {"one click selects nothing", "a", 3, 1, "<none>"},
      {"double click on the last character", "a", 10, 2, "world"},
      {"double click on the first word", "a", 1, 2, "hello"},
      {"triple click on the middle line", "b", 5, 3, "two"},
      {"four clicks stay on the line", "b", 9, 4, "three"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh fixture, so clicks of the previous case cannot add to this one's
    // count.
    SelectionFixture f;
    f.show(two_texts);
    // The clicks come a tenth of a second apart at the same point, close enough in time and place
    // to count as one series.
    for (int i = 0; i < c.clicks; ++i) f.click_at(10.0 + 0.1 * i, f.point_at(c.key, c.offset));
    EXPECT_EQ(f.selected(), c.expected) << c.name;
    EXPECT_FALSE(f.core().selection.state.dragging) << c.name;
  }
}

TEST(TextSelection, SlowClicksOrClicksApartStartOver) {
  SelectionFixture f;
  f.show(two_texts);
  f.click_at(1.0, f.point_at("a", 1));
  f.click_at(2.0, f.point_at("a", 1));  // after the interval
  EXPECT_EQ(f.selected(), "<none>");
  // Only a tenth of a second after the last click, so distance alone is what starts the count
  // again here.
  f.click_at(2.1, f.point_at("a", 8));  // far away
  EXPECT_EQ(f.selected(), "<none>");
  // The far click counted as the first of a new series, so this one makes it a double click and
  // selects the word around offset 8.
  f.click_at(2.2, f.point_at("a", 8));
  EXPECT_EQ(f.selected(), "world");
}

TEST(TextSelection, DragMovesTheFocusAcrossTexts) {
  SelectionFixture f;
  f.show(two_texts);
  f.press_at(1.0, f.point_at("a", 6));
  auto p = f.point_at("b", 2);
  handle_pointer_move(f.core(), p[0], p[1]);
  // The anchor is at 6 in "a", which leaves "world"; the focus at 2 in "b" adds "on". The line
  // feed joins the two stacked texts and belongs to neither.
  EXPECT_EQ(f.selected(), "world\non");
  EXPECT_FALSE(current_selection(f.core())->backward);
  // Below every line: the end of the last text.
  handle_pointer_move(f.core(), p[0], 590);
  EXPECT_EQ(f.selected(), "world\none\ntwo\nthree");
  // Back before the anchor: the selection runs backwards.
  p = f.point_at("a", 2);
  handle_pointer_move(f.core(), p[0], p[1]);
  // The anchor is still 6 and the focus is now 2, so the stretch is bytes 2 to 6 of "hello world":
  // "llo" and the space. The text reads forwards even though `backward` is set.
  EXPECT_EQ(f.selected(), "llo ");
  EXPECT_TRUE(current_selection(f.core())->backward);
  pointer_release_entry(f.core(), p[0], p[1]);
  // The release ends the drag but leaves the selection as the last move made it.
  EXPECT_FALSE(f.core().selection.state.dragging);
  EXPECT_EQ(f.selected(), "llo ");
}

TEST(TextSelection, WordDragKeepsThePressedWord) {
  SelectionFixture f;
  f.show(two_texts);
  f.click_at(1.0, f.point_at("a", 8));
  // The second press is held, which makes the selection unit a word: "world", bytes 6 to 11.
  f.press_at(1.1, f.point_at("a", 8));
  const auto p = f.point_at("a", 1);
  handle_pointer_move(f.core(), p[0], p[1]);
  // The pointer is in "hello", before the anchor. The pressed word stays selected to its end and
  // the focus goes out to the start of its own word, giving 0 to 11. Anchoring at the pressed
  // offset 8 would have lost "rld".
  EXPECT_EQ(f.selected(), "hello world");
}

TEST(TextSelection, ShiftPressExtendsFromTheAnchor) {
  SelectionFixture f;
  f.show(two_texts);
  f.click_at(1.0, f.point_at("a", 1));
  f.click_at(1.1, f.point_at("a", 1));
  ASSERT_EQ(f.selected(), "hello");
  // The modifier state stays in the window until the next signal, so it applies to the press below
  // and must be cleared again afterwards.
  handle_key_signal(f.core(), KeySignal::modifiers_changed({.shift = 1}));
  // The time is far from the double click, so this is a single click that only Shift turns into an
  // extension. The anchor word "hello" is kept from its start, and the focus goes to 2 in "b".
  f.click_at(3.0, f.point_at("b", 2));
  EXPECT_EQ(f.selected(), "hello world\non");
  handle_key_signal(f.core(), KeySignal::modifiers_changed({}));
  f.click_at(5.0, f.point_at("b", 2));  // without Shift: a new, empty selection
  EXPECT_EQ(f.selected(), "<none>");
}

TEST(TextSelection, DragIntoTheGapBetweenLinesTakesTheNearerEdge) {
  SelectionFixture f;
  f.show([](Cx&) { return root("r").gap(30).child(text("a", "upper")).child(text("b", "lower")); });
  const RetainedNode& a = f.core().tree.nodes[*f.index_of("a")];
  // The middle of the 30 unit gap is equally far from both lines, so the side the anchor is on has
  // to decide.
  const float gap_y = a.window_rect[3] + 15;
  // The anchor above the gap: the focus goes to the end of the upper line.
  f.press_at(1.0, f.point_at("a", 2));
  handle_pointer_move(f.core(), 20, gap_y);
  // Bytes 2 to 5 of "upper". The focus is the end of the line whatever character lies above x 20.
  EXPECT_EQ(f.selected(), "per");
  pointer_release_entry(f.core(), 20, gap_y);
  // The anchor below it: the start of the lower line.
  f.press_at(3.0, f.point_at("b", 2));
  handle_pointer_move(f.core(), 20, gap_y);
  EXPECT_EQ(f.selected(), "lo");
}

// Texts scrolled wholly out of their viewport are no place for a drag's
// focus; a text partly scrolled out still is.
TEST(TextSelection, ADragFocusesOnlyTextsThatShowInTheirViewport) {
  SelectionFixture f;
  core_view(f, [](Cx&) {
    // Five texts of 40 units in a viewport of 100. Scrolled by 20, they lie at -20, 20, 60, 100
    // and 140 from its top: "zero" is half hidden, "one" and "two" show, and "three" starts
    // exactly at the bottom edge.
    Element view = Element().key("view").width(300).height(100).column().scroll();
    for (const char* word : {"zero", "one", "two", "three", "four"})
      view = std::move(view).child(text(word, word).height(40));
    return root("r").child(std::move(view));
  });
  viewport_scroll_entry(f.core(), *f.index_of("view")).y = 20;
  // The shown rectangles read below come from what was painted, so a frame has to run after the
  // scroll position changes.
  f.frame();
  const auto shown = [&](std::string_view key) {
    return node_shown_rect(f.core(), *f.index_of(key));
  };
  // "zero" shows its lower half, "three" lies wholly below the viewport.
  ASSERT_LT(shown("zero")[1], shown("view")[1]);
  ASSERT_GE(shown("three")[1], shown("view")[3]);
  const auto one = shown("one");
  // One unit inside the left edge anchors the drag at the start of "one".
  f.press_at(1.0, {one[0] + 1, (one[1] + one[3]) / 2});
  const auto zero = shown("zero");
  // Five units above the lower edge of "zero" lies in the half that still shows. Only the
  // beginning of the result is checked, as the anchor at the start of "one" adds no characters of
  // its own.
  handle_pointer_move(f.core(), zero[0] + 1, zero[3] - 5);
  EXPECT_TRUE(f.selected().starts_with("zero")) << "a text partly scrolled out takes the focus";
  const auto three = shown("three");
  // This point is inside the rectangle of "three" but below the viewport. Treating it as a hit
  // would bring hidden text into the selection.
  handle_pointer_move(f.core(), three[0] + 10, (three[1] + three[3]) / 2);
  EXPECT_EQ(f.selected(), "one\ntwo") << "below what shows: the end of the last text shown";
  pointer_release_entry(f.core(), three[0] + 10, (three[1] + three[3]) / 2);
}

// Painted texts their viewport hides wholly drop out, in the order asked;
// a node never painted keeps its layout rectangle.
TEST(TextSelection, VisibleNodeRectsLeaveOutTextsScrolledOutOfView) {
  SelectionFixture f;
  core_view(f, [](Cx&) {
    Element view = Element().key("view").width(300).height(100).column().scroll();
    for (const char* word : {"zero", "one", "two", "three", "four"})
      view = std::move(view).child(text(word, word).height(40));
    return root("r").child(std::move(view));
  });
  viewport_scroll_entry(f.core(), *f.index_of("view")).y = 20;
  f.frame();
  // Asked in neither tree order nor screen order, so a result sorted by either would show up:
  // "two" must come before "zero".
  const std::vector<uint32_t> asked{*f.index_of("two"), *f.index_of("four"), *f.index_of("zero"),
                                    *f.index_of("three")};
  std::vector<uint32_t> got;
  for (const VisibleNodeRect& r : visible_node_rects(f.core(), asked)) {
    got.push_back(r.node);
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}), node_shown_rect(f.core(), r.node));
  }
  EXPECT_EQ(got, (std::vector{*f.index_of("two"), *f.index_of("zero")}));
  // With every painted flag cleared, no node has a painted place to judge by, so all four are
  // returned, including the two that were left out above.
  f.core().paint.painted.assign(f.core().paint.painted.size(), 0);
  EXPECT_EQ(visible_node_rects(f.core(), asked).size(), asked.size());
}

TEST(TextSelection, TextWithoutRootSelectsOnlyWithinItself) {
  SelectionFixture f;
  f.show([](Cx&) { return Element().column().child(text("a", "alpha")).child(text("b", "beta")); });
  f.press_at(1.0, f.point_at("a", 1));
  const auto p = f.point_at("b", 2);
  handle_pointer_move(f.core(), p[0], p[1]);
  const std::string got = f.selected();
  // Nothing of "beta" may appear, not even its first two letters, which are what a drag to offset
  // 2 would have added. How much of "alpha" is selected is left open.
  EXPECT_TRUE(got.find("beta") == std::string::npos && got.find("be") == std::string::npos) << got;
}

// A text with no selection root around it, wrapped in a padded card, with
// frames running between the pointer's events as they do on screen.
TEST(TextSelection, ADragOverTextOfItsOwnSelectsWhatItCrossesWhileFramesRun) {
  SelectionFixture f;
  core_view(f, [](Cx&) {
    return Element().key("page").column().padding(20).child(
        Element().key("card").padding(12).child(text_element("Select these words, then copy them")
                                                    .key("sample")
                                                    .wrap()
                                                    .selectable()
                                                    .cursor(CursorKind::Text)));
  });
  const auto from = f.point_at("sample", 0);
  // Slightly left of the point on the first character, as a hand might press; the anchor must
  // still be offset 0 for the whole sentence to come out at the end.
  f.press_at(1.0, {from[0] - 2, from[1]});
  f.frame();
  for (uint64_t at : {6u, 12u, 20u, 33u}) {
    const auto p = f.point_at("sample", at);
    // No frame may be owed before the move, or the return value checked below could stem from
    // earlier work and not from this move.
    ASSERT_FALSE(f.core().frame.needs_frame) << at;
    // Nothing is queued for plain text, yet the grown highlight must be drawn.
    PointerInput move;
    move.x = p[0];
    move.y = p[1];
    EXPECT_TRUE(handle_pointer_input(f.core(), move)) << at;
    f.frame();
  }
  const auto end = f.point_at("sample", 33);
  // Offset 33 is the last character of the 34 byte sentence. Moving 40 units past it puts the
  // focus at 34, the end, so the last letter is included.
  handle_pointer_move(f.core(), end[0] + 40, end[1]);
  f.frame();
  EXPECT_EQ(f.selected(), "Select these words, then copy them");
  pointer_release_entry(f.core(), end[0] + 40, end[1]);
  f.frame();
  EXPECT_EQ(f.selected(), "Select these words, then copy them");
}

TEST(TextSelection, PressOutsideSelectableTextClears) {
  SelectionFixture f;
  f.show(two_texts);
  f.click_at(1.0, f.point_at("a", 1));
  f.click_at(1.1, f.point_at("a", 1));
  ASSERT_EQ(f.selected(), "hello");
  // A point away from both texts, and late enough not to count as a third click.
  f.click_at(3.0, {700, 500});
  EXPECT_EQ(f.selected(), "<none>");
}

TEST(TextSelection, JoinsSideBySideWithTabAndStackedWithLineFeed) {
  struct Case {
    const char* name;
    std::function<Element(Cx&)> view;
    const char* expected;
  };
  const Case cases[] = {
      {"row then a text below",
       [](Cx&) {
         return root("r")
             .child(Element().row().child(text("x", "left")).child(text("y", "right")))
             .child(text("z", "below"));
       },
       "left\tright\nbelow"},
      {"a text ending with a line feed adds none",
       [](Cx&) { return root("r").child(text("p", "first\n")).child(text("q", "second")); },
       "first\nsecond"},
      {"unselectable and secure texts are left out",
       [](Cx&) {
         Element secret = text("s", "hunter2");
         // The text is still marked selectable, so this case shows that being secure takes
         // precedence.
         element_text_make_mut(secret.text).secure = true;
         return root("r")
             .child(text("p", "one"))
             .child(text_element("plain").key("n"))
             .child(std::move(secret))
             .child(text("q", "two"));
       },
       "one\ntwo"},
      {"texts inside a disabled element are left out",
       [](Cx&) {
         return root("r")
             .child(text("p", "one"))
             .child(Element().key("off").disabled().child(text("d", "inside")))
             .child(text("q", "two"));
       },
       "one\ntwo"},
  };
  for (const Case& c : cases) {
    SelectionFixture f;
    f.show(c.view);
    // The joined text is read twice, once as the current selection and once as the copy, and both
    // must use the same separators and leave out the same texts.
    ASSERT_TRUE(select_all(f.core())) << c.name;
    EXPECT_EQ(f.selected(), c.expected) << c.name;
    const auto copied = copy_selection_text(f.core());
    ASSERT_TRUE(copied) << c.name;
    EXPECT_EQ(copied->text, c.expected) << c.name;
    EXPECT_FALSE(copied->truncated);
  }
}

TEST(TextSelection, SecureTextYieldsNothing) {
  ElementText secret;
  secret.text = "hunter2";
  secret.selectable = true;
  secret.secure = true;
  // The range 0 to 7 is valid for these seven bytes, so the refusal comes from the secure flag
  // alone.
  EXPECT_EQ(node_text_between(secret, 0, 7), std::nullopt);
  SelectionFixture f;
  f.show([](Cx&) {
    Element e = text("s", "hunter2");
    element_text_make_mut(e.text).secure = true;
    return root("r").child(std::move(e));
  });
  // With a secure text as the only candidate there is nothing to select, so select-all reports
  // failure and the copy that follows finds no selection.
  EXPECT_FALSE(select_all(f.core()));
  EXPECT_EQ(copy_selection_text(f.core()), std::nullopt);
}

TEST(TextSelection, TextOfARangeLeavesSkippedBytesOut) {
  ElementText t;
  // Nine bytes: "ab" at 0, the skipped "[x]" at 2 to 5, "cd" at 5, and one two-byte character at
  // 7. An end of 8 would split that character, and 10 is past the end.
  t.text = "ab[x]cd\xC3\xA9";
  t.skip_ranges = {{2, 5}};
  struct Case {
    uint64_t start, end;
    std::optional<std::string> expected;
  };
  // Skipped bytes still count in the offsets: 1 to 6 covers five bytes, of which only "b" and "c"
  // remain. Invalid ranges give no value, which is different from a valid range with nothing left
  // in it.
  const Case cases[] = {
      {0, 9, "abcd\xC3\xA9"},
      {1, 6, "bc"},
      {3, 4, ""},            // wholly skipped: empty, not nothing
      {0, 8, std::nullopt},  // inside a character
      {5, 3, std::nullopt},
      {0, 10, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(node_text_between(t, c.start, c.end), c.expected) << c.start << ".." << c.end;
}

TEST(TextSelection, WordUnitIsTrimmedOfSkippedBytes) {
  SelectionFixture f;
  f.show([](Cx&) {
    return root("r")
        .child(text("a", "@@name rest").skip_ranges({{0, 2}}))
        .child(text("b", "@@ x").skip_ranges({{0, 2}}));
  });
  const uint32_t a = *f.index_of("a"), b = *f.index_of("b");
  // The range must not begin in the skipped "@@", so it starts at 2 and runs to the end of "name"
  // at 6.
  EXPECT_EQ(unit_range_at(f.core(), a, 3, SelectionUnit::word),
            (std::pair<uint64_t, uint64_t>{2, 6}));
  // A word wholly in a skip range keeps its full range.
  EXPECT_EQ(unit_range_at(f.core(), b, 0, SelectionUnit::word),
            (std::pair<uint64_t, uint64_t>{0, 2}));
  // Starting at 2 still counts as the whole text, since the two bytes before it are skipped ones.
  // The path is relative to the root passed last, hence just "a".
  const SelectionFragment whole = collect_selected_text(f.core(), a, 2, 11, true, *f.index_of("r"));
  EXPECT_TRUE(whole.whole);
  EXPECT_EQ(whole.path, "a");
  EXPECT_EQ(whole.text, "name rest");
}

TEST(TextSelection, KeyedSegmentsSkipPositionsAndKeepEmptySegments) {
  using Segments = std::vector<std::string_view>;
  struct Case {
    const char* path;
    Segments segments;
  };
  // Segments that start with "#" are positions and are dropped. Empty ones between or around
  // slashes are kept, so "/a/b/" has four segments and the empty path has one, while "#0" has
  // none.
  const Case cases[] = {
      {"a/#2/b", {"a", "b"}},
      {"/a/b/", {"", "a", "b", ""}},
      {"#0", {}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    Segments got;
    KeyedSegments segments = keyed_segments(c.path);
    while (const auto seg = segments.next()) {
      // Views into the path itself, not copies.
      EXPECT_GE(seg->data(), c.path);
      EXPECT_LE(seg->data() + seg->size(), c.path + std::strlen(c.path));
      got.push_back(*seg);
    }
    EXPECT_EQ(got, c.segments) << c.path;
  }
}

TEST(TextSelection, KeyPathsMatchAcrossUnkeyedSegments) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Positions before the last key are ignored, but those after it must be equal.
  // "/list/#3/row/#0/#1" therefore matches "/list/row/#0/#1", while tails "#0" and "#1" under the
  // same row differ.
  const Case cases[] = {
      {"/list/row/#0/#1", "/list/#3/row/#0/#1", true},
      {"/list/row/#0", "/list/row/#1", false},
      {"#2/#0", "#2/#0", false},  // only unkeyed segments: no match at all
      {"a/#2/b", "a/b", true},
      {"a/#2/b", "a/c", false},
      {"main/x", "main/x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(same_key_scope(c.a, c.b), c.same) << c.a << " ~ " << c.b;
  EXPECT_EQ(split_key_path("#2/#0"), std::nullopt);
  // The split falls right after the last keyed segment, and the tail keeps its leading slash. A
  // path without any key has no such place and gives nothing.
  const auto split = split_key_path("/list/row/#0/#1");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, "/list/row");
  EXPECT_EQ(split->second, "/#0/#1");
}

TEST(TextSelection, EditingTheAnchorTextBeforeTheStretchDropsTheSelection) {
  std::string first = "hello world";
  SelectionFixture f;
  auto view = [&first](Cx&) { return root("r").child(text("a", first)); };
  f.show(view);
  f.click_at(1.0, f.point_at("a", 8));
  f.click_at(1.1, f.point_at("a", 8));
  ASSERT_EQ(f.selected(), "world");
  // The word lies at bytes 6 to 11 and everything up to there is unchanged, so its offsets still
  // mean the same text.
  first = "hello world, again";  // appended after: kept
  f.show(view);
  EXPECT_EQ(f.selected(), "world");
  // The word itself is still at 6 to 11, but one byte before it differs. That alone is enough to
  // drop the selection.
  first = "jello world";  // changed before: dropped
  f.show(view);
  EXPECT_EQ(f.selected(), "<none>");
}

// A keyed group given another key moves every text below it to another
// path: a selection in it is found again under the nearest ancestor both
// paths share, when exactly one text there still reads the same; a drag
// across two of its texts keeps both ends.
TEST(TextSelection, ASelectionFollowsItsTextsIntoAReKeyedGroup) {
  struct Case {
    const char* name;
    bool drag;
    const char* twin;  // a text beside the group, none when empty
    const char* expected;
  };
  const Case cases[] = {
      {"a word", false, "", "world"},
      {"a drag over two texts", true, "", "world\non"},
      {"a word whose text shows twice", false, "hello world", "<none>"},
  };
  for (const Case& c : cases) {
    std::string group = "g1";
    SelectionFixture f;
    // Reads `group` anew on each build, so changing the string and showing the same view again
    // moves "a" and "b" from below "g1" to below "g2".
    auto view = [&](Cx&) {
      Element r = root("r").child(Element()
                                      .column()
                                      .key(group)
                                      .child(text("a", "hello world"))
                                      .child(text("b", "one\ntwo")));
      // The twin sits beside the group from the start and does no harm until the selection has to
      // be found again. Then two texts under the root read "hello world", and neither is picked.
      if (*c.twin) r = std::move(r).child(text("t", c.twin));
      return r;
    };
    f.show(view);
    if (c.drag) {
      f.press_at(1.0, f.point_at("a", 6));
      const auto p = f.point_at("b", 2);
      handle_pointer_move(f.core(), p[0], p[1]);
      pointer_release_entry(f.core(), p[0], p[1]);
    } else {
      f.click_at(1.0, f.point_at("a", 8));
      f.click_at(1.1, f.point_at("a", 8));
    }
    ASSERT_NE(f.selected(), "<none>") << c.name;
    group = "g2";
    f.show(view);
    EXPECT_EQ(f.selected(), c.expected) << c.name;
  }
}

TEST(SelectAll, ChoosesOneRoot) {
  SelectionFixture f;
  f.show([](Cx&) {
    return Element()
        .column()
        .child(root("outer").child(text("a", "one")).child(text("b", "two")))
        .child(root("inner").child(text("c", "three")).child(text("d", "four")));
  });
  EXPECT_FALSE(select_all(f.core()));  // two roots, nothing selected, no scope
  f.click_at(1.0, f.point_at("c", 1));
  f.click_at(1.1, f.point_at("c", 1));
  ASSERT_EQ(f.selected(), "three");
  // The selection made by the double click names the root to fill. The two roots are siblings,
  // despite their keys, so the texts of the other one stay out.
  EXPECT_TRUE(select_all(f.core()));
  EXPECT_EQ(f.selected(), "three\nfour");
  EXPECT_EQ(f.core().selection.state.anchor_offset, 0u);
  // The focus is an offset in the last text, "four", not in the joined text.
  EXPECT_EQ(f.core().selection.state.focus_offset, 4u);
}

TEST(SelectAll, NestedRootsPartitionTheirTexts) {
  SelectionFixture f;
  f.show([](Cx&) {
    return root("outer")
        .child(text("a", "one"))
        .child(root("inner").child(text("b", "two")))
        .child(text("c", "three"));
  });
  f.click_at(1.0, f.point_at("a", 1));
  f.click_at(1.1, f.point_at("a", 1));
  ASSERT_TRUE(select_all(f.core()));
  // "two" lies between the others on screen but belongs to the inner root, so it is left out
  // without leaving an empty line.
  EXPECT_EQ(f.selected(), "one\nthree");
}

TEST(SelectAll, TracesTheRootAndTrimsTheLog) {
  SelectionFixture f;
  f.show([](Cx&) { return root("root").child(text("a", "one")).child(text("b", "two")); });
  InputTrace& trace = f.core().hub.trace;
  trace.trace_on = true;
  // 512 lines make the log long enough to be cut. 256 old ones stay and the new line makes 257.
  trace.trace_log.assign(512, "old");
  ASSERT_TRUE(select_all(f.core()));
  EXPECT_EQ(trace.trace_log.size(), 257u);
  EXPECT_EQ(trace.trace_log.back(), "select all " + f.core().tree.nodes[*f.index_of("root")].path);
}

TEST(SelectAll, LoneTextIsSelectedWhole) {
  SelectionFixture f;
  f.show([](Cx&) { return Element().column().child(text("a", "solo")); });
  ASSERT_TRUE(select_all(f.core()));
  EXPECT_EQ(f.selected(), "solo");
}

TEST(SelectedText, CopyIsCutBeforeAPartialCharacterAndSaysSo) {
  SelectionFixture f;
  f.show([](Cx&) { return root("r").child(text("a", "x")).child(text("b", "y")); });
  // Past the layout: only the copy reads these texts.
  // "start", a line feed, then a three-byte character across the cap.
  std::string big(kSelectionTextCap - 7, 'a');
  big += "\xE2\x82\xAC";
  element_text_make_mut(f.core().tree.nodes[*f.index_of("a")].text).text = "start";
  element_text_make_mut(f.core().tree.nodes[*f.index_of("b")].text).text = big;
  // Must come after the texts are replaced, so that the selection's end is taken from the long
  // text and not from the "y" that was laid out.
  ASSERT_TRUE(select_all(f.core()));
  testing::internal::CaptureStderr();
  const auto copied = copy_selection_text(f.core());
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(copied);
  EXPECT_TRUE(copied->truncated);
  EXPECT_LE(copied->text.size(), kSelectionTextCap);
  // The cut falls before the whole three-byte character, leaving one byte of the cap unused;
  // filling it would make the copy invalid UTF-8.
  EXPECT_EQ(copied->text.size(), kSelectionTextCap - 1);
  EXPECT_TRUE(copied->text.ends_with('a'));
  // Exactly one line of warning for the one copy.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_TRUE(err.starts_with("oskel: ")) << err;
  EXPECT_TRUE(current_selection(f.core())->truncated);
}

TEST(SelectedText, ControlKeysSelectAllAndCopy) {
  SelectionFixture f;
  f.show([](Cx&) { return root("r").child(text("a", "alpha")).child(text("b", "beta")); });
  auto press = [&](char32_t c) {
    KeyInput key{KeyValue::command_key(c), {.cmd = 1, .ctrl = 1}};
    // The signal is built first because the key is moved from in the next call. Both cmd and ctrl
    // are set, so a shortcut that asks for either one finds its modifier.
    const KeySignal signal = KeySignal::key(key.modifiers, true, false, 1);
    handle_key_event(f.core(), signal, std::move(key), 0xFFFFFFFF, std::nullopt);
    return f.apply_pending();
  };
  EXPECT_EQ(press(U'c'), std::vector<bool>{false});  // nothing selected
  EXPECT_EQ(press(U'a'), std::vector<bool>{true});
  EXPECT_EQ(press(U'c'), std::vector<bool>{true});
  // The clipboard write may still wait in the hub or already have been handed to the frame's
  // requests, so the test takes it from whichever holds it.
  const auto& write =
      f.core().hub.pending_write ? f.core().hub.pending_write : f.frame_requests.clipboard_write;
  ASSERT_TRUE(write);
  EXPECT_EQ(write->text.reveal(), "alpha\nbeta");
}

TEST(CopiedText, SourceSlicesFollowTheOffsetTable) {
  // "Anna" is shown for the source's "@[user:7]"; the rest is the same text.
  const CopySource pill{"@[user:7] says hi", {{0, 0}, {9, 4}, {10, 5}, {14, 9}, {17, 12}}};
  struct Case {
    uint64_t start, end;
    std::optional<std::string_view> slice;
  };
  // In 2 to 7, the start falls between shown 0 and 4 and goes back to 0, and the end falls between
  // 5 and 9 and goes on to 9. In the source that is 0 to 14, so a mention is never cut in half.
  const Case cases[] = {
      {0, 4, "@[user:7]"},
      {5, 9, "says"},
      {0, 12, "@[user:7] says hi"},
      {2, 7, "@[user:7] says"},  // inside pairs: out to the pairs around
      {12, 40, ""},              // past the last pair: the source's end
  };
  for (const Case& c : cases)
    EXPECT_EQ(source_text_slice(pill, c.start, c.end), c.slice) << c.start << ".." << c.end;
  // No table: the source's end both ways.
  EXPECT_EQ(source_text_slice(CopySource{"abc", {}}, 0, 2), std::string_view{});
  // A table that maps backwards or past the source, or into a character.
  EXPECT_EQ(source_text_slice(CopySource{"abc", {{2, 0}, {1, 3}}}, 0, 3), std::nullopt);
  EXPECT_EQ(source_text_slice(CopySource{"abc", {{0, 0}, {9, 3}}}, 0, 3), std::nullopt);
  EXPECT_EQ(source_text_slice(CopySource{"\xC3\xA9x", {{1, 0}, {3, 1}}}, 0, 1), std::nullopt);

  SelectionFixture f;
  f.show([&pill](Cx&) {
    return root("r").child(text("a", "Anna says hi").copy_source(pill)).child(text("b", "plain"));
  });
  ASSERT_TRUE(select_all(f.core()));
  EXPECT_EQ(f.selected(), "@[user:7] says hi\nplain");
  EXPECT_EQ(copy_selection_text(f.core())->text, "@[user:7] says hi\nplain");
}

TEST(CopiedText, TheElementHoldingBothEndsDecides) {
  std::vector<TextSelection> seen;
  std::optional<std::string> answer;
  auto view = [&](Cx&) {
    // Records what it is given, then returns the current `answer`. Both are captured by reference,
    // so the test can change the reply between copies without showing the view again.
    auto record = [&seen, &answer](const TextSelection& s) {
      seen.push_back(s);
      return answer;
    };
    auto refuse = [](const TextSelection&) -> std::optional<std::string> { return "inner"; };
    return root("r")
        .on_copy(record)
        .child(Element()
                   .key("inner")
                   .column()
                   .on_copy(refuse)
                   .child(text("a", "alpha"))
                   .child(text("c", "gamma")))
        .child(text("b", "beta"))
        .child(text("d", "delta"));
  };
  SelectionFixture f;
  f.show(view);
  // From "ha" of alpha to "be" of beta.
  SelectionState& s = f.core().selection.state;
  s.anchor_path = f.core().tree.nodes[*f.index_of("a")].path;
  s.anchor_text = "alpha";
  s.anchor_offset = 3;
  s.focus_path = f.core().tree.nodes[*f.index_of("b")].path;
  s.focus_text = std::string("beta");
  s.focus_offset = 2;
  s.unit_range = {3, 3};

  answer = "mine";
  EXPECT_EQ(copy_selection_text(f.core())->text, "mine");
  ASSERT_EQ(seen.size(), 1u);  // the inner handler holds only the anchor
  // This refers into `seen`, and a later copy adds to that vector and may move its storage. Do not
  // read it after the next copy.
  const TextSelection& got = seen[0];
  EXPECT_EQ(got.text, "ha\ngamma\nbe");
  EXPECT_FALSE(got.backward);
  struct Want {
    std::string_view path, text;
    uint64_t start, end;
  };
  // All four texts under the root are listed, with paths relative to it. "d" lies after the focus,
  // so its fragment is empty, and it adds no separator to the joined text.
  const Want want[] = {
      {"inner/a", "ha", 3, 5}, {"inner/c", "gamma", 0, 5}, {"b", "be", 0, 2}, {"d", "", 0, 0}};
  ASSERT_EQ(got.fragments.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(got.fragments[i].path, want[i].path);
    EXPECT_EQ(got.fragments[i].text, want[i].text);
    EXPECT_EQ(got.fragments[i].start, want[i].start);
    EXPECT_EQ(got.fragments[i].end, want[i].end);
  }
  // A handler that answers nothing keeps the joined text.
  answer.reset();
  EXPECT_EQ(copy_selection_text(f.core())->text, "ha\ngamma\nbe");
  // Inside the inner element only, the inner handler is the nearer one.
  s.focus_path = f.core().tree.nodes[*f.index_of("c")].path;
  s.focus_text = std::string("gamma");
  EXPECT_EQ(copy_selection_text(f.core())->text, "inner");
}

TEST(SelectedText, ServedFromTheCacheUntilSomethingChanges) {
  SelectionFixture f;
  f.show(two_texts);
  ASSERT_TRUE(select_all(f.core()));
  const auto first = current_selection(f.core());
  // Compares the shared pointers, not the texts. `first` is still held, so a rebuilt value cannot
  // end up at the same address by chance.
  EXPECT_EQ(current_selection(f.core()), first);  // the same shared value
  f.show(two_texts);                              // a commit rebuilds once
  const auto rebuilt = current_selection(f.core());
  EXPECT_NE(rebuilt, first);
  EXPECT_EQ(rebuilt->text, first->text);
  EXPECT_EQ(current_selection(f.core()), rebuilt);
}

TEST(SelectedText, RangesReachThePaintFrame) {
  SelectionFixture f;
  f.show(two_texts);
  f.click_at(1.0, f.point_at("a", 8));
  f.click_at(1.1, f.point_at("a", 8));
  publish_selected_ranges(f.core());
  ASSERT_EQ(f.core().paint.selected.size(), 1u);
  // The double click picks "world", which reaches the paint data as one node with the byte range 6
  // to 11. "b" has nothing selected and gets no entry.
  EXPECT_EQ(f.core().paint.selected[0].node, *f.index_of("a"));
  EXPECT_EQ(f.core().paint.selected[0].start, 6u);
  EXPECT_EQ(f.core().paint.selected[0].end, 11u);
}

// A secondary click at `p`; the menu it opened, if any, chosen with `id`.
std::optional<std::string> secondary_click(SelectionFixture& f, std::array<float, 2> p,
                                           std::optional<std::string> id = "copy") {
  secondary_press(f.core(), p[0], p[1]);
  secondary_release(f.core(), p[0], p[1]);
  auto& queue = f.core().hub.popups.requests;
  if (queue.empty()) return std::nullopt;
  // The request is moved out before the queue drops its entry, since the callback is needed
  // further down.
  PopupMenuRequest request = std::move(queue.front());
  queue.pop_front();
  const auto& item = std::get<PopupMenuItem::Item>(request.menu.items.at(0).value);
  EXPECT_EQ(item.id, "copy");
  EXPECT_EQ(item.title, f.core().selection.copy_label);
  EXPECT_EQ(item.key, parse_key_name("ctrl+c").value());
  // A fresh set of requests, so a clipboard write found in it can only come from this callback.
  WindowRequests requests;
  request.callback(StateAccess{}, id, requests);
  return requests.clipboard_write ? std::string(requests.clipboard_write->text.reveal())
                                  : std::string("<nothing>");
}

TEST(SelectionMenu, SecondaryClickCopiesTheWordOrTheSelection) {
  SelectionFixture f;
  f.show(two_texts);
  f.core().selection.copy_label = "Kopieren";
  // Outside any selection: the word under the pointer is selected and copied.
  EXPECT_EQ(secondary_click(f, f.point_at("a", 8)), "world");
  EXPECT_EQ(f.selected(), "world");
  // Inside the selection: it stays, across texts.
  ASSERT_TRUE(select_all(f.core()));
  // Offset 5 of "b" is in "two", inside the selection, so the whole selection is copied and not
  // just that word.
  EXPECT_EQ(secondary_click(f, f.point_at("b", 5)), "hello world\none\ntwo\nthree");
  EXPECT_EQ(f.selected(), "hello world\none\ntwo\nthree");
  // Dismissed: nothing is copied.
  EXPECT_EQ(secondary_click(f, f.point_at("a", 1), std::nullopt), "<nothing>");
  // Off any selectable text: no menu.
  EXPECT_EQ(secondary_click(f, {700, 500}), std::nullopt);
}

// A secondary press that ends outside the window ends the pointer's clicks:
// a double click after it selects a word again, not the line.
TEST(SelectionMenu, ASecondaryPressLeavingTheWindowStartsTheClickCountAnew) {
  SelectionFixture f;
  f.show(two_texts);
  const auto word = f.point_at("a", 8);
  f.click_at(1.0, word);
  f.click_at(1.1, word);
  ASSERT_EQ(f.selected(), "world");
  secondary_press(f.core(), word[0], word[1]);
  pointer_left(f.core());
  secondary_release(f.core(), -10, word[1]);
  EXPECT_TRUE(f.core().hub.popups.requests.empty());
  // Only a tenth of a second after the last primary click and at the same point. Had the count
  // gone on, these would be the third and fourth clicks and would select the whole line, "hello
  // world".
  f.click_at(1.2, word);
  f.click_at(1.3, word);
  EXPECT_EQ(f.selected(), "world");
}

TEST(SelectionMenu, ElementsWithTheirOwnSecondaryActionKeepIt) {
  SelectionFixture f;
  f.show([](Cx&) {
    return root("r").child(
        text("a", "hello")
            .on(&ElementProps::on_secondary_press,
                EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; })));
  });
  const auto p = f.point_at("a", 1);
  // The element's own handler takes the click, so no copy menu opens and the press is queued for
  // the element instead.
  EXPECT_EQ(secondary_click(f, p), std::nullopt);
  EXPECT_EQ(f.take(),
            std::vector<std::string>{"secondary " + f.core().tree.nodes[*f.index_of("a")].path});
}

// "see docs here": "docs" links to a page; with `menu`, the text handles
// secondary presses on its links.
Element linked_text(bool menu) {
  Element e = text_element("see docs here").key("t").selectable();
  // The span covers bytes 4 to 8, which is "docs".
  element_text_make_mut(e.text).links.push_back(TextSpan{"page", std::nullopt, "link", 4, 8});
  if (!menu) return e;
  return std::move(e).on_link_secondary(LinkSecondaryHandler(
      [](const StateAccess&, HandlerContext&, std::string_view, Point) { return true; }));
}

TEST(SelectionMenu, SecondaryClicksOnLinksGoToTheTextsLinkHandler) {
  struct Case {
    const char* name;
    bool menu;
    uint64_t press_at, release_at;
    const char* queued;  // "" for nothing queued
    bool menu_opens;
  };
  // Offset 5 is in "docs" and 11 is in "here". The link's action needs press and release on the
  // same link; a press on it that ends beside it becomes the text's plain secondary action. The
  // copy menu opens only where the text has no link handler.
  const Case cases[] = {
      {"on the link", true, 5, 5, "link-secondary", false},
      {"pressed on the link, released beside it", true, 5, 11, "secondary", false},
      {"pressed beside the link, released on it", true, 11, 5, "", false},
      {"a text without a link handler", false, 5, 5, "", true},
  };
  for (const Case& c : cases) {
    SelectionFixture f;
    f.show([&](Cx&) { return root("r").child(linked_text(c.menu)); });
    const std::string path = f.core().tree.nodes[*f.index_of("t")].path;
    const auto press = f.point_at("t", c.press_at), release = f.point_at("t", c.release_at);
    secondary_press(f.core(), press[0], press[1]);
    secondary_release(f.core(), release[0], release[1]);
    std::vector<std::string> want;
    // The trailing 0 is the index of the link among the text's links.
    if (std::string_view(c.queued) == "link-secondary")
      want.push_back("link-secondary " + path + " 0");
    if (std::string_view(c.queued) == "secondary") want.push_back("secondary " + path);
    EXPECT_EQ(f.take(), want) << c.name;
    EXPECT_EQ(f.core().hub.popups.requests.size(), c.menu_opens ? 1u : 0u) << c.name;
    // The remembered press must be gone after the release in every case, also where nothing was
    // queued, or it could pair with a later release.
    EXPECT_FALSE(f.core().pointer.secondary_press_key) << c.name;
  }
}

TEST(PointerSlop, MovesBeyondFourUnitsCount) {
  struct Case {
    float dx;
    bool moved;
  };
  // A distance of exactly 4 still counts as staying put, and anything beyond it as a move, in
  // either direction.
  for (const Case c : {Case{4.0f, false}, Case{4.01f, true}, Case{-4.01f, true}}) {
    SelectionFixture f;
    f.show([](Cx&) {
      return Element().child(Element().key("b").size(100, 40).on_press(
          EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; })));
    });
    pointer_press(f.core(), 50, 20);
    handle_pointer_move(f.core(), 50 + c.dx, 20);
    EXPECT_EQ(f.core().pointer.moved_past_slop, c.moved) << c.dx;
  }
}

}  // namespace
}  // namespace oskel
