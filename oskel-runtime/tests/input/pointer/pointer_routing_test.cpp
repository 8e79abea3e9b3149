// Presses, clicks, double presses, drags and leaving, from pointer events
// to the records the next frame applies.

#include "oskel-runtime/pointer_routing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "oskel-runtime/focus.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/key_entry.h"
#include "oskel-runtime/pointer_input.h"
#include "oskel-runtime/window_focus.h"
#include "oskel/canvas_input.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

using Strings = std::vector<std::string>;

EventHandler noop() {
  return EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; });
}

// Two 100 × 40 buttons side by side at the top left: "a" with press and
// double press, "d" with a drag handler.
Element two_buttons(Cx&) {
  return Element()
      .row()
      .child(Element().key("a").size(100, 40).on_press(noop()).on(&ElementProps::on_double_press,
                                                                  noop()))
      .child(Element().key("d").size(100, 40).on(&ElementProps::on_drag, noop()));
}

// A drag on "d" that has moved ten points and is still held.
void hold_drag_on_d(PointerFixture& f) {
  f.show(two_buttons);
  pointer_press(f.core(), 110, 10);
  handle_pointer_move(f.core(), 120, 10);
}

TEST(PressCount, CountsQuickPressesOnOneKeyAndRestartsOtherwise) {
  struct Step {
    const char* key;
    double t;
    float x, y;
    uint32_t count;
  };
  const Step steps[] = {
      {"a", 0.0, 10, 10, 1},  {"a", 0.3, 12, 10, 2},
      {"a", 0.6, 14, 13, 3},  {"a", 0.9, 14, 13, 4},  // not capped
      {"a", 1.5, 14, 13, 1},                          // 0.6 s later
      {"a", 1.6, 19, 13, 1},                          // 5 units away
      {"b", 1.75, 19, 13, 1},                         // another key
      {"b", 2.25, 23, 9, 2},  // exactly the interval and 4 units: still counts
  };
  ClickCounter counter;
  for (const Step& s : steps) {
    EXPECT_EQ(press_count(counter, s.key, s.t, s.x, s.y, 0.5), s.count) << s.key << " at " << s.t;
  }
}

TEST(BackgroundPress, MoveAreaPressesAlternateMoveAndToggle) {
  BackgroundPressMemory m;
  register_background_press(m, 0.0, 5, 5, 0.5);
  EXPECT_EQ(m.request, WindowMoveRequest::start_move);
  register_background_press(m, 0.3, 8, 5, 0.5);
  EXPECT_EQ(m.request, WindowMoveRequest::toggle_maximized);
  register_background_press(m, 0.4, 8, 5, 0.5);
  EXPECT_EQ(m.request, WindowMoveRequest::start_move);
}

TEST(BackgroundPress, TwoPressesOnTheMoveBandToggleMaximised) {
  PointerFixture f;
  f.show([](Cx&) { return Element().child(Element().key("x").size(10, 10)); });
  f.core().pointer.background.move_band_height = 30;
  f.at(1.0);
  f.click(300, 10);
  EXPECT_EQ(f.core().pointer.background.request, WindowMoveRequest::none);
  f.at(1.4);
  f.click(303, 12);
  EXPECT_EQ(f.core().pointer.background.request, WindowMoveRequest::toggle_maximized);
  // Below the band nothing is remembered.
  f.core().pointer.background.request = WindowMoveRequest::none;
  f.at(1.5);
  f.click(300, 100);
  f.at(1.6);
  f.click(300, 100);
  EXPECT_EQ(f.core().pointer.background.request, WindowMoveRequest::none);
}

TEST(BackgroundPress, MoveAreaElementMovesTheWindowUnlessItsChildTakesThePress) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().child(Element().key("bar").size(300, 30).window_move_area().child(
        Element().key("close").size(30, 30).on_press(noop())));
  });
  const auto request = [&] {
    return std::exchange(f.core().pointer.background.request, WindowMoveRequest::none);
  };
  // Move, then toggle within 0.5 s and 4 units, then move again.
  f.at(1.0);
  f.click(100, 10);
  EXPECT_EQ(request(), WindowMoveRequest::start_move);
  f.at(1.4);
  f.click(103, 13);
  EXPECT_EQ(request(), WindowMoveRequest::toggle_maximized);
  f.at(1.6);
  f.click(103, 13);
  EXPECT_EQ(request(), WindowMoveRequest::start_move);
  // Too late or too far for a double press: each one moves.
  f.at(2.2);
  f.click(103, 13);
  EXPECT_EQ(request(), WindowMoveRequest::start_move);
  f.at(2.3);
  f.click(110, 13);
  EXPECT_EQ(request(), WindowMoveRequest::start_move);
  // A button inside the bar keeps its press; the bar asks for nothing.
  f.take();
  f.at(3.0);
  f.click(10, 10);
  EXPECT_EQ(request(), WindowMoveRequest::none);
  EXPECT_EQ(f.take_actions(), (Strings{"press #0/bar/close"}));
}

