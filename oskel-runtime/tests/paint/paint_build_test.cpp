// The paint build over committed views: what records a node tree becomes,
// scopes for composed subtrees, and the window's clear colour.

#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/frame_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>
#include <span>

#include "commit_fixture.h"
#include "oskel-motion/color.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-render/native_surface.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

std::vector<InstanceKind> kinds(const PaintList& list) {
  std::vector<InstanceKind> out;
  for (const Instance& i : list.instances) out.push_back(*i.kind());
  return out;
}

Color srgb(float linear_grey, float a = 1) {
  const float c = srgb_encode(linear_grey);
  return {c, c, c, a};
}

TEST(PaintBuild, EmptyWindowPaintsNothing) {
  CommitFixture f;
  EXPECT_FALSE(build_paint(f.window));
  EXPECT_TRUE(f.window.paint.list.instances.empty());
  EXPECT_EQ(window_clear_color(f.window), (std::array<float, 4>{0, 0, 0, 1}));
  f.window.window.transparent_background = true;
  EXPECT_EQ(window_clear_color(f.window), (std::array<float, 4>{0, 0, 0, 0}));
}

// An emoji in a half-transparent text is as transparent as the letters.
TEST(PaintBuild, ColourGlyphsTakeTheirTextsAlpha) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        text_element("ok \u2764\uFE0F").key("t").color(Color{0, 0, 0, 0.5f}));
  });
  build_paint(f.window);
  size_t images = 0, glyphs = 0;
  for (const Instance& i : f.window.paint.list.instances) {
    if (i.kind() == InstanceKind::image) {
      ++images;
      EXPECT_NEAR(i.fill.w, 0.5f, 1e-6f);
    }
    if (i.kind() == InstanceKind::glyph) {
      ++glyphs;
      EXPECT_NEAR(i.fill.w, 0.5f, 1e-6f);
    }
  }
  EXPECT_EQ(images, 1u);
  EXPECT_EQ(glyphs, 2u);
}

TEST(PaintBuild, HalfOpaqueSubtreeIsComposedInOneScope) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("panel").size(200, 100).background(kWhite).opacity(0.5f).child(
            text_element("Hi").key("t")));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  const std::vector<InstanceKind> k = kinds(list);
  ASSERT_GE(k.size(), 4u);
  EXPECT_EQ(k.front(), InstanceKind::layer_composite);
  EXPECT_EQ(list.instances.front().opacity(), 0.5f);
  EXPECT_EQ(k.back(), InstanceKind::scope_end);
  EXPECT_EQ(std::count(k.begin(), k.end(), InstanceKind::layer_composite), 1);
  EXPECT_EQ(std::count(k.begin(), k.end(), InstanceKind::scope_end), 1);
  // Inside the scope everything is at full alpha.
  EXPECT_EQ(list.instances[1].kind(), InstanceKind::rounded_rect);
  EXPECT_EQ(list.instances[1].fill, (Vec4{1, 1, 1, 1}));
  for (size_t i = 2; i + 1 < list.instances.size(); ++i) {
    EXPECT_EQ(list.instances[i].kind(), InstanceKind::glyph);
    EXPECT_EQ(list.instances[i].fill.w, 1.0f);
  }
}

// A node that escapes, inside a half-opaque panel that clips, paints after
// the panel's layer closes, opaque and unclipped; without it the panel's
// layer holds it and clips it.
TEST(PaintBuild, AnEscapingNodeLeavesItsAncestorsLayersAndClips) {
  for (const bool escapes : {false, true}) {
    SCOPED_TRACE(escapes);
    CommitFixture f;
    f.commit([&](Cx&) {
      return Element().key("root").fill().child(
          Element()
              .key("panel")
              .size(200, 100)
              .scroll()
              .background(kWhite)
              .opacity(0.5f)
              .child(text_element("Hi").key("t"))
              .child(Element().key("pop").size(50, 300).background(kWhite).escape(escapes)));
    });
    EXPECT_EQ(f.node("root/panel/pop").escape, escapes ? 1 : 0);
    build_paint(f.window);
    const PaintList& list = f.window.paint.list;
    ASSERT_GE(list.instances.size(), 2u);
    if (escapes) {
      EXPECT_EQ(list.instances[list.instances.size() - 2].kind(), InstanceKind::scope_end);
      const Instance& popup = list.instances.back();
      EXPECT_EQ(popup.kind(), InstanceKind::rounded_rect);
      EXPECT_EQ(popup.fill.w, 1.0f);
      EXPECT_EQ(popup.clip, kUnboundedClip);
    } else {
      EXPECT_EQ(list.instances.back().kind(), InstanceKind::scope_end);
      const auto popup =
          std::find_if(list.instances.begin(), list.instances.end(), [](const Instance& i) {
            return i.kind() == InstanceKind::rounded_rect && i.rect.w == 300;
          });
      ASSERT_NE(popup, list.instances.end());
      EXPECT_NE(popup->clip, kUnboundedClip);
    }
  }
}

