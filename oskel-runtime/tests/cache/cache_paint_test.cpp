// Cache layers in the paint build: a static card asking for one is painted
// once and then left out while its picture holds, without losing what the
// walk produces besides paint; a change inside it, or of window-wide state
// it shows, paints it again; a moving node inside it is painted directly.

#include "oskel-runtime/cache_paint.h"

#include <gtest/gtest.h>

#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-render/native_surface.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-text/text_system.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

EventHandler noop() {
  return EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; });
}

Element card_view(std::string title, bool cached = true) {
  return Element().key("root").fill().padding(20).child(
      Element()
          .key("card")
          .size(240, 120)
          .padding(12)
          .gap(8)
          .column()
          .radius(8)
          .background(kWhite)
          .border(Color{0.2f, 0.4f, 0.8f, 1}, 1)
          .cache_root(cached)
          .child(text_element(std::move(title)).key("title").color(Color{0.1f, 0.1f, 0.1f, 1}))
          .child(Element()
                     .key("btn")
                     .size(80, 28)
                     .radius(4)
                     .background(Color{0.3f, 0.5f, 0.9f, 1})
                     .on_press(noop())));
}

bool is_cache_open(const Instance& i) {
  return i.kind() == InstanceKind::layer_composite && i.is_cache_layer();
}

size_t cache_layers(const PaintList& list) {
  size_t n = 0;
  for (const Instance& i : list.instances) n += is_cache_open(i);
  return n;
}

struct CachedCard : PointerFixture {
  explicit CachedCard(std::string title = "Cached card") {
    show([title](Cx&) { return card_view(title); });
  }
  uint32_t index(std::string_view path) { return *node_by_key(core(), path); }
  const PaintFrame& paint() { return core().paint; }
};

std::vector<std::array<float, 5>> regions(const PaintFrame& paint) {
  std::vector<std::array<float, 5>> out;
  for (const HitRegion& r : paint.hit_regions) {
    out.push_back({r.rect[0], r.rect[1], r.rect[2], r.rect[3], float(r.node_id)});
  }
  return out;
}

TEST(CachePaint, UnchangedCardIsLeftOutButStillTakesClicks) {
  CachedCard f;
  const CacheLayerStats first = f.paint().cache_stats;
  EXPECT_EQ(first.layers, 1u);
  EXPECT_EQ(first.redrawn, 1u);
  const size_t painted = f.paint().list.instances.size();
  ASSERT_EQ(cache_layers(f.paint().list), 1u);
  EXPECT_GT(painted, 6u);  // the card, its text and its button inside the layer
  const auto hits = regions(f.paint());
  const std::vector<Vec4> rects = f.paint().rects;
  const std::vector<NodeId> ids = f.paint().painted_ids;

  build_paint(f.core());
  const CacheLayerStats second = f.paint().cache_stats;
  EXPECT_EQ(second.elided, 1u);
  EXPECT_EQ(second.redrawn, 0u);
  // The card stands for its whole subtree: one opening record and its end.
  const PaintList& list = f.paint().list;
  size_t open = 0;
  while (!is_cache_open(list.instances[open])) ++open;
  EXPECT_EQ(list.instances[open + 1].kind(), InstanceKind::scope_end);
  EXPECT_EQ(list.instances.size(), open + 2);
  EXPECT_EQ(list.instances[open].cache_key(),
            cache_layer_key(f.core().tree.nodes[f.index("root/card")].node_id));
  // Everything the walk makes besides paint is as before.
  EXPECT_EQ(regions(f.paint()), hits);
  EXPECT_EQ(f.paint().rects, rects);
  EXPECT_EQ(f.paint().painted_ids, ids);

  const Vec4 btn = f.paint().rects[f.index("root/card/btn")];
  const float x = btn.x + btn.z / 2, y = btn.y + btn.w / 2;
  EXPECT_EQ(press_target_at(f.core(), x, y), f.index("root/card/btn"));
  f.click(x, y);
  const std::vector<std::string> records = f.take();
  EXPECT_NE(std::find(records.begin(), records.end(), "press root/card/btn"), records.end());
}

