/*
 * Checks the state behind the drawing window by calling free functions on a DrawWindowModel or a
 * DrawDoc and reading the fields and return values they leave. The tests cover starting, closing
 * and annotating, image pastes and drops, zoom limits, wheel and pinch input, and the canvas
 * cursor. Within most tests the steps build on one another: expectations depend on the items,
 * zoom, offset or revision left by earlier calls, so moving a step can change what follows.
 */
#include "kiv-draw/window_model.h"

#include <gtest/gtest.h>

#include "draw_fixtures.h"
#include "kiv-draw/view.h"
#include "oskel/canvas_input.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

// Two by two pixels at four bytes each make the 16 bytes, so the alpha value is 200 as well.
std::vector<std::uint8_t> small_png() {
  return testing::write_png_rgba(2, 2, std::vector<std::uint8_t>(16, 200));
}

TEST(DrawWindowModel, ReopeningKeepsWorkUnlessFreshOrForANote) {
  DrawWindowModel model;
  set_view_size(model.doc, 600, 400);
  model.doc.pixel_scale = 1.5f;
  add(model.doc, item(1, Box{5, 5}));
  // False means no new drawing was begun: the one item is still there.
  EXPECT_FALSE(start_drawing(model, false));
  EXPECT_EQ(model.doc.items.size(), 1u);
  // Strokes put aside by a close are taken up again by a fresh start.
  set_drawing_aside(model);
  EXPECT_FALSE(start_drawing(model, true));
  EXPECT_EQ(model.doc.items.size(), 1u);
  close_drawing(model);  // saved: nothing is kept
  EXPECT_TRUE(start_drawing(model, true));
  EXPECT_TRUE(model.doc.items.empty());
  // A fresh start drops the items but keeps the display facts, scale and canvas size, which were
  // set before it.
  EXPECT_EQ(model.doc.pixel_scale, 1.5f);
  EXPECT_EQ(model.doc.canvas_size.w, 600);

  annotate_into_note(model, small_png(), "n1");
  EXPECT_TRUE(model.doc.picture);
  offer_clipboard_image(model, small_png());  // serving a note: no offer
  EXPECT_FALSE(model.doc.offer);
  // Passing false kept the strokes earlier, yet a drawing that serves a note is dropped even so,
  // together with its target and picture.
  EXPECT_TRUE(start_drawing(model, false));
  EXPECT_FALSE(model.target_note);
  EXPECT_FALSE(model.doc.picture);
  // The same call that made no offer above makes one now, because no note is being served.
  offer_clipboard_image(model, small_png());
  EXPECT_TRUE(model.doc.offer);
}

TEST(DrawWindowModel, AnnotationsReplaceOnlyEmptyDrawingsOfAnOpenWindow) {
  DrawWindowModel model;
  annotate_image(model, small_png(), false);
  ASSERT_TRUE(model.doc.picture);
  EXPECT_EQ(model.doc.current_color, InkColor::red);
  add(model.doc, item(1, Box{5, 5}));
  // With true as the last argument the existing item blocks the new picture; the same call with
  // false then clears the item.
  annotate_image(model, small_png(), true);
  EXPECT_EQ(model.doc.items.size(), 1u);
  annotate_image(model, small_png(), false);
  EXPECT_TRUE(model.doc.items.empty());
  close_drawing(model);
  EXPECT_FALSE(model.doc.picture);
  EXPECT_FALSE(model.doc.annotate_mode);
}

TEST(DrawWindowModel, PastesOfferTheFirstImagePathOrImageData) {
  kiv::testkit::TempFolder folder;
  const auto png = small_png();
  const auto a = folder.write("a.png", std::string(png.begin(), png.end()));
  const auto b = folder.write("b.jpg", "not this one");
  const auto text = folder.write("notes.txt", "text");
  // Not a PNG, and different from a.png, so a result shows which source it came from and that
  // these bytes are passed on undecoded.
  const std::vector<std::uint8_t> data = {9, 9, 9};
  const std::filesystem::path missing = folder.path() / "gone.png";
  struct Case {
    std::vector<std::filesystem::path> paths;
    std::string text;
    std::optional<std::vector<std::uint8_t>> offered;
  };
  // Only the first image path counts: with {missing, a} the readable a.png is not tried, and the
  // image data steps in. Pasted text, as in the third and last rows, rules out that fallback.
  const Case cases[] = {
      {{text, a, b}, "", png},   // the first image path wins
      {{missing, a}, "", data},  // unreadable first image: the image data
      {{missing, a}, "hello", std::nullopt},
      {{}, "", data},
      {{text}, "x", std::nullopt},
  };
  // Without image data an unreadable image path offers nothing.
  const std::vector<std::string> gone = {missing.string()};
  EXPECT_FALSE(pasted_image(gone, "", nullptr));
  for (const Case& c : cases) {
    // Building strings straight from paths relies on the native path string being std::string, as
    // it is on POSIX systems.
    const std::vector<std::string> names(c.paths.begin(), c.paths.end());
    EXPECT_EQ(pasted_image(names, c.text, &data), c.offered) << c.paths.size() << c.text;
  }
  EXPECT_TRUE(accepts_drop(a));
  EXPECT_FALSE(accepts_drop(text));
  EXPECT_EQ(dropped_image(a), png);
  // A file that cannot be read gives an empty optional, with no image data to fall back on.
  EXPECT_FALSE(dropped_image(missing));
}