// An escaping node inside a turned panel leaves the panel's layer but is
// drawn turned with it, in a turned layer of its own.
TEST(PaintBuild, AnEscapingNodeStaysTurnedWithItsAncestors) {
  CommitFixture f;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(
        Element().key("panel").size(200, 100).background(kWhite).rotation(0.5f).child(
            Element().key("pop").size(50, 300).background(kWhite).escape(true)));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  const std::vector<InstanceKind> k = kinds(list);
  ASSERT_GE(k.size(), 6u);
  // The panel's turned layer, closed before the pop-up's opens again.
  EXPECT_EQ(k[0], InstanceKind::layer_composite);
  EXPECT_EQ(list.instances[0].border.y, 0.5f);
  const size_t n = k.size();
  EXPECT_EQ(k[n - 4], InstanceKind::scope_end);
  EXPECT_EQ(k[n - 3], InstanceKind::layer_composite);
  EXPECT_EQ(list.instances[n - 3].border, list.instances[0].border);
  EXPECT_EQ(list.instances[n - 3].rect, list.instances[0].rect);
  EXPECT_EQ(k[n - 2], InstanceKind::rounded_rect);
  EXPECT_EQ(list.instances[n - 2].rect.w, 300.0f);
  EXPECT_EQ(k[n - 1], InstanceKind::scope_end);
}

// Other nodes painted ask for one more frame; the same ones again do not.
TEST(PaintBuild, AChangeInWhatIsPaintedAsksForOneMoreFrame) {
  CommitFixture f;
  f.commit([](Cx&) { return Element().key("root").fill().background(kWhite); });
  build_paint(f.window);
  EXPECT_TRUE(f.window.paint.video);
  build_paint(f.window);
  EXPECT_FALSE(f.window.paint.video);
}

// A player that remembers who painted it.
class ViewerRecordingPlayer final : public SurfacePlayer {
 public:
  Step playback_step(NativeSurfaceShared&, double, bool,
                     const std::shared_ptr<const void>& viewer) override {
    viewers.push_back(viewer);
    return {};
  }
  std::uint64_t changes() override { return 0; }
  std::vector<std::shared_ptr<const void>> viewers;
};

// The player learns which window painted it, the same one frame after
// frame, so that its changes can bring that window back.
TEST(PaintBuild, APaintedPlayerKnowsTheWindowThatPaintedIt) {
  CommitFixture f;
  auto player = std::make_shared<ViewerRecordingPlayer>();
  auto surface = std::make_shared<NativeSurfaceShared>();
  surface->player = player;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(Element().key("clip").size(64, 36).video(surface));
  });
  build_paint(f.window);
  build_paint(f.window);
  ASSERT_EQ(player->viewers.size(), 2u);
  for (const std::shared_ptr<const void>& viewer : player->viewers) {
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer.get(), f.window.live.window.waker.get());
  }
}

TEST(PaintBuild, SingleBackgroundTakesTheOpacityItself) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("box").size(20, 10).background(kWhite).opacity(0.5f));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].fill, (Vec4{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(list.instances[0].rect, (Vec4{0, 0, 20, 10}));
}

// A half-opaque node whose own records overlap (a picture or a dashed ring
// over its background) is composed first and faded as one, so that the
// background never shows through; each record inside is at full alpha.
TEST(PaintBuild, AHalfOpaqueBackgroundUnderAPictureOrADashedRingIsFadedAsOne) {
  const Pixels pixels = pixels_new();
  pixels_set_rgba(pixels, 2, 2, std::vector<uint8_t>(16, 255));
  struct Case {
    const char* name;
    std::function<Element(Element)> dress;
    InstanceKind top;
  };
  const Case cases[] = {
      {"dashed ring", [](Element e) { return std::move(e).border(kBlack, 1).dash(3, 2); },
       InstanceKind::dashed_border},
      {"picture", [&](Element e) { return std::move(e).image(pixels_content(pixels)); },
       InstanceKind::image},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    f.commit([&](Cx&) {
      return Element().key("root").fill().child(
          c.dress(Element().key("box").size(20, 10).background(kWhite).opacity(0.5f)));
    });
    build_paint(f.window);
    const PaintList& list = f.window.paint.list;
    ASSERT_EQ(kinds(list), (std::vector{InstanceKind::layer_composite, InstanceKind::rounded_rect,
                                        c.top, InstanceKind::scope_end}));
    EXPECT_EQ(list.instances[0].opacity(), 0.5f);
    EXPECT_EQ(list.instances[1].fill, (Vec4{1, 1, 1, 1}));
    EXPECT_EQ(list.instances[2].fill.w, 1.0f);
  }
}

// Each frosted box costs a copy of the target: a frame blurs what shows
// behind four of them, and a fifth draws without.
TEST(PaintBuild, AFrameBlursBehindAtMostFourBoxes) {
  CommitFixture f;
  f.commit([](Cx&) {
    Element root = Element().key("root").fill().column();
    for (int i = 0; i < 5; ++i)
      root = std::move(root).child(Element().size(20, 10).background(kWhite).backdrop_blur(8));
    return root;
  });
  build_paint(f.window);
  const std::vector<InstanceKind> k = kinds(f.window.paint.list);
  EXPECT_EQ(std::count(k.begin(), k.end(), InstanceKind::backdrop_blur), 4);
  EXPECT_EQ(std::count(k.begin(), k.end(), InstanceKind::rounded_rect), 5);
}

// The shadow of a frosted box leaves the glass clear: it is cut out where
// the box is, with the box's corners; a plain box's shadow is whole.
TEST(PaintBuild, AFrostedBoxsShadowLeavesTheGlassClear) {
  struct Case {
    const char* name;
    bool glass;
    float blur;
  };
  const Case cases[] = {
      {"blurred, on glass", true, 6},
      {"hard, on glass", true, 0},
      {"blurred, plain", false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    f.commit([&](Cx&) {
      Element box = Element()
                        .key("box")
                        .size(40, 20)
                        .radius(4)
                        .background(Color{1, 1, 1, 0.4f})
                        .drop_shadow(kBlack, 2, c.blur);
      if (c.glass) box = std::move(box).backdrop_blur(8);
      return Element().key("root").fill().child(std::move(box));
    });
    build_paint(f.window);
    const auto& list = f.window.paint.list.instances;
    const auto shadow = std::find_if(list.begin(), list.end(), [](const Instance& i) {
      return i.kind() == InstanceKind::shadow;
    });
    ASSERT_NE(shadow, list.end());
    const float scale = f.window.window.device_scale;
    EXPECT_FLOAT_EQ(shadow->params.z, c.blur > 0 ? c.blur * scale / 2 : 0.5f);
    const Vec4 hole = c.glass ? Vec4{0, -2 * scale, 40 * scale, 20 * scale} : Vec4{};
    EXPECT_EQ(shadow->uv, hole);
    if (c.glass) {
      EXPECT_FLOAT_EQ(shadow->radii.w, 4 * scale);
    }
  }
}

TEST(PaintBuild, OuterShadowsBeforeTheBackgroundInsetOnesAfter) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(Element()
                                                  .key("box")
                                                  .size(40, 20)
                                                  .background(kWhite)
                                                  .shadow({0, 0, 4, 0, kBlack, true})
                                                  .drop_shadow(kBlack, 2, 6));
  });
  build_paint(f.window);
  EXPECT_EQ(kinds(f.window.paint.list),
            (std::vector<InstanceKind>{InstanceKind::shadow, InstanceKind::rounded_rect,
                                       InstanceKind::inset_shadow}));
}