TEST(PointerCursor, AnImageCursorReachesTheHostWithItsBytesAndHotspot) {
  const auto bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  PointerFixture f;
  f.show([bytes](Cx&) {
    return Element()
        .row()
        .child(Element()
                   .key("pen")
                   .size(100, 40)
                   .cursor(CursorValue::image(bytes, 3, 4))
                   .child(Element().key("tip").size(20, 20).on_press(noop())))
        .child(Element().key("hand").size(100, 40).cursor(CursorKind::Pointer).on_press(noop()));
  });
  const auto at = [&](float x, float y) {
    handle_pointer_move(f.core(), x, y);
    return update_pointer_cursor(f.core(), true);
  };
  // The child sets none, so the image of its parent applies.
  const CursorChoice pen = at(10, 10);
  EXPECT_EQ(pen.kind, CursorKind::Image);
  EXPECT_TRUE(pen.inside);
  ASSERT_TRUE(pen.image.image_bytes());
  EXPECT_EQ(*pen.image.image_bytes(), *bytes);
  EXPECT_EQ(pen.image.hotspot(), (std::array<float, 2>{3, 4}));
  const CursorChoice hand = at(150, 10);
  EXPECT_EQ(hand.kind, CursorKind::Pointer);
  EXPECT_FALSE(hand.image.image_bytes());
  // Equal bytes in another buffer are the same cursor; another hotspot is not.
  const auto copy = std::make_shared<const std::vector<uint8_t>>(*bytes);
  EXPECT_EQ(CursorValue::image(bytes, 3, 4), CursorValue::image(copy, 3, 4));
  EXPECT_FALSE(CursorValue::image(bytes, 3, 4) == CursorValue::image(copy, 3, 5));
}

// Selectable text with a link inside an element that sets a cursor, the
// same text beside it, a handle that follows drags, and an element whose
// cursor shows only while the window has keyboard focus.
Element linked(std::string key) {
  Element e = text_element("Read the manual here").key(std::move(key)).size(200, 30);
  e = std::move(e).selectable();
  element_text_make_mut(e.text).links.push_back(
      TextSpan{"https://example.org", std::nullopt, "link", 5, 15});
  return e;
}

Element cursor_board(Cx&) {
  return Element()
      .row()
      .child(Element().key("doc").size(200, 40).cursor(CursorKind::Move).child(linked("t")))
      .child(Element().key("bare").size(200, 40).child(linked("u")))
      .child(Element()
                 .key("handle")
                 .size(100, 40)
                 .cursor(CursorKind::Grabbing)
                 .on(&ElementProps::on_drag, noop()))
      .child(Element().key("ghost").size(100, 40).cursor(CursorKind::Hidden).on_press(noop()));
}

TEST(PointerCursor, LinksTextAncestorsCaptureAndTheWindowEdgeChooseTheCursor) {
  PointerFixture f;
  f.show(cursor_board);
  ASSERT_FALSE(f.core().paint.link_regions.empty());
  const auto& link = f.core().paint.link_regions.front().rect;
  const float link_x = (link[0] + link[2]) / 2, link_y = (link[1] + link[3]) / 2;
  const auto at = [&](float x, float y, bool focused = true) {
    handle_pointer_move(f.core(), x, y);
    return update_pointer_cursor(f.core(), focused).kind;
  };
  struct Case {
    const char* name;
    float x, y;
    bool focused;
    CursorKind want;
  };
  const Case cases[] = {
      {"a link in selectable text", link_x, link_y, true, CursorKind::Pointer},
      {"the rest of that text, which asks for the I-beam", 2, link_y, true, CursorKind::Text},
      {"beside the text, where nothing takes a press", 100, 35, true, CursorKind::Default},
      {"focus-only cursor, focused", 550, 10, true, CursorKind::Hidden},
      {"focus-only cursor, unfocused", 550, 10, false, CursorKind::Default},
      {"outside the window", -3, 10, true, CursorKind::Default},
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y, c.focused), c.want) << c.name;
  // A drag keeps the captured element's cursor over other elements, and
  // the arrow once the pointer leaves the window with the press held.
  pointer_press(f.core(), 450, 10);
  EXPECT_EQ(at(link_x, link_y), CursorKind::Grabbing);
  EXPECT_EQ(at(10, 900), CursorKind::Default);
  pointer_release_entry(f.core(), 10, 900);
}

TEST(PointerClicks, AClickOnALinkInSelectableTextFollowsIt) {
  PointerFixture f;
  f.show(cursor_board);
  const auto& link = f.core().paint.link_regions.front().rect;
  const float link_x = (link[0] + link[2]) / 2, link_y = (link[1] + link[3]) / 2;
  struct Case {
    const char* name;
    float press_x, release_x;
    Strings records;
  };
  const Case cases[] = {
      {"press and release on the link", link_x, link_x, {"link #0/doc/t 0"}},
      {"released off the link", link_x, 150, {}},
      {"pressed beside it", 2, link_x, {}},
  };
  for (const Case& c : cases) {
    f.at(10.0 * (&c - cases));  // far apart: no click counting between cases
    pointer_press(f.core(), c.press_x, link_y);
    pointer_release_entry(f.core(), c.release_x, link_y);
    EXPECT_EQ(f.take_actions(), c.records) << c.name;
  }
}