// Each record names the spring node of the node that painted it (its index
// + 1): the kept card's layer, painted or left out, and its end are the card's.
TEST(CachePaint, SpringIdsCoverEveryRecordOnlyWhileTheWindowHasGpuSprings) {
  CachedCard f;
  EXPECT_TRUE(f.paint().list.spring_ids.empty());
  f.core().paint.gpu_springs = true;
  const uint32_t card = f.index("root/card") + 1;
  for (int frame = 0; frame < 2; ++frame) {  // the card painted, then left out
    SCOPED_TRACE(frame);
    build_paint(f.core());
    const PaintList& list = f.paint().list;
    ASSERT_EQ(cache_layers(list), 1u);
    ASSERT_EQ(list.spring_ids.size(), list.instances.size());
    for (size_t i = 0; i < list.instances.size(); ++i) {
      const std::optional<InstanceKind> kind = list.instances[i].kind();
      if (is_cache_open(list.instances[i]) || kind == InstanceKind::scope_end) {
        EXPECT_EQ(list.spring_ids[i], card) << i;
      }
      EXPECT_LE(list.spring_ids[i], f.core().tree.nodes.size()) << i;
    }
  }
  f.core().paint.gpu_springs = false;
  build_paint(f.core());
  EXPECT_TRUE(f.paint().list.spring_ids.empty());
}

TEST(CachePaint, ChangesInsideTheCardOrOfWhatItShowsPaintItAgain) {
  struct Case {
    const char* name;
    std::function<void(CachedCard&)> change;
  };
  const Case cases[] = {
      {"text", [](CachedCard& f) { f.commit([](Cx&) { return card_view("Another title"); }); }},
      {"hover", [](CachedCard& f) { f.core().pointer.hover_target = "root/card/btn"; }},
      {"focus", [](CachedCard& f) { focus_element(f.core(), "root/card/btn", true); }},
      {"selection",
       [](CachedCard& f) {
         f.core().paint.selected.push_back({f.index("root/card/title"), 0, 6});
       }},
      {"scale", [](CachedCard& f) { f.core().window.device_scale = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CachedCard f;
    build_paint(f.core());
    ASSERT_EQ(f.paint().cache_stats.elided, 1u);
    c.change(f);
    build_paint(f.core());
    EXPECT_EQ(f.paint().cache_stats.elided, 0u);
    EXPECT_EQ(f.paint().cache_stats.layers, 1u);
    // And once nothing changes any more, the new picture is kept.
    build_paint(f.core());
    EXPECT_EQ(f.paint().cache_stats.elided, 1u);
  }
}

// The layers remember the focus they were drawn with: moving focus away
// and back paints them again before a picture is reused, and focusing the
// focused element again keeps them.
TEST(CachePaint, TheLayersAreKeyedByTheFocusTheyWereDrawnWith) {
  CachedCard f;
  build_paint(f.core());
  ASSERT_EQ(f.paint().cache_stats.elided, 1u);
  EXPECT_EQ(f.paint().layer_cache.focus_key, std::nullopt);
  focus_element(f.core(), std::nullopt, false);  // no change
  build_paint(f.core());
  EXPECT_EQ(f.paint().cache_stats.elided, 1u);

  focus_element(f.core(), "root/card/btn", false);
  EXPECT_FALSE(f.paint().layer_cache.focus_key);  // dropped by the move
  build_paint(f.core());
  EXPECT_EQ(f.paint().cache_stats.elided, 0u);
  EXPECT_EQ(f.paint().layer_cache.focus_key, std::optional<std::string>("root/card/btn"));
  focus_element(f.core(), "root/card/btn", false);
  build_paint(f.core());
  EXPECT_EQ(f.paint().cache_stats.elided, 1u);
}

TEST(CachePaint, AMovingChildPaintsTheCardDirectlyUntilItSettles) {
  CachedCard f;
  const NodeId btn = f.core().tree.nodes[f.index("root/card/btn")].node_id;
  // The element's fill colour has no value in the scene: its track starts
  // where the commit puts it.
  scene_set_color_now(f.core().motion, btn, prop::kFillColor, {0, 0, 1, 1});
  scene_animate_color(f.core().motion, btn, prop::kFillColor, {1, 0, 0, 1}, 0.3f, 0);
  build_paint(f.core());
  EXPECT_EQ(f.paint().cache_stats.layers, 0u);
  EXPECT_EQ(cache_layers(f.paint().list), 0u);
  // Frames go by until the track has ended: the card is cached again.
  for (int i = 1; i <= 60 && node_has_live_tracks(f.core().motion.store, btn); ++i) {
    frame_tick(f.core(), i / 60.0, 1.0 / 60);
  }
  ASSERT_FALSE(node_has_live_tracks(f.core().motion.store, btn));
  build_paint(f.core());
  EXPECT_EQ(f.paint().cache_stats.layers, 1u);
}

// A pulse inside the card that waits out its delay holds still: the card
// is cached until the pulse starts, then painted directly while it runs.
TEST(CachePaint, APulseIsPaintedDirectlyOnlyOnceItsDelayIsOver) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("card").size(200, 100).background(kWhite).cache_root(true).child(
            Element()
                .key("dot")
                .size(20, 20)
                .background(Color{1, 0, 0, 1})
                .loop(LoopSpec{Oscillate{0.5f, 1.0f}, 1.0, 2.0})));
  });
  const double start = f.core().frame.frame_clock;
  for (const double t : {0.5, 1.5, 2.5}) {
    while (f.core().frame.frame_clock - start < t) frame_tick(f.core(), 0, 1.0 / 60);
    build_paint(f.core());
    EXPECT_EQ(f.core().paint.cache_stats.layers, t < 2 ? 1u : 0u) << t;
  }
}