TEST(PaintBuild, GlyphsTakeTheirRunColour) {
  CommitFixture f;
  StyleRun red;
  red.color = Color{1, 0, 0, 1};
  red.start = 0;
  red.end = 1;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(
        text_element("HI").key("t").color(kWhite).style_runs({red}));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  ASSERT_EQ(list.instances.size(), 2u);
  EXPECT_EQ(list.instances[0].fill, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(list.instances[1].fill, (Vec4{1, 1, 1, 1}));
  EXPECT_LT(list.instances[0].rect.x, list.instances[1].rect.x);
  // The rasteriser emboldens by the level of each run: red is darker.
  EXPECT_EQ(f.window.text->luminance_levels, (std::vector<uint8_t>{4, 1}));
}

// Under a text, a decoration box lies over the run background it shares
// its letters with, and a strikethrough bar over both.
TEST(PaintBuild, BoxesUnderATextGoRunBackgroundsThenDecorationsThenStrikes) {
  CommitFixture f;
  StyleRun marked;
  marked.background = Color{0, 0, 1, 1};
  marked.start = 0;
  marked.end = 5;
  f.commit([&](Cx&) {
    Element t = text_element("HI HI").key("t").color(kWhite).style_runs({marked});
    ElementText& text = make_mut(t.text);
    text.decorations.push_back({false, {}, 0, Color{1, 0, 0, 1}, 0, 2, 0});
    text.strike_spans.push_back({0, 5, std::nullopt});
    return Element().key("root").fill().child(std::move(t));
  });
  build_paint(f.window);
  std::vector<std::string> boxes;
  for (const Instance& i : f.window.paint.list.instances) {
    if (i.kind() == InstanceKind::glyph) continue;
    boxes.push_back(i.fill == Vec4{0, 0, 1, 1}   ? "background"
                    : i.fill == Vec4{1, 0, 0, 1} ? "decoration"
                                                 : "strike");
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{"background", "decoration", "strike"}));
}

// Plain text is drawn from glyphs prepared once and replayed; selectable
// text is walked afresh each frame and leaves nothing prepared.
TEST(PaintBuild, PlainTextReplaysItsPreparedGlyphs) {
  CommitFixture f(400, 300, 1);
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .column()
        .child(text_element("plain").key("p"))
        .child(text_element("picked").key("s").selectable());
  });
  const auto glyphs = [&] {
    size_t n = 0;
    for (const Instance& i : f.window.paint.list.instances) n += i.kind() == InstanceKind::glyph;
    return n;
  };
  build_paint(f.window);
  const size_t first = glyphs();
  EXPECT_EQ(first, 11u);
  EXPECT_EQ(f.window.text->prepared_runs.entries.size(), 1u);
  build_paint(f.window);
  EXPECT_EQ(glyphs(), first);
  EXPECT_EQ(f.window.text->prepared_runs.entries.size(), 1u);
}

// Elements that each show one letter of one shared text draw that letter's
// glyph of the whole line, not the whole line again.
TEST(PaintBuild, ASegmentOfASharedTextDrawsOnlyItsOwnGlyphs) {
  CommitFixture f(400, 300, 1);
  auto source = std::make_shared<const std::string>("AVA");
  auto letter = [&](uint32_t at) {
    Element e = text_element(source->substr(at, 1)).key("s" + std::to_string(at));
    ElementText& t = element_text_make_mut(e.text);
    t.shared_source = SharedTextSource{source, 7};
    t.segment_key = at;
    return e;
  };
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(
        Element().key("word").row().child(letter(0)).child(letter(1)).child(letter(2)));
  });
  build_paint(f.window);
  std::vector<float> xs;
  for (const Instance& i : f.window.paint.list.instances)
    if (i.kind() == InstanceKind::glyph) xs.push_back(i.rect.x);
  ASSERT_EQ(xs.size(), 3u);
  // Side by side, each where the kerned line has it.
  const auto shared = shared_source_layout(*f.window.text, *source, 7, TextStyle{}, 1);
  std::vector<GlyphQuad> line;
  emit_layout_glyphs(*f.window.text, *shared->layout, {0, 0}, false, line, 1, -INFINITY, INFINITY);
  ASSERT_EQ(line.size(), 3u);
  for (size_t k = 1; k < 3; ++k) EXPECT_NEAR(xs[k] - xs[0], line[k].x - line[0].x, 1.0f) << k;
}