// Under a zoom the text, and so its link, is drawn half size about the
// text's box centre: the hand and the click follow the drawn link, not the
// place the link has at the resting size.
TEST(PointerClicks, ALinkInAZoomedTextIsFoundWhereItIsDrawn) {
  const auto zoomed = [](float scale) {
    return [scale](Cx&) {
      return Element().row().child(
          Element().key("z").size(200, 30).element_scale(scale).child(linked("t")));
    };
  };
  const auto text_rect = [](PointerFixture& f) {
    const auto& nodes = f.core().tree.nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].path.ends_with("/z/t")) return f.core().paint.rects.at(i);
    }
    return Vec4{};
  };
  PointerFixture resting;
  resting.show(zoomed(1));
  ASSERT_EQ(resting.core().paint.link_regions.size(), 1u);
  const auto full = resting.core().paint.link_regions.front().rect;
  const Vec4 at_rest = text_rect(resting);

  PointerFixture f;
  f.show(zoomed(0.5f));
  const Vec4 text = text_rect(f);
  ASSERT_NEAR(text.z, at_rest.z / 2, 0.5f);
  // Where the link is drawn: its resting place taken to the drawn text,
  // half size.
  const auto drawn = [&](int i) {
    const float from = i % 2 == 0 ? at_rest.x : at_rest.y;
    const float to = i % 2 == 0 ? text.x : text.y;
    return to + (full[size_t(i)] - from) * 0.5f;
  };
  const float y = (drawn(1) + drawn(3)) / 2;
  struct Case {
    const char* name;
    float x;
    CursorKind want;
  };
  const Case cases[] = {
      {"the drawn link's first letters", drawn(0) + 0.1f * (drawn(2) - drawn(0)),
       CursorKind::Pointer},
      {"past the drawn link, where the full-size link would reach",
       (drawn(2) + text.x + text.z) / 2, CursorKind::Text},
      {"the resting link's start, outside the drawn text", full[0] + 1, CursorKind::Default},
  };
  ASSERT_LT(cases[2].x, text.x);
  ASSERT_LT(cases[1].x, text.x + (full[2] - at_rest.x));
  for (const Case& c : cases) {
    handle_pointer_move(f.core(), c.x, y);
    EXPECT_EQ(update_pointer_cursor(f.core(), true).kind, c.want) << c.name;
  }
  f.click(cases[0].x, y);
  EXPECT_EQ(f.take_actions(), Strings{"link #0/z/t 0"});
}

// Where a press sends focus: a focusable element takes it unless something
// on its way up keeps the selection (and so the focus); text one can select
// leaves focus to the selection; a press elsewhere takes it away.
TEST(PointerClicks, APressMovesFocusUnlessItKeepsTheSelection) {
  struct Case {
    const char* name;
    bool keeps_selection;
    bool selectable;
    Strings records;
  };
  const Case cases[] = {
      {"a focusable button", false, false, {"focus #0/bar/b"}},
      {"inside a bar that keeps the selection", true, false, {}},
      {"focusable selectable text", false, true, {"clear-focus"}},
  };
  for (const Case& c : cases) {
    PointerFixture f;
    f.show([&](Cx&) {
      Element b = c.selectable ? text_element("Bold").selectable() : Element();
      b = std::move(b).key("b").size(80, 30).on_press(noop()).focusable();
      // The bar takes no focus itself; one case marks it as keeping the selection.
      Element bar = Element().key("bar").size(300, 30).focusable(false).child(std::move(b));
      if (c.keeps_selection)
        callbacks_make_mut(bar.callbacks).focus_flags.press_keeps_selection = true;
      return Element().child(std::move(bar)).child(Element().key("other").size(80, 30).focusable());
    });
    f.core().focus.focused_path = "#0/other";
    f.click(10, 10);
    Strings want = c.records;
    want.push_back("press #0/bar/b");
    EXPECT_EQ(f.take_actions(), want) << c.name;
  }
}

TEST(PointerClicks, ClickSequencesByTimeAndDistance) {
  struct Case {
    const char* name;
    double second_at;
    float second_x;
    Strings records;
  };
  const Case cases[] = {
      {"quick and close", 0.4, 53, {"press #0/a", "press #0/a", "double #0/a"}},
      {"too late", 0.6, 50, {"press #0/a", "press #0/a"}},
      {"too far", 0.4, 55, {"press #0/a", "press #0/a"}},
  };
  for (const Case& c : cases) {
    PointerFixture f;
    f.show(two_buttons);
    f.at(0);
    f.click(50, 20);
    f.at(c.second_at);
    f.click(c.second_x, 20);
    EXPECT_EQ(f.take_actions(), c.records) << c.name;
  }
}

