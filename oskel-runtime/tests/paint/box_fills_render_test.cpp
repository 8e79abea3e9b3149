// Gradients, strokes, a hint and a struck text drawn end to end on the
// software driver: each shows where it should.

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Element gradient_box(const char* key, uint32_t kind, std::array<float, 4> v) {
  const GradientStop stops[] = {{0, Color{1, 0, 0, 1}}, {1, Color{0, 0, 1, 1}}};
  auto g = normalize_gradient_stops(stops, GradientGeometry{kind, {v[0], v[1], v[2], v[3]}});
  return Element().key(key).size(80, 60).radius(8).gradient(*g);
}

TEST(BoxFillsRender, GradientsStrokesHintAndStrike) {
  CommitFixture f(300, 200, 1);
  f.window.frame.view = [](Cx&) {
    Element row = Element()
                      .key("row")
                      .row()
                      .gap(10)
                      .child(gradient_box("down", kGradientLinear, {kPi, 0, 0, 0}))
                      .child(gradient_box("across", kGradientLinear, {kPi / 2, 0, 0, 0}))
                      .child(gradient_box("round", kGradientRadial, {40, 30, 40, 30}));
    Element stroked =
        Element().key("stroked").size(80, 40).radius(6).stroke(Color{0, 0.6f, 0, 1}, 2, 3);
    Element field = text_box_element(edit_model_from_str(""), TextStyle{});
    field = std::move(field).key("field").size(150, 24).hint("Search notes");
    field.edit_binding->hint_color = Color{0.5f, 0.5f, 0.5f, 1};
    Element done = text_element("Finished task").key("done").color(Color{0, 0, 0, 1});
    make_mut(done.text).strike_spans.push_back({0, 13, {}});
    return Element()
        .key("root")
        .fill()
        .background(kWhite)
        .padding(10)
        .gap(12)
        .column()
        .child(std::move(row))
        .child(Element().key("pad").padding(4).child(std::move(stroked)))
        .child(std::move(field))
        .child(std::move(done));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  f.window.frame.needs_frame = true;
  frame_tick(f.window, 1.0 / 60, 1.0 / 120);

  test::GpuWindow gpu(300, 200);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("box_fills_render.png", image);
  const auto px = [&](int x, int y) {
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return std::array<int, 3>{image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]};
  };
  // Downwards: red at the top, blue at the bottom; across: red left, blue right.
  EXPECT_GT(px(50, 14)[0], 200);
  EXPECT_GT(px(50, 66)[2], 200);
  EXPECT_GT(px(104, 40)[0], 200);
  EXPECT_GT(px(176, 40)[2], 200);
  // Radial: red at its centre, blue towards a corner.
  EXPECT_GT(px(230, 40)[0], 200);
  EXPECT_GT(px(272, 66)[2], 150);
  // The stroke's ring lies 3 points outside its box (which starts at x 14).
  EXPECT_GT(px(12, 106)[1], 100);
  EXPECT_LT(px(12, 106)[0], 100);
  EXPECT_EQ(px(20, 106), (std::array<int, 3>{255, 255, 255}));
  // The empty field shows grey hint glyphs.
  int grey = 0;
  for (int y = 136; y < 164; ++y) {
    for (int x = 10; x < 160; ++x) {
      const auto c = px(x, y);
      grey += c[0] > 90 && c[0] < 200 && std::abs(c[0] - c[2]) < 8;
    }
  }
  EXPECT_GT(grey, 20);
  // A strike runs unbroken across the words and the space between them.
  int longest = 0;
  for (int y = 166; y < 200; ++y) {
    int run = 0;
    for (int x = 0; x < 300; ++x) {
      run = px(x, y)[0] < 110 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  EXPECT_GT(longest, 60);
}

// A text cut in its middle: the run after the ellipsis keeps its own colour.
TEST(BoxFillsRender, AMiddleCutTextKeepsTheColourAfterTheEllipsis) {
  CommitFixture f(300, 60, 1);
  std::vector<StyleRun> runs(3);
  const Color colours[3] = {{1, 0, 0, 1}, {0, 0.7f, 0, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    runs[i].start = 20 * i;
    runs[i].end = 20 * i + 20;
    runs[i].color = colours[i];
    runs[i].size = 20;
  }
  f.window.frame.view = [&](Cx&) {
    return Element().key("root").fill().background(kWhite).padding(10).child(
        text_element(std::string(60, 'm'))
            .key("cut")
            .width(280)
            .color(Color{0, 0, 0, 1})
            .style_runs(runs)
            .truncate(TruncateAt::middle));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);

  test::GpuWindow gpu(300, 60);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("middle_cut_render.png", image);
  int red_left = 0, blue_right = 0, other_right = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 300; ++x) {
      const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
      const int r = image.bytes[i], g = image.bytes[i + 1], b = image.bytes[i + 2];
      if (r > 200 && g < 80 && b < 80 && x < 150) ++red_left;
      if (x < 200) continue;
      if (b > 200 && r < 80 && g < 80) {
        ++blue_right;
      } else if (r < 120 && g < 120 && b < 120) {
        ++other_right;  // dark glyph pixels in the default colour
      }
    }
  }
  EXPECT_GT(red_left, 50);
  EXPECT_GT(blue_right, 50);
  EXPECT_EQ(other_right, 0);
}

// A text cut in its middle draws its strikes where their bytes are shown:
// one over the kept tail moves along with it to the right of the ellipsis,
// one over cut-away bytes is not drawn at all.
TEST(BoxFillsRender, AMiddleCutTextDrawsItsStrikesWhereTheirBytesShow) {
  CommitFixture f(300, 60, 1);
  f.window.frame.view = [&](Cx&) {
    Element cut = text_element(std::string(60, 'm'))
                      .key("cut")
                      .width(280)
                      .color(Color{0, 0, 0, 1})
                      .truncate(TruncateAt::middle);
    make_mut(cut.text).strike_spans = {{50, 60, Color{1, 0, 0, 1}}, {28, 32, Color{0, 0.7f, 0, 1}}};
    return Element().key("root").fill().background(kWhite).padding(10).child(std::move(cut));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);

  test::GpuWindow gpu(300, 60);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("middle_cut_strikes.png", image);
  // The ellipsis sits in the middle of the 280-point line; the kept tail's
  // last ten letters end the line.
  int red = 0, red_from = 300, red_to = 0, green = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 300; ++x) {
      const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
      const int r = image.bytes[i], g = image.bytes[i + 1], b = image.bytes[i + 2];
      if (r > 200 && g < 80 && b < 80) {
        ++red;
        red_from = std::min(red_from, x);
        red_to = std::max(red_to, x);
      }
      if (g > 120 && r < 80 && b < 80) ++green;
    }
  }
  EXPECT_GT(red, 30);
  EXPECT_GT(red_from, 150);
  EXPECT_GT(red_to, 250);
  EXPECT_EQ(green, 0);
}