// An effect slot goes after the box's inset shadows, sized in pixels, and
// below full opacity inside a group of its own.
TEST(PaintBuild, AnEffectSlotFollowsTheBoxAtDeviceScale) {
  struct Case {
    float opacity;
    std::vector<InstanceKind> kinds;
  };
  const Case cases[] = {
      {1, {InstanceKind::rounded_rect, InstanceKind::inset_shadow, InstanceKind::effect_slot}},
      {0.5f,
       {InstanceKind::layer_composite, InstanceKind::rounded_rect, InstanceKind::inset_shadow,
        InstanceKind::effect_slot, InstanceKind::scope_end}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    CommitFixture f(400, 300, 2);
    f.commit([&](Cx&) {
      return Element().key("root").fill().child(
          Element()
              .key("box")
              .size(40, 20)
              .background(kWhite)
              .shadow({0, 0, 4, 0, kBlack, true})
              .opacity(c.opacity)
              .effect_slot({3, {1, 2, 3, 4}, true, 0x00050007}));
    });
    build_paint(f.window);
    const PaintList& list = f.window.paint.list;
    ASSERT_EQ(kinds(list), c.kinds);
    const auto slot = std::find_if(list.instances.begin(), list.instances.end(),
                                   [](auto& i) { return i.kind() == InstanceKind::effect_slot; });
    EXPECT_EQ(slot->rect, (Vec4{0, 0, 80, 40}));
    EXPECT_EQ(slot->params, (Vec4{1, 12, 6, 2}));  // reads the backdrop; 3 points at scale 2
    EXPECT_EQ(slot->border, (Vec4{7, 5, 0, 0}));   // the identifier's two halves
    EXPECT_EQ(slot->uv, (Vec4{1, 2, 3, 4}));
  }
}

TEST(PaintBuild, LayerBlurIsInPixelsAndLimited) {
  CommitFixture f(400, 300, 2);
  f.commit([](Cx&) {
    return Element().key("root").fill().child(Element().key("box").size(20, 10).background(kWhite));
  });
  scene_set_scalar_now(f.window.motion, f.node("root/box").node_id, prop::kBlur, value_kind::kBlur,
                       40);
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  ASSERT_EQ(list.instances.size(), 3u);
  EXPECT_EQ(list.instances[0].kind(), InstanceKind::layer_composite);
  EXPECT_EQ(list.instances[0].blur_sigma(), 64.0f);  // 80 px, limited
  EXPECT_EQ(list.instances[2].kind(), InstanceKind::scope_end);
}

TEST(PaintBuild, TurnedSubtreeIsDrawnIntoATurnedLayer) {
  CommitFixture f(400, 300, 2);
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("card").size(100, 50).background(kWhite).child(
            Element().key("dot").size(10, 10).background(kWhite)));
  });
  const float quarter = std::numbers::pi_v<float> / 2;
  scene_set_scalar_now(f.window.motion, f.node("root/card").node_id, prop::kRotation,
                       value_kind::kAngle, quarter);
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  const std::vector<InstanceKind> k = kinds(list);
  ASSERT_EQ(k.size(), 4u);
  EXPECT_EQ(k[0], InstanceKind::layer_composite);
  EXPECT_EQ(k.back(), InstanceKind::scope_end);
  const Instance& layer = list.instances[0];
  EXPECT_TRUE(layer.is_turned());
  EXPECT_EQ(layer.turn_angle(), quarter);
  EXPECT_EQ(layer.rect, (Vec4{0, 0, 200, 100}));
  EXPECT_EQ(layer.pivot_x(), 100.0f);  // the centre, device pixels
  EXPECT_EQ(layer.pivot_y(), 50.0f);
  // One turn, in effect for the card and its child.
  ASSERT_EQ(f.window.paint.turns.size(), 1u);
  const auto card = *f.window.tree.id_to_index.find(f.node("root/card").node_id);
  const auto dot = *f.window.tree.id_to_index.find(f.node("root/card/dot").node_id);
  EXPECT_EQ(f.window.paint.states[card].turn_index, 1u);
  EXPECT_EQ(f.window.paint.states[dot].turn_index, 1u);
  // An angle too small to see turns nothing.
  scene_set_scalar_now(f.window.motion, f.node("root/card").node_id, prop::kRotation,
                       value_kind::kAngle, 1e-7f);
  build_paint(f.window);
  EXPECT_TRUE(f.window.paint.turns.empty());
  EXPECT_EQ(kinds(f.window.paint.list).size(), 2u);
}

TEST(PaintBuild, ASpinningIconTurnsWithItsLoop) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(icon_element("lucide-minus", 20)
                                                  .key("spin")
                                                  .icon_turn(0.25f)
                                                  .loop(LoopSpec{Spin{}, 2.0, 0.0}));
  });
  f.window.frame.frame_clock = 0.5;  // a quarter of the period
  build_paint(f.window);
  const auto& list = f.window.paint.list.instances;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind(), InstanceKind::glyph);
  EXPECT_NEAR(list[0].params.x, 0.25f + std::numbers::pi_v<float> / 2, 1e-4);
}