// A click before the window lost focus and one after it came back are no
// double press, however quick; a second loss in a row resets the count too.
TEST(PointerClicks, LosingWindowFocusStartsANewCount) {
  for (const int losses : {1, 2}) {
    PointerFixture f;
    f.show(two_buttons);
    window_focus_changed(f.core(), true);
    f.at(0);
    f.click(50, 20);
    if (losses == 2) {
      window_focus_changed(f.core(), false);
      f.at(0.1);
      f.click(50, 20);  // counted afresh, and the next loss resets it again
    }
    window_focus_changed(f.core(), false);
    window_focus_changed(f.core(), true);
    f.at(0.2);
    f.click(50, 20);
    const Strings want = losses == 1 ? Strings{"press #0/a", "press #0/a"}
                                     : Strings{"press #0/a", "press #0/a", "press #0/a"};
    Strings got = f.take_actions();
    std::erase_if(got, [](const std::string& s) { return s.starts_with("kind"); });  // key reset
    EXPECT_EQ(got, want) << losses << " losses";
  }
}

TEST(PointerClicks, ThirdQuickClickIsAPressOnly) {
  PointerFixture f;
  f.show(two_buttons);
  for (int i = 0; i < 3; ++i) {
    f.at(0.2 * i);
    f.click(50, 20);
  }
  EXPECT_EQ(f.take_actions(), (Strings{"press #0/a", "press #0/a", "double #0/a", "press #0/a"}));
}

TEST(PointerClicks, InsideAModalScopeAPressOutsideReachesNothing) {
  PointerFixture f;
  f.show(two_buttons);
  f.core().focus.focused_path = "#0/d";
  const uint32_t d = *node_by_key(f.core(), "#0/d");
  f.core().focus.modal_scope_start = d;
  f.core().focus.modal_scope_mask.assign(f.core().tree.nodes.size(), 0);
  f.core().focus.modal_scope_mask[d] = 1;
  f.click(50, 20);   // on "a", outside the scope
  f.click(500, 20);  // on nothing
  EXPECT_EQ(f.take_actions(), Strings{});
  pointer_press(f.core(), 150, 20);
  EXPECT_EQ(f.take_actions(), (Strings{"clear-focus", "drag Down #0/d 0"}));
}

// The playground's columns, 200 and 264 wide in the 800-point window, each
// beside a 1-point divider: the left divider goes with the left column, the
// right one with the stage. While the playground is hidden a press tells
// nothing.
TEST(PointerClicks, APressInThePlaygroundTellsWhichColumnItLandedIn) {
  PointerFixture f;
  f.show(two_buttons);
  std::vector<int> zones;
  bool shown = true;
  f.core().tooling.playground_columns = [&]() -> std::optional<std::array<float, 2>> {
    if (!shown) return std::nullopt;
    return std::array<float, 2>{200, 264};
  };
  f.core().tooling.sync_attached_view_key = [&](std::uint8_t zone) { zones.push_back(zone); };
  for (const float x : {50.0f, 200.9f, 201.0f, 535.9f, 536.0f, 799.0f}) f.click(x, 20);
  EXPECT_EQ(zones, (std::vector<int>{0, 0, 1, 1, 2, 2}));
  zones.clear();
  shown = false;
  f.click(300, 20);
  EXPECT_TRUE(zones.empty());
}

TEST(PointerClicks, ReleaseOutsideGivesNoPressAndComingBackDoes) {
  PointerFixture f;
  f.show(two_buttons);
  pointer_press(f.core(), 50, 20);
  handle_pointer_move(f.core(), 150, 20);
  pointer_release_entry(f.core(), 150, 20);
  EXPECT_EQ(f.take_actions(), Strings{});
  pointer_press(f.core(), 50, 20);
  handle_pointer_move(f.core(), 150, 20);
  handle_pointer_move(f.core(), 60, 20);
  pointer_release_entry(f.core(), 60, 20);
  EXPECT_EQ(f.take_actions(), Strings{"press #0/a"});
}

// Selectable text that is itself pressable: a click presses it, a drag
// that selects some of its text does not.
TEST(PointerClicks, ADragThatSelectsTextIsNoPress) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().child(text_element("Select some of these words")
                               .key("t")
                               .size(300, 30)
                               .selectable()
                               .on_press(noop()));
  });
  struct Case {
    const char* name;
    float release_x;
    Strings records;
  };
  const Case cases[] = {
      {"a click", 22, {"press #0/t"}},
      {"a drag over words", 150, {}},
  };
  for (const Case& c : cases) {
    f.at(10.0 * (&c - cases));
    pointer_press(f.core(), 20, 15);
    handle_pointer_move(f.core(), c.release_x, 15);
    pointer_release_entry(f.core(), c.release_x, 15);
    Strings got = f.take();
    std::erase_if(got, [](const std::string& s) { return !s.starts_with("press"); });
    EXPECT_EQ(got, c.records) << c.name;
  }
}