// A drawn check mark in a ring: the strokes show in their colours, with
// round ends past the last point, over the blue disc the fill makes.
TEST(BoxFillsRender, AShapesStrokesAreDrawnOverItsFills) {
  CommitFixture f(120, 120, 1);
  f.window.frame.view = [](Cx&) {
    VectorShape shape;
    shape.frame[2] = 100;
    shape.frame[3] = 100;
    std::vector<Point> square{{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    shape.items.emplace_back(FilledPath{square, Color{0, 0, 1, 1}});
    shape.items.emplace_back(StrokedPath{square, Color{1, 0, 0, 1}, 6, true, false});
    shape.items.emplace_back(
        StrokedPath{{{30, 50}, {45, 65}, {70, 35}}, Color{0, 0.8f, 0, 1}, 8, false, true});
    return Element().key("root").fill().background(kWhite).padding(10).child(
        Element().key("mark").size(100, 100).shape_content(std::move(shape)));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  test::GpuWindow gpu(120, 120);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("shape_strokes_render.png", image);
  const auto at = [&](int x, int y) {
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return std::array<int, 3>{image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]};
  };
  const auto is = [](std::array<int, 3> c, int r, int g, int b) {
    return std::abs(c[0] - r) < 40 && std::abs(c[1] - g) < 40 && std::abs(c[2] - b) < 40;
  };
  EXPECT_TRUE(is(at(60, 30), 255, 0, 0));      // the ring's top edge, 3 px either side of y 30
  EXPECT_TRUE(is(at(90, 60), 255, 0, 0));      // its right edge
  EXPECT_TRUE(is(at(65, 95), 255, 255, 255));  // outside, past the ring
  EXPECT_TRUE(is(at(40, 40), 0, 0, 255));      // inside, the fill
  EXPECT_TRUE(is(at(55, 75), 0, 204, 0));      // the check's corner
  EXPECT_TRUE(is(at(81, 43), 0, 204, 0));      // its round end, past the last point
}

// An emoji in a hint keeps its colours: the grey hint letters beside a red
// heart, not a grey hole where the heart should be.
TEST(BoxFillsRender, HintShowsItsColourEmoji) {
  CommitFixture f(200, 40, 1);
  f.window.frame.view = [](Cx&) {
    Element field = text_box_element(edit_model_from_str(""), TextStyle{});
    field = std::move(field).key("field").size(180, 24).hint("Love \u2764\uFE0F");
    field.edit_binding->hint_color = Color{0.5f, 0.5f, 0.5f, 1};
    return Element().key("root").fill().background(kWhite).padding(8).child(std::move(field));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  f.window.frame.needs_frame = true;
  frame_tick(f.window, 1.0 / 60, 1.0 / 120);
  size_t images = 0;
  for (const Instance& i : f.window.paint.list.instances)
    images += i.kind() == InstanceKind::image ? 1 : 0;
  EXPECT_EQ(images, 1u);

  test::GpuWindow gpu(200, 40);
  gpu.renderer->upload_images(f.window.paint.images);  // the heart's picture
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("hint_emoji_render.png", image);
  int red = 0, grey = 0;
  for (size_t i = 0; i + 3 < image.bytes.size(); i += 4) {
    const int r = image.bytes[i], g = image.bytes[i + 1], b = image.bytes[i + 2];
    if (r > 150 && g < 90 && b < 90) ++red;
    if (r < 200 && std::abs(r - g) < 8 && std::abs(g - b) < 8) ++grey;
  }
  EXPECT_GT(red, 20);
  EXPECT_GT(grey, 20);
}

}  // namespace
}  // namespace oskel