// A tint pulls an icon's or a text's own colour toward it, in linear light.
TEST(PaintBuild, ATintPullsAnIconsOrATextsColourTowardIt) {
  struct Case {
    const char* name;
    std::function<Element()> make;
    Color toward;
    float amount;
    Color expected;  // linear
  };
  const Case cases[] = {
      {"icon", [] { return icon_element("lucide-minus", 20); }, Color{1, 0, 0, 1}, 1, {1, 0, 0, 1}},
      {"text", [] { return text_element("HI").color(kWhite); }, Color{1, 0, 0, 1}, 1, {1, 0, 0, 1}},
      {"text half way",
       [] { return text_element("HI").color(kWhite); },
       kBlack,
       0.5f,
       {0.5f, 0.5f, 0.5f, 1}},
      {"no amount", [] { return text_element("HI").color(kWhite); }, kBlack, 0, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    f.commit([&](Cx&) {
      return Element().key("root").fill().child(c.make().key("x").tint(c.toward, c.amount));
    });
    build_paint(f.window);
    const auto& list = f.window.paint.list.instances;
    ASSERT_FALSE(list.empty());
    const Vec4 fill = premultiplied_fill(c.expected, f.window.paint.encode_srgb, 1);
    for (const Instance& i : list) {
      EXPECT_EQ(i.kind(), InstanceKind::glyph);
      EXPECT_NEAR(i.fill.x, fill.x, 1e-6);
      EXPECT_NEAR(i.fill.y, fill.y, 1e-6);
      EXPECT_NEAR(i.fill.w, fill.w, 1e-6);
    }
  }
}

// A view that changes only how far its text is tinted shows the new colour.
TEST(PaintBuild, ANewTintAmountIsPaintedAtTheNextCommit) {
  CommitFixture f;
  float amount = 1;
  const auto view = [&](Cx&) {
    return Element().key("root").fill().child(
        text_element("HI").key("t").color(kWhite).tint(Color{1, 0, 0, 1}, amount));
  };
  f.commit(view);
  build_paint(f.window);
  EXPECT_EQ(f.window.paint.list.instances[0].fill.y, 0);
  amount = 0;
  f.commit(view);
  build_paint(f.window);
  EXPECT_EQ(f.window.paint.list.instances[0].fill.y, 1);
}

// A picture kept at its own size, or fitted inside its box, sits where its
// alignment puts it in the room left over.
TEST(PaintBuild, APicturesNaturalSizeAndAlignmentPlaceIt) {
  const Pixels pixels = pixels_new();
  pixels_set_rgba(pixels, 2, 2, std::vector<uint8_t>(16, 255));
  struct Case {
    const char* name;
    std::function<Element(Element)> dress;
    Vec4 rect;
  };
  const Case cases[] = {
      {"stretched",
       [&](Element e) { return std::move(e).image(pixels_content(pixels)); },
       {0, 0, 20, 10}},
      {"own size at the right",
       [&](Element e) {
         return std::move(e)
             .image_fit(pixels_content(pixels), ImageFit::cover)
             .image_natural_size()
             .image_align(ImageAlign::end, ImageAlign::start);
       },
       {18, 0, 2, 2}},
      {"own size, centred",
       [&](Element e) {
         return std::move(e)
             .image_fit(pixels_content(pixels), ImageFit::contain)
             .image_natural_size();
       },
       {9, 4, 2, 2}},
      {"stretched whatever its size",
       [&](Element e) { return std::move(e).image(pixels_content(pixels)).image_natural_size(); },
       {0, 0, 20, 10}},
      {"inside at the start",
       [&](Element e) {
         return std::move(e)
             .image_fit(pixels_content(pixels), ImageFit::contain)
             .image_align(ImageAlign::start, ImageAlign::start);
       },
       {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    f.commit([&](Cx&) {
      return Element().key("root").fill().child(c.dress(Element().key("box").size(20, 10)));
    });
    build_paint(f.window);
    const PaintList& list = f.window.paint.list;
    ASSERT_EQ(list.instances.size(), 1u);
    EXPECT_EQ(list.instances[0].kind(), InstanceKind::image);
    EXPECT_EQ(list.instances[0].rect, c.rect);
  }
}

TEST(PaintBuild, ColourOutputFollowsTheTarget) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .background(srgb(0.5f))
        .child(Element().key("box").size(20, 10).background(srgb(0.5f)));
  });
  build_paint(f.window);
  EXPECT_NEAR(f.window.paint.list.instances[1].fill.x, 0.5f, 1e-5f);
  EXPECT_NEAR(window_clear_color(f.window)[0], 0.5f, 1e-5f);
  f.window.paint.encode_srgb = true;
  build_paint(f.window);
  EXPECT_NEAR(f.window.paint.list.instances[1].fill.x, 0.7354f, 1e-4f);
  EXPECT_NEAR(window_clear_color(f.window)[0], 0.7354f, 1e-4f);
  EXPECT_EQ(window_clear_color(f.window)[3], 1.0f);
}

TEST(PaintBuild, BordersAreRingsOfTheBackgroundRecordAtDeviceScale) {
  CommitFixture f(400, 300, 2);
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("box").size(20.3f, 10).radius(4).border(kBlack, 1).background(kWhite));
  });
  build_paint(f.window);
  const Instance& r = f.window.paint.list.instances.at(0);
  EXPECT_EQ(r.rect, (Vec4{0, 0, 41, 20}));  // 40.6 px snapped to whole pixels
  EXPECT_EQ(r.radii, (Vec4{8, 8, 8, 8}));
  EXPECT_EQ(r.ring_width(), 2.0f);
  EXPECT_EQ(r.border, (Vec4{0, 0, 0, 1}));
}