// A press on an element that drags by itself drags it, not a selection over
// its text; the same press on plain text starts one.
TEST(PointerClicks, AnElementThatDragsTakesTheDragFromItsText) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element()
        .column()
        .child(Element()
                   .key("card")
                   .size(300, 30)
                   .on(&ElementProps::on_drag, noop())
                   .child(text_element("Drag this card").key("t").size(300, 30).selectable()))
        .child(text_element("Select these words").key("plain").size(300, 30).selectable());
  });
  pointer_press(f.core(), 20, 15);
  EXPECT_FALSE(f.core().selection.state.dragging);
  pointer_release_entry(f.core(), 20, 15);
  f.at(5);
  pointer_press(f.core(), 20, 45);
  EXPECT_TRUE(f.core().selection.state.dragging);
  handle_pointer_move(f.core(), 60, 45);
  pointer_release_entry(f.core(), 60, 45);
  EXPECT_GT(f.core().selection.state.focus_offset, 0u);
}

// A press leaves the pointer still where it pressed until it moves to
// another point; a move to the same point changes neither that nor whether
// something that takes hover is under it.
TEST(PointerMoves, OnlyAMoveToAnotherPointEndsTheStillnessOfAPress) {
  PointerFixture f;
  f.show(two_buttons);
  const PointerState& p = f.core().pointer;
  pointer_press(f.core(), 10, 10);
  EXPECT_TRUE(p.still_since_press);
  EXPECT_TRUE(p.hover_hit);
  EXPECT_EQ(p.press_origin, (std::array<float, 2>{10, 10}));
  handle_pointer_move(f.core(), 10, 10);
  EXPECT_TRUE(p.still_since_press);
  EXPECT_TRUE(p.hover_hit);
  handle_pointer_move(f.core(), 11, 10);
  EXPECT_FALSE(p.still_since_press);
  EXPECT_TRUE(p.hover_hit);  // still over "a"
  pointer_release_entry(f.core(), 11, 10);
  handle_pointer_move(f.core(), 300, 100);  // over nothing
  EXPECT_FALSE(p.hover_hit);
  EXPECT_TRUE(hover_target_stale(f.core()));  // "a" is still the hover target
}

TEST(PointerDrags, DownMovesAndUpWithTheDelta) {
  PointerFixture f;
  f.show(two_buttons);
  pointer_press(f.core(), 110, 10);
  EXPECT_EQ(f.take_actions(), Strings{"drag Down #0/d 0"});
  handle_pointer_move(f.core(), 130, 15);
  pointer_release_entry(f.core(), 140, 18);
  const auto& pending = f.core().pending_input;
  ASSERT_EQ(pending.size(), 3u);
  const auto& up = std::get<input::Drag>(pending[2].payload);
  EXPECT_EQ(up.data.phase, DragPhase::up);
  EXPECT_FLOAT_EQ(up.data.delta_x, 30);
  EXPECT_FLOAT_EQ(up.data.delta_y, 8);
  EXPECT_FLOAT_EQ(up.data.local_x, 40);
  EXPECT_EQ(f.take(), (Strings{"drag Move #0/d 0", "drag Move #0/d 0", "drag Up #0/d 0"}));
}

// Every reported motion is a drag step, even one to the same point; a
// release where the pointer already is adds none before the final step.
TEST(PointerDrags, ReportedMotionsStepAndAReleaseInPlaceOnlyEnds) {
  PointerFixture f;
  f.show(two_buttons);
  pointer_press(f.core(), 110, 10);
  handle_pointer_move(f.core(), 130, 15);
  handle_pointer_move(f.core(), 130, 15);
  pointer_release_entry(f.core(), 130, 15);
  EXPECT_EQ(f.take(), (Strings{"hover #0/d", "drag Down #0/d 0", "drag Move #0/d 0",
                               "drag Move #0/d 0", "drag Up #0/d 0"}));
}

TEST(PointerDrags, EscapeEndsTheDragWithFlagOneAndNoPress) {
  PointerFixture f;
  hold_drag_on_d(f);
  EXPECT_TRUE(finish_pending_press(f.core()));
  EXPECT_FALSE(finish_pending_press(f.core()));
  pointer_release_entry(f.core(), 120, 10);
  EXPECT_EQ(f.take_actions(), (Strings{"drag Down #0/d 0", "drag Move #0/d 0", "drag Up #0/d 1"}));
}

