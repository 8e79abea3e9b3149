/*
 * Checks how nested layer scopes in an instance list become offscreen textures, blurs and
 * composites, and what the renderer keeps between frames. A scope starts with a composite record
 * and must be closed by an end record; walk_layer_scopes turns such a list into records with
 * bounds and opacity, and the renderer draws those that need a texture before the frame itself.
 * Most tests read pixels back through test::Frame and then look at the renderer's slots, records
 * or counters, while the LayerScopeWalk tests call the walk directly without a GPU. Where a test
 * draws several frames their order matters, because textures, cached pictures and uploaded
 * instances carry over from one draw to the next.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "render_fixture.h"

namespace oskel {
namespace {

using test::Frame;
using test::rect_record;

// Opens a scope that the list must close with end(). Opacity 1 without blur, turn or cache key
// makes a plain scope, which gets no texture; tests that need one pass 0.5, a sigma or a key.
Instance open(float x, float y, float w, float h, float opacity, float sigma = 0) {
  return Instance::layer_composite({x, y, w, h}, opacity, false, sigma);
}

Instance end() {
  return Instance::scope_end();
}

// Executable mappings backed by no file: code a driver compiled while running.
std::size_t compiled_code_mappings() {
  std::ifstream maps("/proc/self/maps");
  std::size_t count = 0;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    // The path is the sixth field and stays empty for an anonymous mapping. Entries such as [vdso]
    // also have inode 0 but carry a name, so they are not counted.
    fields >> range >> perms >> offset >> device >> inode >> path;
    if (perms.size() > 2 && perms[2] == 'x' && inode == "0" && path.empty()) ++count;
  }
  return count;
}

TEST(LayerScopes, OpacityGroupIsCompositedOnceAtItsOpacity) {
  Frame frame;
  // Two overlapping opaque rects: as a group at 0.5 the overlap is not darker.
  const Instance list[] = {open(0, 0, 100, 30, 0.5f), rect_record(10, 5, 40, 20, {1, 0, 0, 1}),
                           rect_record(30, 5, 40, 20, {1, 0, 0, 1}), end()};
  const auto image = frame.draw(list, 100, 30);
  // Pixel 20 is under one rectangle and pixel 40 under both. Applying 0.5 to each rectangle
  // separately would give 0.75 in the overlap, or 191 instead of 128.
  EXPECT_NEAR(image.at(20, 15).a, 128, 1);
  EXPECT_NEAR(image.at(40, 15).a, 128, 1);
  EXPECT_EQ(image.at(80, 15).a, 0);
  const MemoryStats stats = frame.renderer->memory_stats();
  EXPECT_EQ(stats.targets, 1u);
  // The group is 100 x 30, but its texture is rounded up to 128 x 64, so small changes of size can
  // reuse it.
  EXPECT_EQ(frame.renderer->layers().slots[0].target->width(), 128u);
  EXPECT_EQ(frame.renderer->layers().slots[0].target->height(), 64u);
}

// A software driver may specialise a shader on uniform values that decide a
// branch and keep every specialisation while the pipeline lives; a group's
// target size must not be such a value, or each new group width (a pane that
// opens, a row that fades) leaves one more compiled shader behind for good.
TEST(LayerScopes, GroupsOfEveryWidthShareTheCompiledShaders) {
  Frame frame;
  const auto draw_group = [&](float width) {
    const Instance list[] = {open(2, 3, width, 20, 0.5f), rect_record(4, 5, 10, 10, {1, 1, 1, 1}),
                             end()};
    EXPECT_NEAR(frame.draw(list, 120, 40).at(6, 8).a, 128, 1);
  };
  // Two different widths are drawn before the baseline is taken, so that what the driver compiles
  // for groups as such is already counted.
  draw_group(30);
  draw_group(31);
  const std::size_t warm = compiled_code_mappings();
  // Widths 33 to 56 are all new. One specialisation for each would add 24 mappings, far above the
  // 2 allowed as slack.
  for (int i = 0; i < 24; ++i) draw_group(33.0f + float(i));
  EXPECT_LE(compiled_code_mappings(), warm + 2);
}

// The first group a window draws would compile the layer pipelines' shaders
// then; after the warm-up it compiles nothing, and the warm-up leaves no
// trace in what the renderer draws next.
TEST(LayerScopes, AWarmedRendererDrawsItsFirstGroupWithoutCompiling) {
  Frame frame;
  const Instance plain[] = {rect_record(0, 0, 10, 10, {0, 0, 1, 1})};
  (void)frame.draw(plain, 60, 40);
  frame.renderer->warm_layer_pipelines();
  // Read back once more, so that the driver has run the warm-up.
  (void)frame.draw(plain, 60, 40);
  const std::size_t warm = compiled_code_mappings();
  const Instance list[] = {open(2, 3, 40, 20, 0.5f), open(4, 5, 20, 10, 0.5f),
                           rect_record(6, 6, 10, 6, {1, 1, 1, 1}), end(), end()};
  const auto image = frame.draw(list, 60, 40);
  EXPECT_LE(compiled_code_mappings(), warm + 1);
  // Two nested groups at 0.5 leave a quarter of the white, 63.75 of 255. The two pixels after this
  // one lie outside the outer group and would show anything the warm-up had left in the picture.
  EXPECT_NEAR(image.at(8, 8).a, 64, 1);
  EXPECT_EQ(image.at(1, 1).a, 0);
  EXPECT_EQ(image.at(50, 30).a, 0);
}

TEST(LayerScopes, PlainScopeDrawsInlineWithoutATarget) {
  Frame frame;
  const Instance list[] = {open(0, 0, 20, 20, 1), rect_record(2, 2, 10, 10, {0, 1, 0, 1}), end()};
  const auto image = frame.draw(list, 20, 20);
  EXPECT_EQ(image.at(5, 5).g, 255);
  EXPECT_EQ(frame.renderer->memory_stats().targets, 0u);
}

TEST(LayerScopes, NestedGroupsMultiplyAndInnerRendersFirst) {
  Frame frame;
  const Instance list[] = {open(0, 0, 40, 40, 0.5f), open(0, 0, 40, 40, 0.5f),
                           rect_record(5, 5, 20, 20, {1, 1, 1, 1}), end(), end()};
  const auto image = frame.draw(list, 40, 40);
  EXPECT_NEAR(image.at(10, 10).a, 64, 1);
  // The outer group is still collecting its contents when the inner one is composited into it, so
  // the two cannot share a texture.
  EXPECT_EQ(frame.renderer->memory_stats().targets, 2u);
}

TEST(LayerScopes, DissolveGroupSaturatesBeforeItsOpacity) {
  Frame frame;
  const Instance dissolve = Instance::layer_composite({0, 0, 40, 20}, 0.5f, true);
  const Instance a = rect_record(0, 0, 40, 20, {0.8f, 0, 0, 0.8f});
  const Instance add[] = {dissolve, a, a, end()};
  EXPECT_NEAR(frame.draw(add, 40, 20).at(20, 10).a, 128, 1);  // min(1.6, 1) x 0.5
  // Normal blending stacks the same two rectangles to 0.8 + 0.2 x 0.8 = 0.96 instead of saturating
  // at 1, so the group ends at 0.48, about 122.
  const Instance over[] = {open(0, 0, 40, 20, 0.5f), a, a, end()};
  EXPECT_NEAR(frame.draw(over, 40, 20).at(20, 10).a, std::lround(0.96 * 0.5 * 255), 1);
}

TEST(LayerScopes, TurnedGroupRotatesItsPicture) {
  Frame frame;
  // A quarter turn about (20, 20) maps the bar from x 10-30, y 16-24 to x 16-24, y 10-30. Pixel
  // (20, 12) is covered only after the turn and (12, 20) only before it.
  const Instance group = open(0, 0, 40, 40, 1).turned(3.14159265f / 2, 20, 20);
  const Instance list[] = {group, rect_record(10, 16, 20, 8, {1, 1, 1, 1}), end()};
  const auto image = frame.draw(list, 40, 40);
  EXPECT_EQ(image.at(20, 12).a, 255);  // the horizontal bar now stands upright
  EXPECT_EQ(image.at(12, 20).a, 0);
}

TEST(LayerBlur, BlurredGroupSpreadsSymmetricallyAndKeepsItsMass) {
  Frame frame;
  const Instance group = open(20, 20, 20, 20, 1, 2);
  const Instance list[] = {group, rect_record(20, 20, 20, 20, {1, 1, 1, 1}), end()};
  const auto image = frame.draw(list, 60, 60);
  EXPECT_NEAR(image.at(30, 30).a, 255, 2);
  EXPECT_NEAR(image.at(20, 30).a, 153, 4);  // half a pixel inside: Phi(0.25)
  EXPECT_GT(image.at(17, 30).a, 0);         // spread beyond the rect
  EXPECT_EQ(image.at(10, 30).a, 0);
  // The rectangle is centred on x = 30. Pixels 20 - d and 39 + d both have their centres 9.5 + d
  // away from it, so a kernel shifted by a fraction of a pixel would make them differ.
  for (int d = 1; d < 8; ++d) {
    EXPECT_NEAR(image.at(20 - d, 30).a, image.at(39 + d, 30).a, 1) << d;
  }
}

TEST(LayerBlur, LargeSigmaIsReducedAndStillBlurs) {
  Frame frame;
  const Instance group = open(50, 50, 100, 100, 1, 12);
  const Instance list[] = {group, rect_record(50, 50, 100, 100, {1, 1, 1, 1}), end()};
  const auto image = frame.draw(list, 200, 200);
  const BlurState& blur = *frame.renderer->layers().slots[0].blur;
  EXPECT_EQ(blur.pass_count, 4u);
  EXPECT_NEAR(image.at(100, 100).a, 255, 3);
  // The edge is at 50, where a Gaussian gives about half. The wide tolerance allows for the
  // reduced resolution. Pixel 30 is about 1.6 sigmas outside, where some 5 percent, or 13 of 255,
  // should remain.
  EXPECT_NEAR(image.at(50, 100).a, 128, 20);
  EXPECT_GT(image.at(30, 100).a, 5);
}

TEST(LayerBlur, KernelTapsMergePairs) {
  EXPECT_EQ(gaussian_taps(2.0f).size(), 4u);  // n = 6: pairs (1,2), (3,4), (5,6)
  // A sigma close to zero must leave the centre tap alone with weight 1, so that blurring changes
  // nothing and no weight comes from a division by almost zero.
  const auto tiny = gaussian_taps(0.001f);
  ASSERT_EQ(tiny.size(), 1u);
  EXPECT_EQ(tiny[0][1], 1.0f);
  float total = 0;
  const auto taps = gaussian_taps(5.0f);
  total = taps[0][1];
  // Each tap after the centre is applied on both sides, so its weight counts twice. A sum other
  // than 1 would brighten or darken every blurred group.
  for (std::size_t i = 1; i < taps.size(); ++i) total += 2 * taps[i][1];
  EXPECT_NEAR(total, 1.0f, 1e-5);
}

TEST(LayerScopes, CachedGroupIsReusedWhenItsContentsAreOmitted) {
  Frame frame;
  // The first number is the cache key and the second the version of the contents. held_cache
  // reports pictures as key to version, which tells a caller whose contents may be left out.
  const Instance cached = open(0, 0, 40, 40, 1).cached(7, 9);
  EXPECT_EQ(cached.radii, (Vec4{7, 0, 0, 0}));  // the key's quarters, lowest first
  EXPECT_EQ(cached.uv, (Vec4{9, 0, 0, 0}));
  const Instance full[] = {cached, rect_record(5, 5, 10, 10, {1, 1, 1, 1}), end()};
  EXPECT_EQ(frame.draw(full, 40, 40).at(8, 8).a, 255);
  // The map starts with an unrelated entry to show that held_cache replaces what it is given
  // instead of adding to it.
  HeldCache held{{1, 1}};
  frame.renderer->held_cache(held);
  EXPECT_EQ(held, (HeldCache{{7, 9}}));
  // The scope is sent without contents under the same key and version. Rendering it again would
  // give an empty picture, so the renderer has to composite the one it holds.
  const Instance omitted[] = {cached, end()};
  const auto image = frame.draw(omitted, 40, 40);
  EXPECT_EQ(image.at(8, 8).a, 255);  // last frame's picture
  EXPECT_FALSE(frame.renderer->layers().records[0].needs_render);
}

TEST(LayerTargets, TexturesAreBucketedAndKeptWhileLargeEnough) {
  Frame frame;
  struct Step {
    float w, h;
    std::uint32_t texture_w, texture_h;
    bool made;
  };
  const Step steps[] = {
      {100, 30, 128, 64, true},
      {120, 60, 128, 64, false},  // still fits, not twice too large
      {64, 64, 128, 64, false},   // exactly half the texture's area
      {20, 20, 64, 64, true},     // 2 x 400 pixels < 128 x 64
  };
  // The counter runs over the renderer's whole life, so each step compares it with the reading
  // before. The steps depend on their order: each one meets the texture that the previous one left
  // in slot 0.
  std::uint64_t made = frame.renderer->memory_stats().textures_created;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.w << " x " << step.h);
    const Instance list[] = {open(0, 0, step.w, step.h, 0.5f),
                             rect_record(2, 2, 8, 8, {1, 1, 1, 1}), end()};
    frame.draw(list, 200, 200);
    const LayerSlot& slot = frame.renderer->layers().slots.at(0);
    ASSERT_TRUE(slot.has_target());
    EXPECT_EQ(slot.target->width(), step.texture_w);
    EXPECT_EQ(slot.target->height(), step.texture_h);
    const std::uint64_t now = frame.renderer->memory_stats().textures_created;
    EXPECT_EQ(now > made, step.made);
    made = now;
  }
}

TEST(LayerTargets, ACachedPictureReusedAtAnotherSizeIsStretched) {
  Frame frame;
  // White over x in [1, 20) of a 40 x 40 cached group.
  const Instance rendered[] = {open(0, 0, 40, 40, 1).cached(3, 4),
                               rect_record(1, 1, 19, 38, {1, 1, 1, 1}), end()};
  EXPECT_EQ(frame.draw(rendered, 60, 40).at(20, 20).a, 0);
  const Instance same[] = {open(0, 0, 40, 40, 1).cached(3, 4), end()};
  EXPECT_EQ(frame.draw(same, 60, 40).at(20, 20).a, 0);
  EXPECT_FALSE(frame.renderer->layers().records.at(0).needs_render);
  // Three pixels wider: the old picture spreads over 43 pixels, its edge to 21.5.
  const Instance wider[] = {open(0, 0, 43, 40, 1).cached(3, 4), end()};
  const auto image = frame.draw(wider, 60, 40);
  EXPECT_FALSE(frame.renderer->layers().records.at(0).needs_render);
  // Pixel 20 has its centre at 20.5, outside the old edge at 20 but inside the stretched one at
  // 21.5. Pixel 23 is beyond both.
  EXPECT_GT(image.at(20, 20).a, 200);
  EXPECT_EQ(image.at(23, 20).a, 0);
}

TEST(LayerTargets, ACachedGroupWiderThanTheLargestTextureIsDrawnUncached) {
  Frame frame;
  // A cached picture covers the whole group, even parts outside the window, since a later frame
  // may show them. At 4097 pixels that no longer fits a texture, so the group falls back to its
  // visible part.
  const Instance list[] = {open(0, 0, 4097, 10, 0.5f).cached(5, 6),
                           rect_record(1, 1, 8, 8, {1, 1, 1, 1}), end()};
  const auto image = frame.draw(list, 64, 16);
  EXPECT_EQ(image.at(4, 4).a, 128);
  const LayerSlot& slot = frame.renderer->layers().slots.at(0);
  ASSERT_TRUE(slot.has_target());
  EXPECT_FALSE(slot.cached);
  EXPECT_EQ(slot.target->width(), 64u);  // its visible bounds, the window
  // An uncached picture must not be reported as held; a caller relying on it would omit contents
  // that have to be drawn again.
  HeldCache held;
  frame.renderer->held_cache(held);
  EXPECT_TRUE(held.empty());
}

TEST(LayerTargets, PooledPicturesOverTheBudgetAreReleasedOldestFirst) {
  Frame frame;
  // Each group holds a 1024 x 1024 texture of 8 MiB: eight fit the budget.
  const auto groups = [](std::uint64_t first, std::uint64_t last) {
    // The window is 16 x 16, yet each group keeps its full-size texture because it is cached.
    // Different keys stop the groups from sharing pictures.
    std::vector<Instance> list;
    for (std::uint64_t key = first; key <= last; ++key) {
      list.push_back(open(0, 0, 1024, 1024, 1).cached(key, 1));
      list.push_back(rect_record(1, 1, 8, 8, {1, 1, 1, 1}));
      list.push_back(end());
    }
    return list;
  };
  frame.draw(groups(1, 5), 16, 16);
  // Four new groups while the first five wait in the pool: the ninth target
  // pushes out the one used least recently, the first of equals.
  frame.draw(groups(6, 9), 16, 16);
  HeldCache held;
  frame.renderer->held_cache(held);
  HeldCache expected;
  // After the first frame five textures take 40 MiB. Four more would make 72 MiB against a budget
  // of 64, so one has to go: key 1 is dropped and keys 2 to 9 stay.
  for (std::uint64_t key = 2; key <= 9; ++key) expected[key] = 1;
  EXPECT_EQ(held, expected);
  EXPECT_EQ(frame.renderer->memory_stats().targets, 8u);
  EXPECT_EQ(frame.renderer->memory_stats().bytes, 67'108'864u);
}

TEST(LayerScopeWalk, MisuseStopsTheProgram) {
  LayerState state;
  const Instance unclosed[] = {open(0, 0, 1, 1, 1)};
  // EXPECT_DEATH runs its statement in a child process, so the half-finished walk leaves this
  // state untouched for the second case.
  EXPECT_DEATH(walk_layer_scopes(state, unclosed, 10, 10), "unclosed layer scope");
  const Instance lone[] = {end()};
  EXPECT_DEATH(walk_layer_scopes(state, lone, 10, 10), "unbalanced layer end");
}

TEST(LayerScopeWalk, BoundsGrowByBlurAndShadowMargins) {
  LayerState state;
  const Instance group = open(100, 100, 10, 10, 0.5f, 10);
  const Instance shadow = Instance::shadow({100, 100, 10, 10}, 0, {0, 0, 0, 1}, 4);
  const Instance list[] = {group, shadow, end()};
  walk_layer_scopes(state, list, 400, 400);
  const LayerRecord& l = state.records[0];
  // The shadow of sigma 4 reaches 13 pixels past its box, and the group's blur of sigma 10 adds
  // three sigmas, 30. The left bound is therefore 57 and the right one 153, both inside the
  // 400-pixel window, which would otherwise cut them.
  EXPECT_EQ(l.visible_lo[0], 100 - 13 - 30);
  EXPECT_EQ(l.visible_hi[0], 110 + 13 + 30);
}

TEST(LayerScopeWalk, ParentsPassOnOpacityClipsAndTurns) {
  // A child of a group drawn at opacity 0 is skipped whatever its own fill.
  {
    LayerState state;
    // The child asks for opacity 1 itself; its record must hold the product with the parent's 0.
    const Instance list[] = {open(0, 0, 10, 10, 0), open(0, 0, 10, 10, 1), end(), end()};
    walk_layer_scopes(state, list, 400, 400);
    EXPECT_EQ(state.records[1].opacity, 0);
  }
  // Contents clipped away entirely leave nothing to draw.
  {
    LayerState state;
    Instance group = open(0, 0, 10, 10, 1);
    group.clip = {200, 200, 300, 300};
    const Instance list[] = {group, end()};
    walk_layer_scopes(state, list, 400, 400);
    // Intersecting 0-10 with the clip 200-300 gives an upper bound below the lower one, so the
    // size may be negative. Code that uses it has to test for <= 0, not for 0.
    EXPECT_LE(state.records[0].size[0], 0);
  }
  // A blur spreads past its contents only as far as its clip spreads.
  {
    LayerState state;
    Instance group = open(100, 100, 10, 10, 1, 10);
    group.clip = {100, 100, 110, 110};
    const Instance list[] = {group, rect_record(0, 0, 300, 300, {1, 1, 1, 1}), end()};
    walk_layer_scopes(state, list, 400, 400);
    // The contents reach from 0 to 300 but are cut to the clip 100-110 first, and the blur margin
    // of 30 is added afterwards, giving 70 to 140.
    EXPECT_EQ(state.records[0].visible_lo[0], 100 - 30);
    EXPECT_EQ(state.records[0].visible_hi[0], 110 + 30);
  }
  // A turned child grows its parent by its turned corners.
  {
    LayerState state;
    const Instance child =
        open(100, 100, 20, 20, 1).turned(std::numbers::pi_v<float> / 4, 110, 110);
    const Instance list[] = {open(110, 110, 0, 0, 1), child, end(), end()};
    walk_layer_scopes(state, list, 400, 400);
    // A 20 x 20 square turned by 45 degrees about its centre reaches half its diagonal, 14.14, to
    // each side: 95.86 rounds down to 95 and 124.14 up to 125. The parent is empty, so these
    // bounds come from the child alone.
    EXPECT_EQ(state.records[0].visible_lo[0], std::floor(110 - 10 * std::numbers::sqrt2_v<float>));
    EXPECT_EQ(state.records[0].visible_hi[1], std::ceil(110 + 10 * std::numbers::sqrt2_v<float>));
  }
}

TEST(InstanceUpload, WritesOnlyWhatChanged) {
  Frame frame;
  // An empty list uploads nothing but the first frame's uniforms.
  frame.draw({}, 8, 8);
  EXPECT_EQ(frame.renderer->upload_stats().instances_written, 0u);
  EXPECT_EQ(frame.renderer->upload_stats().globals_writes, 2u);
  EXPECT_TRUE(frame.renderer->runs().empty());
  // The counters add up over frames, so they are cleared before each step to show what that one
  // frame wrote.
  frame.renderer->reset_upload_stats();
  std::vector<Instance> list(300, rect_record(0, 0, 1, 1, {1, 1, 1, 1}));
  frame.draw(list, 8, 8);
  EXPECT_EQ(frame.renderer->instance_capacity(), 512u);
  EXPECT_EQ(frame.renderer->upload_stats().instances_written, 300u);
  const auto reset = [&] { frame.renderer->reset_upload_stats(); };
  reset();
  // Changing a fill leaves the draw plan valid: one record is written and nothing is rebuilt.
  list[70].fill.x = 0.5f;
  frame.draw(list, 8, 8);
  EXPECT_EQ(frame.renderer->upload_stats().instances_written, 1u);
  EXPECT_EQ(frame.renderer->upload_stats().plan_rebuilds, 0u);
  reset();
  // Records 10 and 100 are far enough apart to be written as two spans. Further down, 10 and 60
  // are joined into one span that also rewrites the unchanged records between them: 60 - 10 + 1 =
  // 51.
  list[10].fill.x = 0.5f;
  list[100].fill.x = 0.5f;
  frame.draw(list, 8, 8);
  EXPECT_EQ(frame.renderer->upload_stats().instance_spans, 2u);
  reset();
  list[10].fill.x = 0.25f;
  list[60].fill.x = 0.25f;
  frame.draw(list, 8, 8);
  EXPECT_EQ(frame.renderer->upload_stats().instance_spans, 1u);
  EXPECT_EQ(frame.renderer->upload_stats().instances_written, 51u);
  reset();
  // The kind of a record decides how it is grouped into draws, so this change, unlike a new
  // colour, rebuilds the plan.
  list[5].set_kind(InstanceKind::vertical_gradient);
  frame.draw(list, 8, 8);
  EXPECT_EQ(frame.renderer->upload_stats().plan_rebuilds, 1u);
  EXPECT_EQ(frame.renderer->upload_stats().globals_writes, 0u);
  reset();
  frame.draw(list, 9, 8);
  EXPECT_EQ(frame.renderer->upload_stats().globals_writes, 1u);
  reset();
  frame.renderer->set_srgb_blend(true);
  frame.draw(list, 9, 8);
  EXPECT_EQ(frame.renderer->upload_stats().globals_writes, 1u);
  EXPECT_EQ(frame.renderer->upload_stats().instances_written, 0u);
}

TEST(InstanceUpload, WhatADroppedFrameLostIsUploadedAgain) {
  Frame frame;
  frame.atlas.add();
  // Coverage near the bottom of both glyph pages, far from any earlier dirty row.
  constexpr std::uint32_t kRow = 2040;
  for (std::size_t page = 0; page < 2; ++page) {
    for (std::uint32_t y = kRow; y < kRow + 4; ++y) {
      std::fill_n(frame.atlas.pixels[page].begin() + std::size_t{y} * kGlyphAtlasSide, 4, 255);
    }
    frame.atlas.dirty[page] = std::pair{kRow, kRow + 4};
  }
  const Instance list[] = {Instance::glyph({0, 0, 4, 4}, {1, 1, 1, 1}, 0, 0, kRow),
                           Instance::glyph({4, 0, 4, 4}, {1, 1, 1, 1}, 1, 0, kRow)};
  frame.renderer->render_layers(frame.atlas.uploads(), list, 8, 4);
  {
    // The encoder goes out of scope without being submitted, so what this frame recorded never
    // reaches the GPU. The renderer must not take its uploads as done.
    auto dropped = frame.gpu.device->create_command_encoder("dropped");
    auto target =
        frame.gpu.device->create_texture({"dropped", 8, 4, 1, kiv::gpu::TextureFormat::Rgba8Unorm,
                                          kiv::gpu::TextureUsage::RenderAttachment});
    frame.renderer->render_frame(*dropped, target->create_view(), {0, 0, 0, 0});
  }
  frame.renderer->reset_upload_stats();
  const auto image = frame.draw(list, 8, 4);
  EXPECT_EQ(image.at(1, 1).a, 255);
  EXPECT_EQ(image.at(5, 1).a, 255);
  // The same list is drawn again and the dirty rows are not marked a second time, yet instances,
  // plan and uniforms are all written as for a first frame. The two pixels above check the glyph
  // pages in the same way.
  EXPECT_EQ(frame.renderer->upload_stats().instances_written, 2u);
  EXPECT_EQ(frame.renderer->upload_stats().plan_rebuilds, 1u);
  EXPECT_EQ(frame.renderer->upload_stats().globals_writes, 2u);
}

TEST(DrawPlan, GlyphsOnTheMainPageShareImageRuns) {
  Frame frame;
  const Instance image = Instance::image({0, 0, 1, 1}, {}, 1, 0, {}, false);
  const Instance glyph = Instance::glyph({0, 0, 1, 1}, {1, 1, 1, 1}, 0, 0, 0);
  const Instance extra = Instance::glyph({0, 0, 1, 1}, {1, 1, 1, 1}, 1, 0, 0);
  frame.atlas.add();
  const Instance list[] = {image, glyph, image, extra, image};
  frame.draw(list, 4, 4);
  const auto runs = frame.renderer->runs();
  // The runs are records 0-2, 3 and 4. The glyph on page 0 does not interrupt the images around
  // it; the one on page 1 needs a run of its own.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].end, 3u);
  EXPECT_TRUE(runs[1].glyph_page);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(PassMisuse, SplitScopesAndUnknownFormatsStopTheProgram) {
  // The threadsafe style starts the test program anew for each death test instead of only forking
  // it, which matters once a driver has threads running. The Frame is built inside the statement
  // and so lives in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The scope covers records 10 to 19. The requested range begins before it and stops before its
  // end, so drawing it would composite a group of which only a part belongs to the range.
  EXPECT_DEATH(
      {
        test::Frame frame;
        std::vector<Instance> list(20, test::rect_record(0, 0, 1, 1, {1, 1, 1, 1}));
        list[10] = open(0, 0, 4, 4, 0.5f);
        list[19] = end();
        frame.renderer->render_layers(frame.atlas.uploads(), list, 8, 8);
        auto target =
            frame.gpu.device->create_texture({"t", 8, 8, 1, kiv::gpu::TextureFormat::Rgba8Unorm,
                                              kiv::gpu::TextureUsage::RenderAttachment});
        auto encoder = frame.gpu.device->create_command_encoder();
        PassContext c;
        c.encoder = encoder.get();
        c.view = target->create_view();
        c.width = c.height = 8;
        c.pass = &encoder->begin_render_pass({"frame", c.view, kiv::gpu::LoadOp::Clear, {}, {}});
        frame.renderer->draw_range(c, kiv::gpu::TextureFormat::Rgba8Unorm, 5, 12);
      },
      "draw_range must not split a layer scope");
  // The Frame's renderer is created for Rgba8Unorm. Asking for the pipeline of another format is a
  // caller's error, not a request to build one on demand.
  EXPECT_DEATH(
      {
        test::Frame frame;
        frame.renderer->uber_pipeline_for(kiv::gpu::TextureFormat::Bgra8Unorm);
      },
      "Renderer::add_format first");
}

}  // namespace
}  // namespace oskel
