// Damage: what a frame finds changed against the frame before, and frames
// drawn through the kept image that redraw only that, compared pixel for
// pixel with a full redraw of the same paint list.

#include "oskel-render/damage.h"

#include <functional>

#include "gpu/readback.h"
#include "render_fixture.h"

namespace oskel {
namespace {

// Rectangles are given as left, top, right and bottom. Close neighbours merge even at a small
// cost: the box covers 200 pixels where the two parts cover 180. In the cascade, the third
// rectangle joined to the first gives (0, 0)-(210, 100), which swallows the second. The comparison
// is in the order the region holds its rectangles.
TEST(DamageRegion, MergesWhatIsNearAndKeepsWhatIsFarApart) {
  const struct Case {
    const char* name;
    std::vector<DamageRect> added;
    std::vector<DamageRect> expected;
  } cases[] = {
      {"far apart stay apart",
       {{0, 0, 10, 10}, {500, 500, 510, 510}},
       {{0, 0, 10, 10}, {500, 500, 510, 510}}},
      {"overlapping merge", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
      {"close neighbours merge", {{0, 0, 10, 10}, {12, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"contained adds nothing", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
      {"empty adds nothing", {{0, 0, 10, 10}, {5, 5, 5, 9}}, {{0, 0, 10, 10}}},
      // A merge that makes the box overlap a third one takes that in too.
      {"merges cascade", {{0, 0, 10, 100}, {200, 0, 210, 10}, {0, 0, 210, 10}}, {{0, 0, 210, 100}}},
  };
  for (const Case& c : cases) {
    DamageRegion region;
    for (const DamageRect& r : c.added) region.add(r);
    EXPECT_EQ(std::vector<DamageRect>(region.rects().begin(), region.rects().end()), c.expected)
        << c.name;
  }
}

TEST(DamageRegion, NeverHoldsMoreThanItsRectanglesAndTheyNeverOverlap) {
  DamageRegion region;
  std::int64_t covered = 0;
  for (int i = 0; i < 40; ++i) {
    // The steps are chosen so that no two of these 3 by 3 squares overlap, which makes the summed
    // area, 40 * 9 = 360, the true number of pixels covered. A change to the multipliers or the
    // count must keep that, or the final comparison could fail for a correct region.
    const DamageRect r{(i * 137) % 1000, (i * 71) % 700, (i * 137) % 1000 + 3, (i * 71) % 700 + 3};
    region.add(r);
    covered += r.area();
  }
  ASSERT_LE(region.rects().size(), DamageRegion::kMaxDamageRects);
  for (std::size_t i = 0; i < region.rects().size(); ++i) {
    for (std::size_t j = i + 1; j < region.rects().size(); ++j) {
      EXPECT_FALSE(rects_overlap(region.rects()[i], region.rects()[j]));
    }
  }
  // The held rectangles do not overlap, so their area counts each pixel once; less than the sum of
  // the squares would mean that some damage was lost.
  EXPECT_GE(region.area(), covered);
}

Instance rect_at(float x, float y, float w, float h, float shade = 0.5f) {
  return test::rect_record(x, y, w, h, {shade, shade, shade, 1});
}

TEST(PaintDiff, MatchesSharedRecordsInOrderAroundInsertionsAndRemovals) {
  std::vector<Instance> before;
  for (int i = 0; i < 300; ++i) before.push_back(rect_at(static_cast<float>(i), 0, 1, 1));
  std::vector<Instance> after = before;
  // The insertion moves old record 200 to place 201, and the erase there brings later records back
  // to their old places. So place 250 is again old record 250, and of 300 records all but 200 and
  // 250 are kept.
  after.insert(after.begin() + 100, rect_at(0, 50, 5, 5, 0.9f));
  after.erase(after.begin() + 201);    // the record that was 200
  after[250] = rect_at(250, 9, 1, 1);  // the record that was 250, changed
  const PaintDiff diff = diff_paint_lists(before, after);
  std::vector<std::uint32_t> added = diff.added;
  std::vector<std::uint32_t> removed = diff.removed;
  // Sorted first, so the test does not depend on the order in which the diff reports changes.
  std::sort(added.begin(), added.end());
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(added, (std::vector<std::uint32_t>{100, 250}));
  EXPECT_EQ(removed, (std::vector<std::uint32_t>{200, 250}));
  EXPECT_EQ(diff.kept.size(), 298u);
  // Kept pairs must rise on both sides. A pair that crossed another would mean a changed paint
  // order, which can alter pixels though both records are unchanged.
  for (std::size_t k = 1; k < diff.kept.size(); ++k) {
    EXPECT_LT(diff.kept[k - 1].first, diff.kept[k].first);
    EXPECT_LT(diff.kept[k - 1].second, diff.kept[k].second);
  }
  for (const auto& [i, j] : diff.kept) {
    EXPECT_EQ(std::memcmp(&before[i], &after[j], sizeof(Instance)), 0);
  }
}

// Past its bounded work the diff still accounts for every record, pairing
// the middle by position when the lengths agree.
TEST(PaintDiff, ManyChangesFallBackToPositionsAndStillCoverEverything) {
  std::vector<Instance> before, after;
  for (int i = 0; i < 2000; ++i) {
    before.push_back(rect_at(static_cast<float>(i), 0, 1, 1));
    // Every odd record moves down one pixel and every even one stays, so pairing by position finds
    // exactly 1000 changes.
    after.push_back(rect_at(static_cast<float>(i), i % 2 ? 1.0f : 0.0f, 1, 1));
  }
  const PaintDiff diff = diff_paint_lists(before, after);
  EXPECT_EQ(diff.kept.size() + diff.removed.size(), before.size());
  EXPECT_EQ(diff.kept.size() + diff.added.size(), after.size());
  EXPECT_EQ(diff.added.size(), 1000u);
}

TEST(RecordFootprints, GrowByWhatTheKindDrawsAndTakeTheWholeOfABlurredLayer) {
  Instance shadow = Instance::shadow({20, 20, 10, 10}, 0, {0, 0, 0, 1}, 4);
  Instance clipped = rect_at(10, 10, 50, 50);
  clipped.clip = {0, 0, 30, 30};
  const std::vector<Instance> list = {
      shadow,
      clipped,
      Instance::layer_composite({100, 100, 20, 20}, 1, false, 2),
      rect_at(105, 105, 2, 2),
      Instance::scope_end(),
  };
  LayerState layers;
  // The walk fills the layer records that the footprints are computed from, so it has to run
  // first.
  walk_layer_scopes(layers, list, 200, 200);
  const std::vector<DamageRect> fp = record_footprints(list, layers.records, 200, 200);
  // 3 sigma + 1 around the shadow's rectangle.
  EXPECT_EQ(fp[0], (DamageRect{7, 7, 43, 43}));
  // One pixel is added on each side, then the clip cuts: 10 - 1 = 9 at the left, while the right
  // edge at 60 stops at 30.
  EXPECT_EQ(fp[1], (DamageRect{9, 9, 30, 30}));
  // Inside a blurred layer a record stands for the layer's whole composite,
  // as do the layer's own records.
  EXPECT_EQ(fp[3], fp[2]);
  EXPECT_EQ(fp[4], fp[2]);
  // The layer's blur of 2 reaches 3 * 2 = 6 pixels beyond the inner rectangle, which spans 105 to
  // 107.
  EXPECT_LE(fp[2].x0, 105 - 6);
  EXPECT_GE(fp[2].x1, 107 + 6);
}

// ---- kept-image frames against full ones --------------------------------------

constexpr std::uint32_t kWidth = 200;
constexpr std::uint32_t kHeight = 150;

// The parts of the test picture that a step can change. Each field feeds only a few records, so
// changing one leaves the rest of the list byte for byte the same and the diff sees a small
// change.
struct Scene {
  bool caret = true;
  float caret_x = 100;
  float card_x = 20;
  bool card = true;
  float scroll = 0;
  float faded_opacity = 0.6f;
  float faded_inner = 0.2f;
  float glyph_texel_x = 0;
  float under_panel_x = 10;
  float blurred_inner = 0.3f;
  float turned_inner = 0.7f;
};

// Builds the paint list from back to front. Each layer composite opens a scope that its own scope
// end must close; an unpaired one would put later records in the wrong layer.
std::vector<Instance> scene_records(const Scene& s) {
  std::vector<Instance> out;
  out.push_back(rect_at(0, 0, kWidth, kHeight, 0.9f));
  if (s.card) {
    out.push_back(Instance::shadow({s.card_x, 12, 50, 30}, 4, {0, 0, 0, 0.5f}, 3));
    out.push_back(Instance::rounded_rect({s.card_x, 10, 50, 30}, {4, 4, 4, 4}, {1, 1, 1, 1}));
  }
  // A line of text from the glyph atlas, and its caret.
  for (int i = 0; i < 4; ++i) {
    // The atlas holds a bar at texel 0 and a box at texel 10. Glyphs alternate between them by
    // index, except that glyph 1 takes its shape from the scene, so a text change touches one
    // record.
    out.push_back(Instance::glyph({80.0f + 9 * static_cast<float>(i), 20, 8, 10},
                                  {0.1f, 0.1f, 0.1f, 1}, 0,
                                  i == 1 ? s.glyph_texel_x : 10.0f * static_cast<float>(i % 2), 0));
  }
  if (s.caret) out.push_back(rect_at(s.caret_x + 0.25f, 19, 1.5f, 12, 0.05f));
  // A scrolled list inside a clipped scope.
  Instance viewport = Instance::layer_composite({130, 10, 60, 60}, 1);
  viewport.clip = {130, 10, 190, 70};
  out.push_back(viewport);
  for (int i = 0; i < 6; ++i) {
    // Rows start 14 pixels apart from y 12. Unscrolled, the fifth spans 68 to 78 and is cut by the
    // clip at 70, and the sixth starts at 82, wholly outside.
    Instance row = rect_at(132, 12 + 14 * static_cast<float>(i) - s.scroll, 56, 10,
                           0.3f + 0.1f * static_cast<float>(i));
    row.clip = {130, 10, 190, 70};
    out.push_back(row);
  }
  out.push_back(Instance::scope_end());
  // A faded group.
  out.push_back(Instance::layer_composite({10, 55, 50, 35}, s.faded_opacity));
  out.push_back(rect_at(10, 55, 50, 35, 0.8f));
  out.push_back(rect_at(20, 65, 20, 10, s.faded_inner));
  out.push_back(Instance::scope_end());
  // Something moving under a frosted panel.
  out.push_back(rect_at(s.under_panel_x + 70, 105, 12, 30, 0.0f));
  out.push_back(Instance::backdrop_blur({75, 110, 40, 20}, {}, 1, 4, 1));
  // A blurred layer and a turned one.
  out.push_back(Instance::layer_composite({145, 90, 30, 20}, 1, false, 2));
  out.push_back(rect_at(150, 95, 20, 10, s.blurred_inner));
  out.push_back(Instance::scope_end());
  // The point 35, 125 is the centre of the layer's rectangle.
  out.push_back(Instance::layer_composite({20, 115, 30, 20}, 0.9f).turned(0.3f, 35, 125));
  out.push_back(rect_at(22, 117, 26, 16, s.turned_inner));
  out.push_back(Instance::scope_end());
  return out;
}

std::string rects_text(const FrameDamage& damage) {
  std::string out;
  for (const DamageRect& r : damage.rects) {
    out += " (" + std::to_string(r.x0) + ", " + std::to_string(r.y0) + ")-(" +
           std::to_string(r.x1) + ", " + std::to_string(r.y1) + ")";
  }
  return out;
}

// Holds one renderer and two targets of equal size and format, one for damaged frames and one for
// full ones. The renderer lives as long as the test, so each call to draw_both is compared with
// the frame drawn before it.
class KeptFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two shapes in the atlas: a bar and a box.
    for (std::uint32_t y = 0; y < 10; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        m_frame.atlas.pixels[0][y * kGlyphAtlasSide + x] = x < 3 ? 255 : 0;
        m_frame.atlas.pixels[0][y * kGlyphAtlasSide + 10 + x] = y > 1 && y < 8 ? 200 : 0;
      }
    }
    m_frame.atlas.dirty[0] = std::pair{0u, 10u};
    const auto usage = kiv::gpu::TextureUsage::RenderAttachment | kiv::gpu::TextureUsage::CopySrc |
                       kiv::gpu::TextureUsage::CopyDst;
    m_damaged = device().create_texture(
        {"damaged", kWidth, kHeight, 1, kiv::gpu::TextureFormat::Rgba8Unorm, usage});
    m_full = device().create_texture(
        {"full", kWidth, kHeight, 1, kiv::gpu::TextureFormat::Rgba8Unorm, usage});
  }

  kiv::gpu::Device& device() { return *m_frame.gpu.device; }

  // Draws the list through the kept image and as a full frame; the two
  // images must be the same.
  void draw_both(std::span<const Instance> list, const std::string& step) {
    Renderer& renderer = *m_frame.renderer;
    // The layers are prepared once and both frames are recorded from them, so a difference in
    // pixels can only come from how the damaged path redraws.
    renderer.render_layers(m_frame.atlas.uploads(), list, kWidth, kHeight);
    auto encoder = device().create_command_encoder("frame");
    renderer.render_frame_damaged(*encoder, m_damaged, kClear);
    renderer.render_frame(*encoder, m_full->create_view(), kClear);
    renderer.submit_frame(std::move(encoder));
    const auto damaged = kiv::gpu::read_texture(device(), m_damaged);
    const auto full = kiv::gpu::read_texture(device(), m_full);
    ASSERT_EQ(damaged.size(), full.size());
    std::size_t differing = 0;
    std::size_t first = 0;
    // Steps by the 4 bytes of a pixel. Only the first mismatch is remembered, as a pixel index:
    // 1025 on a 200 wide image reports as (25, 5).
    for (std::size_t i = 0; i < full.size(); i += 4) {
      if (std::memcmp(&damaged[i], &full[i], 4) == 0) continue;
      if (differing++ == 0) first = i / 4;
    }
    EXPECT_EQ(differing, 0u) << step << ": first at (" << first % kWidth << ", " << first / kWidth
                             << ")";
  }

  static constexpr std::array<float, 4> kClear{0.2f, 0.3f, 0.4f, 1};
  test::Frame m_frame;
  std::shared_ptr<kiv::gpu::Texture> m_damaged;
  std::shared_ptr<kiv::gpu::Texture> m_full;
};

TEST_F(KeptFrames, EachSmallChangeRedrawsOnlyItsRegionAndMatchesAFullRedraw) {
  Scene scene;
  draw_both(scene_records(scene), "first frame");
  // There is no earlier frame to compare with, so the first one is drawn in full. It also gives
  // the steps below something to differ from.
  EXPECT_TRUE(m_frame.renderer->last_damage().full);

  const std::int64_t window = std::int64_t{kWidth} * kHeight;
  const struct Step {
    const char* name;
    std::function<void(Scene&)> change;
    // The limits allow for edges: the caret is 1.5 by 12 at x 100.25, and with a pixel around it
    // that rounds out to 4 by 14. The faded group, 50 by 35, gets two pixels on each side, 54 by
    // 39.
    std::int64_t most_area;  // pixels the frame may redraw
  } steps[] = {
      {"nothing changed", [](Scene&) {}, 0},
      {"caret off", [](Scene& s) { s.caret = false; }, 4 * 14},
      {"caret on", [](Scene& s) { s.caret = true; }, 4 * 14},
      {"text change", [](Scene& s) { s.glyph_texel_x = 10; }, 10 * 12 + 4 * 14},
      {"moved rect", [](Scene& s) { s.card_x = 32; }, window / 4},
      {"removed element with shadow", [](Scene& s) { s.card = false; }, window / 4},
      {"scroll", [](Scene& s) { s.scroll = 7; }, 64 * 64},
      {"opacity change", [](Scene& s) { s.faded_opacity = 0.3f; }, 54 * 39},
      {"change inside a faded group", [](Scene& s) { s.faded_inner = 0.9f; }, 24 * 14},
      {"overlapping changes",
       [](Scene& s) {
         s.card = true;
         s.card_x = 60;
         s.caret_x = 90;
         s.glyph_texel_x = 0;
       },
       window / 2},
      {"under a frosted panel", [](Scene& s) { s.under_panel_x = 30; }, window / 2},
      {"inside a blurred layer", [](Scene& s) { s.blurred_inner = 0.8f; }, 50 * 40},
      {"inside a turned layer", [](Scene& s) { s.turned_inner = 0.1f; }, 50 * 50},
  };
  for (const Step& step : steps) {
    // Changes add up, since the scene carries over: the card removed in one step stays away until
    // the overlapping changes bring it back.
    step.change(scene);
    draw_both(scene_records(scene), step.name);
    const FrameDamage& damage = m_frame.renderer->last_damage();
    EXPECT_FALSE(damage.full) << step.name;
    EXPECT_LE(damage.area, step.most_area) << step.name << rects_text(damage);
    // A step that should change something must also redraw something; an area of zero would
    // satisfy the upper limit.
    if (step.most_area > 0) {
      EXPECT_GT(damage.area, 0) << step.name;
    }
  }
}

// Records that did not change but sample atlas rows written this frame are
// redrawn: the atlas may hold another shape there now.
TEST_F(KeptFrames, RewrittenAtlasRowsRedrawTheGlyphsOnThem) {
  const Scene scene;
  const std::vector<Instance> list = scene_records(scene);
  draw_both(list, "first frame");
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) m_frame.atlas.pixels[0][y * kGlyphAtlasSide + x] = 90;
  }
  m_frame.atlas.dirty[0] = std::pair{0u, 10u};
  // The list is the very same one, so the diff finds no changed record and the damage can only
  // come from the atlas rows marked dirty.
  draw_both(list, "rows rewritten");
  EXPECT_FALSE(m_frame.renderer->last_damage().full);
  EXPECT_GT(m_frame.renderer->last_damage().area, 0);
}

// A new clear colour, a redraw asked for and a new size each draw everything.
TEST_F(KeptFrames, ClearColourRedrawAllAndSizeChangesDrawEverything) {
  const std::vector<Instance> list = scene_records({});
  draw_both(list, "first frame");
  draw_both(list, "same");
  // Shows that repeating a frame is not a full redraw, so the full one after redraw_all is due to
  // that call.
  EXPECT_FALSE(m_frame.renderer->last_damage().full);
  m_frame.renderer->redraw_all();
  draw_both(list, "asked");
  EXPECT_TRUE(m_frame.renderer->last_damage().full);
  EXPECT_EQ(m_frame.renderer->last_damage().area, std::int64_t{kWidth} * kHeight);

  Renderer& renderer = *m_frame.renderer;
  renderer.render_layers(m_frame.atlas.uploads(), list, kWidth, kHeight);
  auto encoder = device().create_command_encoder("frame");
  // The list and size are those of the draw before; only the clear colour differs. The opaque
  // ground hides it, yet the frame still has to count as full.
  renderer.render_frame_damaged(*encoder, m_damaged, {1, 0, 0, 1});
  renderer.submit_frame(std::move(encoder));
  EXPECT_TRUE(renderer.last_damage().full);
}

}  // namespace
}  // namespace oskel