// Escape leaves the end of the press for the frame; a press that comes
// before that frame hears the old press end first.
TEST(PointerDrags, APressEndedByEscapeEndsBeforeTheNextPressStarts) {
  PointerFixture f;
  hold_drag_on_d(f);
  EXPECT_TRUE(leave_pending_press(f.core()));
  EXPECT_FALSE(leave_pending_press(f.core()));
  EXPECT_EQ(f.take_actions(), (Strings{"drag Down #0/d 0", "drag Move #0/d 0"}));
  ASSERT_TRUE(f.core().pointer.pending_press);
  pointer_release_entry(f.core(), 120, 10);
  pointer_press(f.core(), 115, 10);
  EXPECT_FALSE(f.core().pointer.pending_press);
  EXPECT_EQ(f.take_actions(), (Strings{"drag Up #0/d 1", "drag Down #0/d 0"}));
  EXPECT_TRUE(leave_pending_press(f.core()));
  take_pending_press(f.core());
  take_pending_press(f.core());
  EXPECT_EQ(f.take_actions(), (Strings{"drag Up #0/d 1"}));
}

TEST(PointerDrags, LosingWindowFocusEndsTheDrag) {
  PointerFixture f;
  f.show(two_buttons);
  window_focus_changed(f.core(), true);
  pointer_press(f.core(), 110, 10);
  f.core().pending_input.clear();
  window_focus_changed(f.core(), false);
  Strings got = f.take();
  std::erase_if(got, [](const std::string& s) { return !s.starts_with("drag"); });
  EXPECT_EQ(got, Strings{"drag Up #0/d 1"});
  EXPECT_FALSE(f.core().pointer.capture);
}

TEST(PointerDrags, LeavingDuringADragWaitsForTheRelease) {
  PointerFixture f;
  f.show(two_buttons);
  pointer_press(f.core(), 110, 10);
  pointer_left(f.core());
  EXPECT_TRUE(f.core().pointer.pointer_position.has_value());
  EXPECT_TRUE(f.core().pointer.pending_leave);
  pointer_release_entry(f.core(), 110, 10);
  EXPECT_FALSE(f.core().pointer.pointer_position.has_value());
}

TEST(PointerDrags, ComingBackBeforeTheReleaseIsNoLeave) {
  PointerFixture f;
  f.show(two_buttons);
  pointer_press(f.core(), 110, 10);
  handle_pointer_move(f.core(), 110, -30);
  pointer_left(f.core());
  handle_pointer_move(f.core(), 120, 10);
  EXPECT_FALSE(f.core().pointer.pending_leave);
  pointer_release_entry(f.core(), 120, 10);
  EXPECT_TRUE(f.core().pointer.pointer_position.has_value());
}

// Every element with a move handler under the pointer hears the motion,
// nested ones too; a held press does not carry the records outside.
TEST(PointerMoves, EveryElementUnderThePointerHearsItAndACaptureGetsNoneOutside) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().child(Element()
                               .key("outer")
                               .size(200, 100)
                               .on(&ElementProps::on_pointer_move, noop())
                               .child(Element()
                                          .key("inner")
                                          .size(50, 50)
                                          .on(&ElementProps::on_pointer_move, noop())
                                          .on(&ElementProps::on_drag, noop())));
  });
  handle_pointer_move(f.core(), 10, 10);
  EXPECT_EQ(f.take_actions(), (Strings{"move #0/outer", "move #0/outer/inner"}));
  handle_pointer_move(f.core(), 150, 10);
  EXPECT_EQ(f.take_actions(), (Strings{"move #0/outer"}));
  pointer_press(f.core(), 10, 10);
  f.take();
  handle_pointer_move(f.core(), 150, 80);
  Strings got = f.take_actions();
  EXPECT_NE(std::find(got.begin(), got.end(), "move #0/outer"), got.end());
  EXPECT_EQ(std::find(got.begin(), got.end(), "move #0/outer/inner"), got.end());
}

// Motion and a secondary press tell an element where the pointer is both in
// its own space and in the window.
TEST(PointerMoves, HandlersHearTheLocalAndTheWindowPoint) {
  PointerFixture f;
  Strings heard;
  auto hear = [&heard](const char* what) {
    return EventHandler([&heard, what](const StateAccess&, HandlerContext& cx, Point local) {
      heard.push_back(std::string(what) + " " + std::to_string(int(local.x)) + "," +
                      std::to_string(int(local.y)) + " " + std::to_string(int(cx.window_point.x)) +
                      "," + std::to_string(int(cx.window_point.y)));
      return true;
    });
  };
  f.show([&](Cx&) {
    return Element().padding(20).child(
        Element().key("outer").size(200, 100).padding_left(30).padding_top(10).child(
            Element()
                .key("inner")
                .size(50, 50)
                .on(&ElementProps::on_pointer_move, hear("move"))
                .on(&ElementProps::on_secondary_press, hear("secondary"))));
  });
  handle_pointer_move(f.core(), 60, 40);
  secondary_press(f.core(), 61, 41);
  secondary_release(f.core(), 61, 41);
  f.apply_pending();
  EXPECT_EQ(heard, (Strings{"move 10,10 60,40", "secondary 11,11 61,41"}));
}