// Dashes were once drawn as a solid ring: the background record carried the
// border and the dash lengths were never read.
TEST(PaintBuild, DashedBordersAreTheirOwnRecordAfterARinglessBackground) {
  CommitFixture f(400, 300, 2);
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(Element()
                   .key("filled")
                   .size(40, 20)
                   .radius(4)
                   .border(kBlack, 1)
                   .background(kWhite)
                   .dash(3, 2))
        .child(Element().key("bare").size(40, 20).border(kBlack, 1).dash(3, 2));
  });
  build_paint(f.window);
  const std::vector<Instance>& list = f.window.paint.list.instances;
  ASSERT_EQ(kinds(f.window.paint.list),
            (std::vector{InstanceKind::rounded_rect, InstanceKind::dashed_border,
                         InstanceKind::dashed_border}));
  EXPECT_EQ(list[0].ring_width(), 0.0f);
  EXPECT_EQ(list[0].fill, (Vec4{1, 1, 1, 1}));
  for (const Instance& dashes : {list[1], list[2]}) {
    EXPECT_EQ(dashes.ring_width(), 2.0f);
    EXPECT_EQ(dashes.fill, (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(dashes.border, (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(dashes.uv, (Vec4{6, 4, 0, 0}));  // points at scale 2
  }
  EXPECT_EQ(list[1].radii, (Vec4{8, 8, 8, 8}));
}

// A text cut in the middle loses a run inside the cut; the glyphs after the
// ellipsis still take the colour of their own run, not the default one.
TEST(PaintBuild, GlyphsAfterAMiddleEllipsisKeepTheirRunsColour) {
  CommitFixture f(400, 300, 1);
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  std::vector<StyleRun> runs(3);
  const Color colours[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    runs[i].start = 20 * i;
    runs[i].end = 20 * i + 20;
    runs[i].color = colours[i];
  }
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(text_element(std::string(60, 'm'))
                                                  .key("cut")
                                                  .width(120)
                                                  .style_runs(runs)
                                                  .truncate(TruncateAt::middle));
  });
  build_paint(f.window);
  const RetainedNode* node = nullptr;
  for (const RetainedNode& n : f.window.tree.nodes)
    if (n.path.ends_with("cut")) node = &n;
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->text_truncated);
  ASSERT_LE(node->text_cut.first, 20u);  // the green run lies inside the cut
  ASSERT_GE(node->text_cut.second, 40u);
  int reds = 0, blues = 0;
  for (const Instance& i : f.window.paint.list.instances) {
    if (i.kind() != InstanceKind::glyph) continue;
    reds += i.fill == premultiplied_fill(red, false, 1);
    blues += i.fill == premultiplied_fill(blue, false, 1);
  }
  EXPECT_GT(reds, 0);
  EXPECT_GT(blues, 0);
}

