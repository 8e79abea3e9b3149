/*
 * Checks the blur level arithmetic on its own, then draws short paint lists through a test frame
 * to see what a backdrop panel does to pixels and when an effect painter is called. Records later
 * in a list lie over earlier ones, so the panel comes after what it blurs.
 */
#include "oskel-render/backdrop_blur.h"
#include "render_fixture.h"

namespace oskel {
namespace {

TEST(BackdropLevels, RadiusPicksALevelAndACrossfade) {
  const struct {
    float radius;
    std::uint32_t n;
    float weight, margin;
  } cases[] = {{0.5f, 1, 0, 3.5f}, {4.53f, 1, 1, 3 * 4.53f + 2}, {300, 6, 1, 3 * 156.2f + 2}};
  for (const auto& c : cases) {
    const auto choice = backdrop_level_choice(c.radius);
    EXPECT_EQ(choice.levels, c.n) << c.radius;
    EXPECT_NEAR(choice.weight, c.weight, 1e-6) << c.radius;
    EXPECT_NEAR(choice.margin, c.margin, 1e-4) << c.radius;
  }
  // Just past the radius where one level has full weight, a second level enters at almost none, so
  // the blur grows without a jump.
  const auto next = backdrop_level_choice(4.54f);
  EXPECT_EQ(next.levels, 2u);
  EXPECT_NEAR(next.weight, 0, 0.01);
}

Instance backdrop(float x, float y, float w, float h, float radius) {
  Instance r = Instance::backdrop_blur({x, y, w, h}, {}, 1, radius, 1);
  return r;
}

TEST(BackdropBlur, BlursWhatLiesBehindItsShapeOnly) {
  test::Frame frame(kiv::gpu::TextureFormat::Rgba8Unorm);
  // White on the left half, black on the right; a frosted panel across the seam.
  const Instance list[] = {test::rect_record(0, 0, 64, 64, {1, 1, 1, 1}),
                           test::rect_record(64, 0, 64, 64, {0, 0, 0, 1}),
                           backdrop(32, 16, 64, 32, 8)};
  // The panel spans x 32 to 96 and y 16 to 48: row 8 lies above it and row 32 runs through its
  // middle.
  const auto image = frame.draw(list, 128, 64);
  // Outside the panel the seam stays sharp.
  EXPECT_EQ(image.at(63, 8).r, 255);
  EXPECT_EQ(image.at(64, 8).r, 0);
  // Inside it the seam is spread over several pixels, monotonically.
  const int left = image.at(58, 32).r;
  const int mid = image.at(64, 32).r;
  const int right = image.at(70, 32).r;
  EXPECT_GT(left, mid);
  EXPECT_GT(mid, right);
  EXPECT_GT(mid, 40);
  EXPECT_LT(mid, 215);
  EXPECT_GT(image.at(40, 32).r, 240);  // far from the seam: still white
  EXPECT_EQ(image.at(40, 32).a, 255);
}

TEST(EffectSlots, PainterIsCalledInBothPhasesWithTheRegion) {
  test::Frame frame(kiv::gpu::TextureFormat::Rgba8Unorm);
  const auto effect = [](bool reads_backdrop) {
    Instance slot = Instance::effect_slot({4, 4, 8, 8}, {}, 0x51234, reads_backdrop, 0, 2, {});
    // A clip holds two corners, while the region seen by the painter holds a corner and a size,
    // hence 12 here and 8 below.
    slot.clip = {4, 4, 12, 12};
    return slot;
  };
  Instance slot = effect(true);
  std::vector<int> phases;
  EffectDescription seen;
  EffectPainter painter = [&](int phase, kiv::gpu::CommandEncoder*, kiv::gpu::RenderPass* pass,
                              const EffectDescription& effect) {
    phases.push_back(phase);
    seen = effect;
    // Phase 0 comes without an open render pass; phase 1 comes inside one.
    EXPECT_EQ(phase == 1, pass != nullptr);
  };
  frame.draw(std::span(&slot, 1), 16, 16, &painter);
  ASSERT_EQ(phases, (std::vector<int>{0, 1}));
  EXPECT_EQ(seen.effect_id, 0x51234u);
  EXPECT_EQ(seen.region, (kiv::gpu::ScissorRect{4, 4, 8, 8}));
  EXPECT_TRUE(seen.backdrop);
  phases.clear();
  slot = effect(false);  // no backdrop read: only the phase-1 call
  frame.draw(std::span(&slot, 1), 16, 16, &painter);
  EXPECT_EQ(phases, (std::vector<int>{1}));
}

}  // namespace
}  // namespace oskel