TEST(PointerDrags, AuxiliaryButtonCapturesOnlyForItsOwnRelease) {
  PointerFixture f;
  f.show([](Cx&) {
    Element e = Element().key("c").size(200, 200).on(&ElementProps::on_drag, noop());
    canvas_handlers_mut(e).buttons = static_cast<uint8_t>(AuxButton::middle);
    return Element().child(std::move(e));
  });
  route_button_press(f.core(), {PointerButtonKind::back, 0}, 10, 10);
  EXPECT_EQ(f.take(), Strings{});
  route_button_press(f.core(), {PointerButtonKind::middle, 0}, 10, 10);
  route_button_release(f.core(), {PointerButtonKind::left, 0}, 20, 10);
  EXPECT_TRUE(f.core().pointer.capture.has_value());
  route_button_release(f.core(), {PointerButtonKind::middle, 0}, 20, 10);
  EXPECT_FALSE(f.core().pointer.capture.has_value());
  EXPECT_EQ(f.take(), (Strings{"drag Down #0/c 0", "drag Up #0/c 0"}));
}

// A 200 pt element that drags "note.md" out of the window.
Element drag_out_source(Cx&) {
  Element e = Element().key("src").size(200, 200);
  ElementProps props = clone_element_props(default_props());
  props.drag_out = DragOutProvider([](const StateAccess&) { return std::string("note.md"); });
  e.props = make_rc<ElementProps>(std::move(props));
  return Element().child(std::move(e));
}

// A drag out the host has not started yet loses its picture to a key or a
// press that comes first; a released key leaves it.
TEST(PointerDragOut, AKeyOrAPressBeforeTheHostStartsItDropsItsPicture) {
  struct Case {
    const char* name;
    std::function<void(WindowRuntimeCore&)> act;
    bool picture;
  };
  const Case cases[] = {
      {"a key press",
       [](WindowRuntimeCore& w) { key_signal_entry(w, KeySignal::key({}, true, false, 40)); },
       false},
      {"a key release",
       [](WindowRuntimeCore& w) { key_signal_entry(w, KeySignal::key({}, false, false, 40)); },
       true},
      {"a press", [](WindowRuntimeCore& w) { pointer_press(w, 150, 150); }, false},
  };
  for (const Case& c : cases) {
    PointerFixture f;
    f.show(drag_out_source);
    pointer_press(f.core(), 10, 10);
    handle_pointer_move(f.core(), 40, 10);
    ASSERT_TRUE(f.core().pointer.drag_out_request) << c.name;
    c.act(f.core());
    EXPECT_EQ(!f.core().pointer.drag_out_request->no_image, c.picture) << c.name;
  }
}

TEST(PointerDragOut, StartsPastTheThresholdAndIsCancelledByTheNextPress) {
  PointerFixture f;
  f.show(drag_out_source);
  pointer_press(f.core(), 10, 10);
  handle_pointer_move(f.core(), 18, 10);  // exactly the threshold
  EXPECT_FALSE(f.core().pointer.drag_out_request);
  handle_pointer_move(f.core(), 18.01f, 10);
  ASSERT_TRUE(f.core().pointer.drag_out_request);
  EXPECT_EQ(f.core().pointer.drag_out_request->payload, "note.md");
  EXPECT_FALSE(f.core().pointer.capture);
  pointer_release_entry(f.core(), 18.01f, 10);
  pointer_press(f.core(), 50, 50);
  EXPECT_EQ(f.take_actions(), (Strings{"drag-start #0/src", "drag-end #0/src 3"}));
  pointer_release_entry(f.core(), 50, 50);
  // A drag out that starts while another still runs ends that one first, and
  // the pointer counts as gone from the window.
  pointer_press(f.core(), 10, 10);
  f.core().pointer.active_drag_out.emplace().key = "#0/older";
  handle_pointer_move(f.core(), 40, 10);
  EXPECT_EQ(f.take_actions(), (Strings{"drag-end #0/older 3", "drag-start #0/src"}));
  ASSERT_TRUE(f.core().pointer.active_drag_out);
  EXPECT_EQ(f.core().pointer.active_drag_out->key, "#0/src");
  EXPECT_FALSE(f.core().pointer.pointer_position);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(PointerDragOut, TheEndOfADragOutReachesItsElement) {
  PointerFixture f;
  f.show([](Cx&) {
    Element e = Element().key("src").size(200, 200);
    ElementProps props = clone_element_props(default_props());
    props.drag_out = DragOutProvider([](const StateAccess&) { return std::string("x"); });
    props.on_drag_end = HubFixture::logger("end");
    e.props = make_rc<ElementProps>(std::move(props));
    return Element().child(std::move(e));
  });
  pointer_press(f.core(), 10, 10);
  handle_pointer_move(f.core(), 40, 10);
  ASSERT_TRUE(f.core().pointer.drag_out_request);
  f.core().hub.finished_drag_outs->push_back({"#0/src", DragOutcome::cancelled});
  f.apply_pending();
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"end"});
}