TEST(PaintBuild, ABorderWithABottomColourTurnsFromTopToBottom) {
  CommitFixture f(400, 300, 1);
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(
            Element().key("solid").size(40, 20).border(red, 1).border_bottom_color(blue).background(
                kWhite))
        .child(Element().key("dashed").size(40, 20).border(red, 1).border_bottom_color(blue).dash(
            3, 2))
        .child(
            Element().key("same").size(40, 20).border(red, 1).border_bottom_color(red).background(
                kWhite));
  });
  build_paint(f.window);
  const std::vector<Instance>& list = f.window.paint.list.instances;
  ASSERT_EQ(kinds(f.window.paint.list),
            (std::vector{InstanceKind::vertical_gradient, InstanceKind::dashed_border,
                         InstanceKind::rounded_rect}));
  // The body stays white; the ring runs from red at the top to blue.
  EXPECT_EQ(list[0].fill, (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(list[0].border, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(list[0].uv, (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(list[0].ring_width(), 1.0f);
  EXPECT_EQ(list[1].fill, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(list[1].border, (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(list[2].border, (Vec4{1, 0, 0, 1}));
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// Content scrolled by a fraction of a pixel is snapped relative to the
// scroll offset: its rows keep the pixel places they have at rest, all moved
// by the rounded offset, instead of each landing where its own fraction
// sends it.
// Every glyph the build looks at is counted, drawn or not (the second text
// is transparent).
TEST(PaintBuild, TheBuildCountsTheGlyphsItLooksAt) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .column()
        .child(text_element("Hi").key("a"))
        .child(text_element("abc").key("b").color(Color{0, 0, 0, 0}));
  });
  build_paint(f.window);
  EXPECT_EQ(f.window.paint.glyphs, 5u);
  build_paint(f.window);
  EXPECT_EQ(f.window.paint.glyphs, 5u);  // per build, not summed across frames
}

TEST(PaintBuild, ScrolledContentKeepsItsOwnPixelAlignment) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element()
            .key("list")
            .size(100, 100)
            .scroll()
            .column()
            .child(Element().key("a").size(50, 10.3f).background(kWhite))
            .child(Element().key("b").size(50, 10).background(kWhite))
            .child(Element().key("tail").size(50, 300)));
  });
  const uint32_t list = *first_node_with_path(f.window.tree.nodes, "root/list");
  viewport_scroll_entry(f.window, list).y = 0.6;
  build_paint(f.window);
  std::vector<Vec4> rows;
  for (const Instance& i : f.window.paint.list.instances)
    if (i.kind() == InstanceKind::rounded_rect) rows.push_back(i.rect);
  ASSERT_EQ(rows.size(), 2u);
  // At rest a is 0..10 and b 10..20; scrolled 0.6 both move up one pixel
  // (b alone would round from 9.7 to 10).
  EXPECT_EQ(rows[0], (Vec4{0, -1, 50, 10}));
  EXPECT_EQ(rows[1], (Vec4{0, 9, 50, 10}));
}

// Lines set tighter than their glyphs: a line whose box has just scrolled
// out above the list still reaches into it with its descenders, and one
// whose box lies just below still reaches up into it with its tall letters.
// Both are drawn (the clip cuts them); skipping them would make strokes
// blink out at the list's edges as it scrolls.
TEST(PaintBuild, GlyphsOfLinesJustOutsideTheClipThatReachIntoItAreDrawn) {
  CommitFixture f;
  TextStyle tight;
  tight.font_size = 20;
  tight.line_height = 6;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(
        Element()
            .key("list")
            .size(100, 24)
            .scroll()
            .column()
            .child(Element().key("gap").size(50, 30))
            .child(text_element("gjpq\nHHHH\nHHHH\nHHHH\nHlHl").font(tight).key("text"))
            .child(Element().key("tail").size(50, 300)));
  });
  const uint32_t list = *first_node_with_path(f.window.tree.nodes, "root/list");
  const std::vector<Line>& lines = f.node("root/list/text").text_layout->lines;
  ASSERT_EQ(lines.size(), 5u);
  const auto glyphs_at = [&](double scroll) {
    viewport_scroll_entry(f.window, list).y = scroll;
    build_paint(f.window);
    std::vector<Vec4> out;
    for (const Instance& i : f.window.paint.list.instances)
      if (i.kind() == InstanceKind::glyph) out.push_back(i.rect);
    return out;
  };
  // Whether every glyph of `line`, taken where it shows with the line in
  // the middle of the list, is drawn again when scrolled by `by` more.
  const auto line_drawn = [&](std::span<const Vec4> line, const std::vector<Vec4>& glyphs,
                              double by) {
    return std::all_of(line.begin(), line.end(), [&](const Vec4& g) {
      return std::any_of(glyphs.begin(), glyphs.end(), [&](const Vec4& d) {
        return std::abs(d.x - g.x) < 0.01f && std::abs(d.y - (g.y - by)) <= 1.0f;
      });
    });
  };
  // The first line's box ends half a point above the list; "gjpq" hangs
  // below it into the list.
  const double first_inside = 30;
  const std::vector<Vec4> first = glyphs_at(first_inside);
  ASSERT_GE(first.size(), 4u);
  const double first_out = 30 + lines[0].metrics.bottom + 0.5;
  std::vector<Vec4> glyphs = glyphs_at(first_out);
  EXPECT_TRUE(std::any_of(first.begin(), first.begin() + 4, [&](const Vec4& g) {
    return g.y + g.w - (first_out - first_inside) > 0;
  }));  // the fixture holds what it says
  EXPECT_TRUE(line_drawn({first.data(), 4}, glyphs, first_out - first_inside));
  // The last line's box starts half a point below the list; "HlHl" rises
  // above it into the list.
  const double last_inside = 30 + lines[4].metrics.top - 10;
  const std::vector<Vec4> last = glyphs_at(last_inside);
  ASSERT_GE(last.size(), 4u);
  const double last_out = 30 + lines[4].metrics.top - 24 - 0.5;
  glyphs = glyphs_at(last_out);
  EXPECT_TRUE(std::any_of(last.end() - 4, last.end(),
                          [&](const Vec4& g) { return g.y - (last_out - last_inside) < 24; }));
  EXPECT_TRUE(line_drawn({last.data() + last.size() - 4, 4}, glyphs, last_out - last_inside));
  // Lines well away from the list are still left out.
  EXPECT_TRUE(glyphs_at(30 + lines[4].metrics.bottom + 100).empty());
}

TEST(FrameSnapshot, UnchangedFrameMatchesAndAnyChangeDoesNot) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(Element().key("box").size(20, 10).background(kWhite));
  });
  build_paint(f.window);
  f.window.frame.needs_frame = false;
  const FrameSurface surface{800, 600, 1, 1, true, false};
  FrameSnapshot snapshot;
  ASSERT_TRUE(save_frame_snapshot(snapshot, f.window, surface, false, true, false));
  build_paint(f.window);
  EXPECT_TRUE(frame_snapshot_matches(f.window, surface, snapshot));
  FrameSurface wider = surface;
  wider.width = 801;
  EXPECT_FALSE(frame_snapshot_matches(f.window, wider, snapshot));
  f.window.paint.list.instances[0].fill.x = 0.99f;
  EXPECT_FALSE(frame_snapshot_matches(f.window, surface, snapshot));
  build_paint(f.window);
  f.window.frame.needs_frame = true;  // pending work never matches, nor saves
  EXPECT_FALSE(frame_snapshot_matches(f.window, surface, snapshot));
  EXPECT_FALSE(save_frame_snapshot(snapshot, f.window, surface, false, true, false));
  EXPECT_FALSE(snapshot.saved);
}

}  // namespace
}  // namespace oskel

#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/frame.h"

namespace oskel {
namespace {

TEST(ExitMask, ExitingSubtreesWithAndWithoutTheCache) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(Element().key("a").size(10, 10).child(
        Element().key("b").size(5, 5).child(Element().key("c").size(2, 2))));
  });
  ASSERT_EQ(f.window.tree.nodes.size(), 4u);
  MotionWorld& world = f.window.motion;
  world.scene.nodes[*scene_node_index(world, f.node("root/a").node_id)].phase = kExiting;
  const std::vector<bool> expected{false, true, true, true};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(is_in_exiting_subtree(f.window, i), expected[i]);
  rebuild_exit_cache(f.window);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(is_in_exiting_subtree(f.window, i), expected[i]);
  // A stale cache is not trusted.
  f.window.paint.exit_cache.exiting.assign(4, 0);
  f.window.tree.tree_generation += 1;
  EXPECT_TRUE(is_in_exiting_subtree(f.window, 3));
  // Asking about a node past the list is a caller's bug, named where it is caught.
  EXPECT_DEATH(is_in_exiting_subtree(f.window, 4),
               "runtime/paint/exit_mask: node index at or beyond");
}