// A reveal on its way scrolls the card's list: the card is painted directly
// until the reveal has come to rest.
TEST(CachePaint, AViewportARevealIsScrollingIsNotCached) {
  CachedCard f;
  build_paint(f.core());
  EXPECT_EQ(f.paint().cache_stats.layers, 1u);
  f.core().scroll.key_requests.push_back({"root/card", "btn", std::nullopt, false, false});
  build_paint(f.core());
  EXPECT_EQ(f.paint().cache_stats.layers, 0u);
  EXPECT_EQ(f.paint().cache_frame.nodes.changing[f.index("root/card")], 1);
  f.core().scroll.key_requests.clear();
  build_paint(f.core());
  EXPECT_EQ(f.paint().cache_stats.layers, 1u);
}

// A list inside a cached card scrolled outright by a request: the card is
// painted directly while the list's settle countdown runs.
TEST(CachePaint, AListScrolledOutrightKeepsItsCardUncachedWhileItSettles) {
  PointerFixture f;
  f.show([](Cx&) {
    Element list = Element().key("list").width(200).height(100).column().scroll();
    for (int i = 0; i < 20; ++i) {
      list = std::move(list).child(Element().key("row" + std::to_string(i)).size(200, 30));
    }
    return Element().key("root").fill().child(
        Element().key("card").size(240, 140).background(kWhite).cache_root().child(
            std::move(list)));
  });
  const auto step = [&] { return frame_tick(f.core(), 0, 1.0 / 60); };
  step();
  ASSERT_EQ(f.core().paint.cache_stats.layers, 1u);
  ScrollToRequest request;
  request.key = "row3";
  request.y = 90;
  f.core().requests.scroll_to.push_back(request);
  // The request's frame paints the card directly and asks for one more,
  // whose paint ends the countdown and caches the card again.
  EXPECT_TRUE(step());
  EXPECT_EQ(f.core().paint.cache_stats.layers, 0u);
  const uint32_t list = *node_by_key(f.core(), "root/card/list");
  EXPECT_EQ(viewport_scroll_entry(f.core(), list).y, 90);
  EXPECT_EQ(viewport_scroll_entry(f.core(), list).settle_countdown, 1);
  EXPECT_FALSE(step());
  EXPECT_EQ(viewport_scroll_entry(f.core(), list).settle_countdown, 0);
  EXPECT_EQ(f.core().paint.cache_stats.layers, 1u);
}

// A player that shows what the test sets and counts its steps.
class SetPlayer final : public SurfacePlayer {
 public:
  Step playback_step(NativeSurfaceShared&, double, bool,
                     const std::shared_ptr<const void>&) override {
    ++steps;
    return {shown, playing};
  }
  std::uint64_t changes() override { return shown; }
  std::uint64_t shown = 0;
  bool playing = false;
  int steps = 0;
};

struct VideoCard : PointerFixture {
  VideoCard() {
    surface->player = player;
    show([s = surface](Cx&) {
      return Element().key("root").fill().padding(20).child(
          Element().key("card").size(200, 120).background(kWhite).cache_root(true).child(
              Element().key("clip").size(160, 90).video(s)));
    });
  }
  // Paints once; the player's steps in it.
  int paint() {
    const int before = player->steps;
    build_paint(core());
    return player->steps - before;
  }
  std::shared_ptr<SetPlayer> player = std::make_shared<SetPlayer>();
  std::shared_ptr<NativeSurfaceShared> surface = std::make_shared<NativeSurfaceShared>();
};