// An element that both drags and drags out hears no drag steps of its own,
// not even once an empty payload started no drag out.
TEST(PointerDragOut, AnEmptyPayloadLeavesTheMotionToNoDragHandler) {
  PointerFixture f;
  f.show([](Cx&) {
    Element e = Element().key("src").size(200, 200).on(&ElementProps::on_drag, noop());
    ElementProps props = clone_element_props(*e.props);
    props.drag_out = DragOutProvider([](const StateAccess&) { return std::string(); });
    e.props = make_rc<ElementProps>(std::move(props));
    return Element().child(std::move(e));
  });
  pointer_press(f.core(), 10, 10);
  handle_pointer_move(f.core(), 40, 10);
  handle_pointer_move(f.core(), 60, 20);
  pointer_release_entry(f.core(), 60, 20);
  EXPECT_EQ(f.take_actions(), Strings{});
}

// The press a drag out grows from is no first click: the next press on the
// element counts from one.
TEST(PointerDragOut, StartingOneStartsTheClickCountAnew) {
  PointerFixture f;
  f.show(drag_out_source);
  f.at(1.0);
  f.click(10, 10);
  f.at(1.1);
  pointer_press(f.core(), 10, 10);
  ASSERT_EQ(f.core().pointer.capture->press_word, 2u);
  handle_pointer_move(f.core(), 40, 10);
  ASSERT_TRUE(f.core().pointer.active_drag_out);
  pointer_release_entry(f.core(), 40, 10);
  f.at(1.2);
  pointer_press(f.core(), 10, 10);
  ASSERT_TRUE(f.core().pointer.capture);
  EXPECT_EQ(f.core().pointer.capture->press_word, 1u);
}

TEST(PointerDragOut, NothingToCarryStartsNoDragOutAndThePressGoesOn) {
  PointerFixture f;
  f.core().hub.trace.trace_on = true;
  f.show([](Cx&) {
    Element e = Element().key("src").size(200, 200);
    ElementProps props = clone_element_props(default_props());
    props.drag_out = DragOutProvider([](const StateAccess&) { return std::string(); });
    e.props = make_rc<ElementProps>(std::move(props));
    return Element().child(std::move(e));
  });
  pointer_press(f.core(), 10, 10);
  handle_pointer_move(f.core(), 40, 10);
  EXPECT_FALSE(f.core().pointer.drag_out_request);
  EXPECT_FALSE(f.core().pointer.active_drag_out);
  EXPECT_TRUE(f.core().pointer.capture) << "the press should still be held";
  EXPECT_EQ(f.take_actions(), Strings{});
  // With something to carry the trace names the element.
  f.show([](Cx&) {
    Element e = Element().key("src").size(200, 200);
    ElementProps props = clone_element_props(default_props());
    props.drag_out = DragOutProvider([](const StateAccess&) { return std::string("a.md"); });
    e.props = make_rc<ElementProps>(std::move(props));
    return Element().child(std::move(e));
  });
  pointer_release_entry(f.core(), 40, 10);
  pointer_press(f.core(), 10, 10);
  handle_pointer_move(f.core(), 40, 10);
  ASSERT_TRUE(f.core().pointer.drag_out_request);
  const auto& log = f.core().hub.trace.trace_log;
  EXPECT_NE(std::find(log.begin(), log.end(), "drag-out #0/src"), log.end());
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// The host draws the dragged element from what of it shows: an element half
// below the end of its viewport carries only its upper half.
TEST(PointerDragOut, ItsRectangleIsWhatOfTheElementShows) {
  PointerFixture f;
  f.show([](Cx&) {
    Element e = Element().key("src").size(200, 100);
    ElementProps props = clone_element_props(default_props());
    props.drag_out = DragOutProvider([](const StateAccess&) { return std::string("a.md"); });
    e.props = make_rc<ElementProps>(std::move(props));
    Element view = Element().key("view").size(300, 100).column().scroll();
    return Element().child(
        std::move(view).child(Element().key("above").size(200, 50)).child(std::move(e)));
  });
  pointer_press(f.core(), 10, 60);
  handle_pointer_move(f.core(), 40, 60);
  ASSERT_TRUE(f.core().pointer.drag_out_request);
  const std::array<float, 4> shows{0, 50, 200, 50};
  EXPECT_EQ(f.core().pointer.drag_out_request->rect, shows);
  // The drag under way keeps both rectangles, its payload and where the press was.
  const auto& active = f.core().pointer.active_drag_out;
  ASSERT_TRUE(active);
  EXPECT_EQ(active->key, "#0/view/src");
  EXPECT_EQ(active->payload, "a.md");
  EXPECT_EQ(active->visible_rect, shows);
  EXPECT_EQ(active->element_rect, (std::array<float, 4>{0, 50, 200, 100}));
  EXPECT_EQ(active->press_point, (std::array<float, 2>{10, 60}));
}

}  // namespace
}  // namespace oskel