TEST(DrawWindowModel, ZoomBarLimits) {
  DrawDoc blank = draw_new_doc(false);
  set_view_size(blank, 800, 600);
  EXPECT_FLOAT_EQ(zoom_out_minimum(blank), 0.251f);
  // Standing exactly on the minimum already counts as fully zoomed out.
  blank.zoom = 0.251f;
  EXPECT_FALSE(zoom_out_enabled(blank));
  blank.zoom = 4;
  EXPECT_FALSE(zoom_in_enabled(blank));
  EXPECT_EQ(zoom_percent_text(0.6722f), "67%");

  DrawDoc shot = draw_new_doc(true);
  shot.pixel_scale = 1;
  set_image_underlay(shot, {1000, 500, std::vector<std::uint8_t>(1000 * 500 * 4, 255)});
  // The limit depends on how the picture fits: a view 532 wide gives about one half for a picture
  // 1000 wide, while a view larger than the picture gives about 1, not 2.
  set_view_size(shot, 532, 600);
  EXPECT_FLOAT_EQ(zoom_out_minimum(shot), 0.501f);
  set_view_size(shot, 2000, 1000);
  EXPECT_FLOAT_EQ(zoom_out_minimum(shot), 1.001f);
}

// The window's wheel and pinch: the framework's canvas steps, kept in view by
// the drawing's own fit.
TEST(DrawWindowModel, WheelZoomGoesBeyondTheButtons) {
  DrawDoc doc = draw_new_doc(false);
  set_view_size(doc, 800, 600);
  const auto wheel_input = [&](Vec2 pointer, float dx, float dy, bool zoom_modifier) {
    oskel::CanvasScroll scroll{dx, dy, {pointer.x, pointer.y}};
    // Slot 1 of the modifiers turns a scroll from panning into zooming.
    scroll.modifiers[1] = zoom_modifier ? 1 : 0;
    wheel_view(doc, scroll);
  };
  const auto pinch_input = [&](Vec2 anchor, float delta) {
    pinch_view(doc, {delta, {anchor.x, anchor.y}, oskel::GesturePhase::changed});
  };
  const std::uint64_t revision = doc.revision;
  // A hundred steps are meant to run into the limit, which is 0.05 here, well under the 0.251 at
  // which the zoom-out button stops for a view of this size.
  for (int i = 0; i < 100; ++i) wheel_input({100, 100}, 0, -100, true);
  EXPECT_FLOAT_EQ(doc.zoom, 0.05f);
  EXPECT_EQ(doc.revision, revision + 100);  // every step went through the fit
  for (int i = 0; i < 100; ++i) wheel_input({100, 100}, 0, 100, true);
  EXPECT_FLOAT_EQ(doc.zoom, 8);
  zoom_by(doc, kZoomOutFactor);  // the buttons bring it back in one step
  EXPECT_FLOAT_EQ(doc.zoom, 4);
  // The document point under the pointer stays put.
  const Vec2 before{100 / doc.zoom - doc.view_offset.x, 100 / doc.zoom - doc.view_offset.y};
  // A delta of -0.5 halves the zoom from 4 to 2. Screen position 100 is document position 100 /
  // zoom - offset, so the offset must change along with the zoom to keep that value.
  pinch_input({100, 100}, -0.5f);
  EXPECT_FLOAT_EQ(doc.zoom, 2);
  EXPECT_NEAR(100 / doc.zoom - doc.view_offset.x, before.x, 1e-3);
  const Vec2 pan = doc.view_offset;
  // The offset is in document units: at zoom 2 a scroll of 10 and 20 moves it by 5 and 10.
  wheel_input({0, 0}, 10, 20, false);
  EXPECT_NEAR(doc.view_offset.x, pan.x + 5, 1e-4);
  EXPECT_NEAR(doc.view_offset.y, pan.y + 10, 1e-4);
  EXPECT_TRUE(doc.user_panned);
}

// Each state is set on top of the previous ones without clearing them, so the checks also fix the
// precedence: a pan gesture beats the held space key, which beats the hover cursor, which beats
// the select tool's default.
TEST(DrawWindowModel, CanvasCursorFollowsGestureSpaceToolAndHover) {
  DrawDoc doc = draw_new_doc(false);
  EXPECT_EQ(canvas_cursor(doc), oskel::CursorKind::Crosshair);
  doc.tool = DrawTool::text;
  EXPECT_EQ(canvas_cursor(doc), oskel::CursorKind::Text);
  doc.tool = DrawTool::select;
  EXPECT_EQ(canvas_cursor(doc), oskel::CursorKind::Default);
  doc.hover_cursor = oskel::CursorValue(oskel::CursorKind::Move);
  EXPECT_EQ(canvas_cursor(doc), oskel::CursorKind::Move);
  doc.space_held = true;
  EXPECT_EQ(canvas_cursor(doc), oskel::CursorKind::Grab);
  doc.gesture = gesture::Pan{};
  EXPECT_EQ(canvas_cursor(doc), oskel::CursorKind::Grabbing);
  const std::uint64_t revision = doc.revision;
  // Another key, or no key at all, must neither end the hold nor raise the revision; the count of
  // exactly one further down covers these two calls too.
  EXPECT_FALSE(release_space(doc, "a"));
  EXPECT_FALSE(release_space(doc, std::nullopt));
  EXPECT_TRUE(doc.space_held);
  EXPECT_TRUE(release_space(doc, " "));
  EXPECT_FALSE(doc.space_held);
  EXPECT_EQ(doc.revision, revision + 1);
  // The key is no longer held, so a second release reports that nothing changed.
  EXPECT_FALSE(release_space(doc, " "));
}

}  // namespace
}  // namespace kiv::draw