// A card showing a video keeps its picture while the video shows the same
// frame, and is drawn again, video and all, when the frame changes; the
// player steps once a frame either way, and a playing one keeps the window
// drawing while its layer is left out.
TEST(CachePaint, AVideoIsKeptWithTheFrameItShows) {
  VideoCard f;
  const PaintFrame& paint = f.core().paint;
  EXPECT_EQ(f.paint(), 1);
  EXPECT_EQ(paint.cache_stats.elided, 1u);
  EXPECT_TRUE(paint.list.surfaces.empty());

  f.player->shown = 1;
  EXPECT_EQ(f.paint(), 1);
  EXPECT_EQ(paint.cache_stats.elided, 0u);
  EXPECT_EQ(paint.cache_stats.redrawn, 1u);
  ASSERT_EQ(paint.list.surfaces.size(), 1u);
  // Drawn inside the layer, between its opening and its end.
  const std::vector<Instance>& records = paint.list.instances;
  size_t open = 0;
  while (!is_cache_open(records.at(open))) ++open;
  EXPECT_GT(paint.list.surfaces[0].index, open);
  EXPECT_LT(paint.list.surfaces[0].index, records.size());
  EXPECT_EQ(records.back().kind(), InstanceKind::scope_end);

  f.player->playing = true;
  EXPECT_EQ(f.paint(), 1);
  EXPECT_EQ(paint.cache_stats.elided, 1u);
  EXPECT_TRUE(paint.list.surfaces.empty());
  EXPECT_TRUE(paint.video);
}

TEST(CachePaint, AnElementWithoutTheFlagIsNeverCached) {
  PointerFixture f;
  f.show([](Cx&) { return card_view("Plain", false); });
  build_paint(f.core());
  EXPECT_EQ(f.core().paint.cache_stats.layers, 0u);
  EXPECT_FALSE(f.core().paint.cache_frame.any);
}

TEST(CachePaint, PicturesOfNodesGoneAreForgotten) {
  const auto cards = [](int count) {
    return [count](Cx&) {
      Element root = Element().key("root").fill().row();
      for (int i = 0; i < count; ++i) {
        root = std::move(root).child(
            Element().key("c" + std::to_string(i)).size(2, 2).background(kWhite).cache_root());
      }
      return root;
    };
  };
  PointerFixture f;
  f.show(cards(300));
  EXPECT_EQ(f.core().paint.layer_cache.entries.size(), 300u);
  f.show(cards(100));  // a few gone are kept in case they come back
  EXPECT_EQ(f.core().paint.layer_cache.entries.size(), 300u);
  f.show(cards(0));
  EXPECT_TRUE(f.core().paint.layer_cache.entries.empty());
}

// Every paint begins with the text caches' upkeep, which keeps the pages a
// cached card's glyphs read in use although the card is left out.
TEST(CachePaint, EachPaintTrimsTheTextCachesKeepingTheCardsPages) {
  CachedCard f;
  EXPECT_EQ(retained_glyph_pages(f.paint().layer_cache), 1u);  // page 0
  TextSystem& ts = *f.core().text;
  const uint64_t frame = ts.prepared_runs.frame;
  for (int i = 1; i <= 3; ++i) {
    build_paint(f.core());
    EXPECT_EQ(f.paint().cache_stats.elided, 1u);
    EXPECT_EQ(ts.prepared_runs.frame, frame + i);
    EXPECT_TRUE(ts.glyph_atlas.main.used_last_frame && ts.glyph_atlas.main.used_this_frame);
  }
}

TEST(CachePaint, EnvironmentHashFollowsWindowState) {
  CachedCard f;
  const uint64_t base = paint_environment_hash(f.core());
  EXPECT_EQ(paint_environment_hash(f.core()), base);
  f.core().focus.focus_visible = true;
  const uint64_t focused = paint_environment_hash(f.core());
  EXPECT_NE(focused, base);
  f.core().focus.focus_visible = false;
  f.core().window.device_scale = 1.5f;
  const uint64_t scaled = paint_environment_hash(f.core());
  EXPECT_NE(scaled, base);
  EXPECT_NE(scaled, focused);
  // New font families change every glyph of every layer.
  ASSERT_TRUE(set_default_families(*f.core().text, "DejaVu Serif", "DejaVu Sans Mono"));
  const uint64_t fonts = paint_environment_hash(f.core());
  EXPECT_NE(fonts, scaled);
  // Moving focus from one element to another changes it too.
  f.core().focus.focused_path = "root/a";
  const uint64_t on_a = paint_environment_hash(f.core());
  EXPECT_NE(on_a, fonts);
  f.core().focus.focused_path = "root/b";
  EXPECT_NE(paint_environment_hash(f.core()), on_a);
}

}  // namespace
}  // namespace oskel