// The paint's answers end with the paint: a node that starts leaving
// before the next frame's paint is seen leaving by the input in between.
TEST(ExitMask, TheCachedAnswersEndWithThePaint) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("a").size(10, 10).child(Element().key("b").size(5, 5)));
  });
  paint_phase(f.window, 0);
  ASSERT_FALSE(is_in_exiting_subtree(f.window, 2));
  MotionWorld& world = f.window.motion;
  world.scene.nodes[*scene_node_index(world, f.node("root/a").node_id)].phase = kExiting;
  EXPECT_TRUE(is_in_exiting_subtree(f.window, 2));
}

// A leaving node nobody can see finishes its exit at once; one that is seen
// plays it out.
TEST(ExitMask, UnseenExitsFinishAtOnce) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(
            Element().key("ghost").size(10, 10).opacity(0).child(Element().key("inner").size(5, 5)))
        .child(Element().key("seen").size(10, 10));
  });
  build_paint(f.window);
  MotionWorld& world = f.window.motion;
  const NodeId ghost = f.node("root/ghost").node_id;
  const NodeId inner = f.node("root/ghost/inner").node_id;
  const NodeId seen = f.node("root/seen").node_id;
  EXPECT_EQ(motion_cull_mask(f.window), (std::vector<uint8_t>{0, 1, 1, 0}));
  // As a commit leaves them: after the live nodes, their exits running.
  f.window.tree.live_node_count = 1;
  for (const NodeId id : {ghost, inner, seen})
    world.scene.nodes[*scene_node_index(world, id)].phase = kExiting;
  // The seen node still shows: it plays its exit out.
  EXPECT_TRUE(finish_unseen_exits(f.window));
  EXPECT_FALSE(scene_node_index(world, ghost));
  EXPECT_FALSE(scene_node_index(world, inner));
  EXPECT_TRUE(scene_node_index(world, seen));
  // The frame prunes what left the scene.
  paint_phase(f.window, 0);
  EXPECT_EQ(f.window.tree.nodes.size(), 2u);
  EXPECT_FALSE(finish_unseen_exits(f.window));
}

// The mask the passes of a frame share is the one of the build they read:
// a later build, or a new list, is not answered from an older mask.
TEST(ExitMask, TheSharedMaskFollowsTheBuildAndTheList) {
  CommitFixture f(100, 100);
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .column()
        .child(Element().size(1, 50))
        .child(Element().key("low").size(10, 10));
  });
  build_paint(f.window);
  const uint32_t low = *f.window.tree.id_to_index.find(f.node("root/low").node_id);
  ASSERT_EQ(frame_cull_mask(f.window).size(), f.window.tree.nodes.size());
  EXPECT_EQ(frame_cull_mask(f.window)[low], 0);
  // The window shrinks above the node: the next build no longer reaches it.
  f.window.window.viewport_size = {100, 20};
  build_paint(f.window);
  ASSERT_EQ(frame_cull_mask(f.window).size(), f.window.tree.nodes.size());
  EXPECT_EQ(frame_cull_mask(f.window)[low], 1);
  EXPECT_EQ(frame_cull_mask(f.window), motion_cull_mask(f.window));
  // A list nothing has painted yet masks nothing.
  const uint64_t painted = f.window.tree.tree_generation;
  f.window.tree.dirty = 1;
  f.commit();
  ASSERT_NE(f.window.tree.tree_generation, painted);
  EXPECT_TRUE(frame_cull_mask(f.window).empty());
}

// A modal dialog takes the input: what comes before it in the tree only
// through a parent that may, or an anchor naming a node that may.
TEST(ExitMask, AModalRootLimitsInputToItsReach) {
  CommitFixture f;
  bool dialog = true;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill();
    root = std::move(root).child(
        Element().key("page").size(100, 100).child(Element().key("button").size(10, 10)));
    root = std::move(root).child(Element().key("tip").size(10, 10));
    if (dialog) {
      root = std::move(root).child(
          Element().key("dialog").size(50, 50).modal().child(Element().key("ok").size(10, 10)));
    }
    return root;
  });
  const auto mask = [&] {
    std::string out;
    for (uint32_t i = 0; i < f.window.tree.nodes.size(); ++i) {
      out += node_accepts_input(f.window, i) ? '1' : '0';
    }
    return out;
  };
  // root, page, button, tip, dialog, ok
  ASSERT_EQ(f.window.focus.modal_root, 4u);
  EXPECT_EQ(mask(), "000011");
  // A tooltip anchored to the dialog's button belongs to it.
  NodeRare rare;
  rare.anchor = AnchorSpec{};
  rare.anchor->anchor_key = "ok";
  f.window.tree.nodes[3].rare = Rc<NodeRare>::make(rare);
  build_exit_mask(f.window);
  EXPECT_EQ(mask(), "000111");
  // A leaving dialog is no modal root: everything takes input again.
  dialog = false;
  f.commit();
  EXPECT_FALSE(f.window.focus.modal_root);
  EXPECT_EQ(mask().substr(0, 4), "1111");
}

}  // namespace
}  // namespace oskel
