/*
 * Pins down the bit layouts and record slots that the shader reads, the folding of layer scopes,
 * and the colour conversions, all without a GPU. Packed values are compared bit for bit, since a
 * shifted field would still look like a plausible number. Closing a scope rewrites the paint list
 * in place: either the scope record disappears into its one child or surface, or an end record is
 * appended. Spring ids and surface indices must follow each such change.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "oskel-render/color_convert.h"
#include "oskel-render/instance.h"

namespace oskel {
namespace {

// Equal radii are stored as the bits of one float, sign included, and unequal ones as four 7-bit
// fields under a tag. The clip is given by its corners, not by a size.
TEST(PackClipRadii, UniformPackedAndEdgeCases) {
  const Vec4 clip{0, 0, 100, 50};
  EXPECT_EQ(pack_clip_radii(clip, 8, 8, 8, 8), std::bit_cast<std::uint32_t>(8.0f));
  EXPECT_EQ(pack_clip_radii(clip, -8, -8, -8, -8), std::bit_cast<std::uint32_t>(-8.0f));
  EXPECT_EQ(pack_clip_radii(clip, 0, 0, 0, 0), 0u);
  // Fields count in half units, so 10 becomes 20. The 40 is first capped at 25, half the shorter
  // side of 50, and becomes 50. The multipliers are shifts by 7, 14 and 21 bits.
  EXPECT_EQ(pack_clip_radii(clip, 10, 10, 10, 40),
            0x60000000u + 20 + 20 * 128 + 20 * 16384 + 50 * 2097152);
  const std::uint32_t large = pack_clip_radii({0, 0, 400, 400}, 100, 0, 0, 0);
  // In half units 100 would be 200, too large for 7 bits. The extra flag switches to steps of two,
  // and 100 becomes 50.
  EXPECT_EQ(large, 0x60000000u | 0x10000000u | 50u);
  // One negative radius among positive ones is enough to set the top bit, the sign bit of a float.
  EXPECT_NE(pack_clip_radii(clip, -12, 12, 12, 12) & 0x80000000u, 0u);
  // The left and right edges are both 10, so half the width is zero and no radius is left.
  EXPECT_EQ(pack_clip_radii({10, 10, 10, 40}, 5, 5, 5, 5), 0u);  // empty rectangle
}

// Each fade is stored as a half float, two to a word with the first in the low bits.
TEST(PackClipFade, HalvesOffsetsAndClamping) {
  const Vec4 r{0, 0, 100, 100};
  EXPECT_EQ(pack_clip_fade(0, 0, 0, 0, r, r), (UVec4{0, 0, 0, 0}));
  const UVec4 big = pack_clip_fade(100000, -3, 0, 0, r, r);
  EXPECT_EQ(big.x & 0xffffu, 0x7bffu);  // 65504
  // A negative fade is raised to zero; the sign must not reach the high half.
  EXPECT_EQ(big.x >> 16, 0u);
  const UVec4 offset = pack_clip_fade(20, 0, 0, 0, {0, 0, 100, 100}, {5, 0, 100, 100});
  // The second rectangle starts 5 further in, a quarter of the fade of 20, and a quarter is stored
  // as 64 in the low byte.
  EXPECT_EQ(offset.z & 0xffu, 64u);
  const UVec4 nan = pack_clip_fade(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, r, r);
  EXPECT_EQ(nan.x & 0x7c00u, 0x7c00u);
  // An exponent of all ones means infinity when the mantissa is zero, so the mantissa has to be
  // checked too.
  EXPECT_NE(nan.x & 0x3ffu, 0u);
  // The offset divides by the fade, and a NaN there must give zero instead of a stray byte.
  EXPECT_EQ(nan.z, 0u);
}

TEST(FloatToHalf, RoundsToNearestEvenWithSubnormals) {
  EXPECT_EQ(float_to_half(1.0f), 0x3c00u);
  EXPECT_EQ(float_to_half(0.5f), 0x3800u);
  EXPECT_EQ(float_to_half(65504.0f), 0x7bffu);
  // Exactly halfway between 0x3c00 and 0x3c01, so the even 0x3c00 wins.
  EXPECT_EQ(float_to_half(1.0f + 1.0f / 2048), 0x3c00u);  // tie to even
  // Halfway between 0x3c01 and 0x3c02. Here the even neighbour is the upper one, which tells this
  // rule from plain truncation.
  EXPECT_EQ(float_to_half(1.0f + 3.0f / 2048), 0x3c02u);
  EXPECT_EQ(float_to_half(std::ldexp(1.0f, -24)), 0x0001u);  // smallest subnormal
  EXPECT_EQ(float_to_half(-0.0f), 0x8000u);
}

// One record from each constructor. A kind added to the enum needs a row here to be covered.
TEST(InstanceRecord, EachConstructorWritesItsKindAndReadsBack) {
  const Vec4 r{1, 2, 3, 4};
  const Vec4 c{0, 0, 0, 1};
  const std::pair<Instance, InstanceKind> cases[] = {
      {Instance::rounded_rect(r, {}, c), InstanceKind::rounded_rect},
      {Instance::shadow(r, 2, c, 3), InstanceKind::shadow},
      {Instance::glyph(r, c, 2, 5, 6), InstanceKind::glyph},
      {Instance::inset_shadow(r, {}, c, 1, 2, 3, 4), InstanceKind::inset_shadow},
      {Instance::vertical_gradient(r, {}, c, c), InstanceKind::vertical_gradient},
      {Instance::stroke_segment(r, 0, 0, 1, 1, c, 1, true), InstanceKind::stroke_segment},
      {Instance::triangle(r, 0, 0, 1, 0, 0, 1, c, 7), InstanceKind::triangle},
      {Instance::image(r, {}, 1, 3, {}, true), InstanceKind::image},
      {Instance::layer_composite(r, 1), InstanceKind::layer_composite},
      {Instance::scope_end(), InstanceKind::scope_end},
      {Instance::dashed_border(r, {}, c, c, 1, 4, 2, 0), InstanceKind::dashed_border},
      {Instance::stop_gradient(r, {}, c, 0, c, 1, {}), InstanceKind::stop_gradient},
      {Instance::effect_slot(r, {}, 1, false, 0, 1, {}), InstanceKind::effect_slot},
      {Instance::backdrop_blur(r, {}, 1, 8, 2), InstanceKind::backdrop_blur},
  };
  for (const auto& [record, kind] : cases) {
    EXPECT_EQ(record.kind(), kind) << static_cast<int>(kind);
    EXPECT_EQ(record.params.y, static_cast<float>(kind));  // the shader reads the kind there
    // A scope end is zero apart from its kind, so its clip is zero and not the unbounded one.
    if (kind != InstanceKind::scope_end) {
      EXPECT_EQ(record.clip, kUnboundedClip);
    }
  }
}

TEST(InstanceRecord, NamedReadersFindTheirSlots) {
  const Instance effect = Instance::effect_slot({}, {}, 0xABCD1234, true, 6, 2, {1, 2, 3, 4});
  // The id is split into 16-bit halves because a float holds whole numbers exactly only up to
  // 2^24, and this id is far larger.
  EXPECT_EQ(effect.border.x, 0x1234);  // low half first
  EXPECT_EQ(effect.border.y, 0xABCD);
  EXPECT_EQ(effect.effect_id(), 0xABCD1234u);
  EXPECT_TRUE(effect.reads_backdrop());
  EXPECT_EQ(effect.effect_size(), 6);
  EXPECT_EQ(effect.window_scale(), 2);

  const Instance layer = Instance::layer_composite({}, 0.5f, true, 3)
                             .turned(0.25f, 10, 20)
                             .cached(0x0004000300020001, 0xFFFF);
  EXPECT_TRUE(layer.dissolve());
  EXPECT_EQ(layer.blur_sigma(), 3);
  EXPECT_EQ(layer.opacity(), 0.5f);
  EXPECT_TRUE(layer.is_cache_layer());
  // The 64-bit key is cut into four 16-bit words, lowest first, for the same reason as the effect
  // id.
  EXPECT_EQ(layer.radii, (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(layer.cache_key(), 0x0004000300020001u);
  EXPECT_EQ(layer.fingerprint(), 0xFFFFu);
  // The turn and the cache key use different slots, so the chained calls leave each other's values
  // alone.
  EXPECT_EQ(layer.border, (Vec4{0, 0.25f, 10, 20}));

  EXPECT_EQ(Instance::glyph({}, {}, 3, 0, 0).glyph_page(), 3u);
  EXPECT_EQ(Instance::image({}, {}, 1, 5, {}, false).image_page(), 5u);
  EXPECT_EQ(Instance::backdrop_blur({}, {}, 1, 12, 2).blur_radius(), 12);
}

TEST(InstanceRecord, AKindOutsideTheTableReadsAsNone) {
  // The kind is a float in the record, so it must be checked before it becomes an enum: 14 is past
  // the table, 2.5 is not whole, and converting NaN to an integer is undefined.
  for (float k : {14.0f, 2.5f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Instance r{};
    r.params.y = k;
    EXPECT_EQ(r.kind(), std::nullopt) << k;
  }
}

// Every child starts as the same rounded rectangle and only its kind is changed, so fill, border
// and uv are known whatever the kind.
Instance child(InstanceKind kind) {
  Instance r = Instance::rounded_rect({}, {}, {1, 1, 1, 1}, {1, 0, 0, 1});
  r.set_kind(kind);
  r.uv = {0, 1, 0, 1};
  return r;
}

Instance scope(float opacity, float sigma = 0) {
  Instance r = Instance::layer_composite({}, opacity, false, sigma);
  // Four different numbers, so that a clip taken over from the scope is easy to recognise.
  r.clip = {1, 2, 3, 4};
  return r;
}

TEST(CloseLayerScope, FoldsASingleChildUnderOpacity) {
  PaintList list;
  list.instances = {scope(0.5f), child(InstanceKind::rounded_rect)};
  close_layer_scope(list, 0, 0);
  ASSERT_EQ(list.instances.size(), 1u);
  // Colours are premultiplied, so opacity scales all four components and not alpha alone.
  EXPECT_EQ(list.instances[0].fill, (Vec4{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(list.instances[0].border, (Vec4{0.5f, 0, 0, 0.5f}));
  EXPECT_EQ(list.instances[0].uv, (Vec4{0, 1, 0, 1}));  // only gradients scale uv
  EXPECT_EQ(list.instances[0].clip, (Vec4{1, 2, 3, 4}));

  list.instances = {scope(0.5f), child(InstanceKind::vertical_gradient)};
  close_layer_scope(list, 0, 0);
  // The gradient keeps a colour in uv, which has to fade along with the fill.
  EXPECT_EQ(list.instances[0].uv, (Vec4{0, 0.5f, 0, 0.5f}));
}

// Lists what stops a scope from folding. An effect folds only at full opacity, and a turn keeps
// the scope only if there is something inside to turn. A blur or rounded corners keep even an
// empty scope.
TEST(CloseLayerScope, KeepsScopesThatNeedALayer) {
  struct Case {
    const char* name;
    PaintList list;
    bool folds;
  };
  const Instance turned = scope(1).turned(0.3f, 0, 0);
  const Instance blurred = scope(1, 4);
  Instance rounded = scope(1);
  // These are the bits of 8.0f, the form pack_clip_radii gives a uniform radius of 8.
  rounded.fade.w = 0x41000000;
  std::vector<Case> cases = {
      {"effect under opacity", {{scope(0.8f), child(InstanceKind::effect_slot)}, {}, {}}, false},
      {"effect at full opacity", {{scope(1), child(InstanceKind::effect_slot)}, {}, {}}, true},
      {"turned with a child", {{turned, child(InstanceKind::rounded_rect)}, {}, {}}, false},
      {"empty turned", {{turned}, {}, {}}, true},
      {"empty blurred", {{blurred}, {}, {}}, false},
      {"empty rounded", {{rounded}, {}, {}}, false},
      {"two children",
       {{scope(1), child(InstanceKind::rounded_rect), child(InstanceKind::rounded_rect)}, {}, {}},
       false},
  };
  for (Case& c : cases) {
    const std::size_t before = c.list.instances.size();
    close_layer_scope(c.list, 0, 0);
    if (c.folds) {
      // Folding removes just the scope record, so even the empty turned scope goes from one record
      // to none.
      EXPECT_EQ(c.list.instances.size(), before - 1) << c.name;
    } else {
      // Must stop the case on failure, since the last record is read next.
      ASSERT_EQ(c.list.instances.size(), before + 1) << c.name;
      // A scope end is all zero but its kind.
      Instance end{};
      end.params.y = 9;
      // Compares every byte, so a stray value in any slot of the end record is caught.
      EXPECT_EQ(std::memcmp(&c.list.instances.back(), &end, sizeof end), 0) << c.name;
    }
  }
}

// A kept scope's end record moves with the scope's node; a folded scope's
// child keeps its own; a window without GPU springs keeps no ids at all.
TEST(CloseLayerScope, SpringIdsStayInStepWithTheRecords) {
  const auto two = [] {
    return std::vector{scope(1), child(InstanceKind::rounded_rect),
                       child(InstanceKind::rounded_rect)};
  };
  const struct {
    const char* name;
    std::vector<Instance> instances;
    std::vector<std::uint32_t> ids, after;
  } cases[] = {
      {"kept", two(), {3, 4, 5}, {3, 4, 5, 3}},
      {"folded", {scope(0.5f), child(InstanceKind::rounded_rect)}, {3, 4}, {4}},
      {"no springs", two(), {}, {}},
  };
  for (const auto& c : cases) {
    PaintList list;
    list.instances = c.instances;
    list.spring_ids = c.ids;
    // In the kept case the end record repeats the scope's id 3. Without springs the records still
    // grow to four, but the id list must stay empty.
    close_layer_scope(list, 0, 0);
    EXPECT_EQ(list.spring_ids, c.after) << c.name;
  }
}

// A scope holding nothing but a surface has no child record to fold into, so its clip and opacity
// go to the placement.
TEST(CloseLayerScope, MovesTheScopeOntoALoneSurfacePlacement) {
  PaintList list;
  list.instances = {scope(0.5f)};
  SurfacePlacement video;
  video.clip = kUnboundedClip;
  video.index = 1;
  list.surfaces.push_back(video);
  close_layer_scope(list, 0, 0);
  EXPECT_TRUE(list.instances.empty());
  EXPECT_EQ(list.surfaces[0].clip, (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(list.surfaces[0].opacity, 0.5f);
  // The index was 1 because the scope record came before the surface. With that record gone it
  // must drop to 0.
  EXPECT_EQ(list.surfaces[0].index, 0u);
}

TEST(ColorConvert, HexColours) {
  EXPECT_EQ(*parse_hex_color("#fff"), (LinearColor{1, 1, 1, 1}));
  EXPECT_EQ(*parse_hex_color("#ffffff"), (LinearColor{1, 1, 1, 1}));
  EXPECT_EQ(*parse_hex_color("#000"), (LinearColor{0, 0, 0, 1}));
  const auto half = *parse_hex_color("#ff000080");
  EXPECT_EQ(half[0], 1);
  // Alpha is a plain fraction, 128 / 255, while the same byte in a colour channel passes through
  // the sRGB curve and gives 0.2159.
  EXPECT_NEAR(half[3], 128 / 255.0, 1e-6);
  EXPECT_NEAR((*parse_hex_color("#808080"))[1], 0.2159, 1e-4);
  // The bytes as written: three digits widen, a missing alpha is opaque.
  using Bytes = std::array<std::uint8_t, 4>;
  // Each digit is doubled: f becomes ff (255), 8 becomes 88 (136).
  EXPECT_EQ(*parse_hex_color_bytes("#f80"), (Bytes{255, 136, 0, 255}));
  EXPECT_EQ(*parse_hex_color_bytes("#1A73e8"), (Bytes{0x1a, 0x73, 0xe8, 255}));
  EXPECT_EQ(*parse_hex_color_bytes("#ff000080"), (Bytes{255, 0, 0, 128}));
  // "#+12" has a valid length of three, so it fails only if each character is checked; a number
  // parser could accept the sign.
  for (const char* bad : {"#12", "fff", "#ggg", "#12345", "", "#1234567890", "#+12"}) {
    EXPECT_FALSE(parse_hex_color(bad)) << bad;
    EXPECT_FALSE(parse_hex_color_bytes(bad)) << bad;
  }
}

TEST(ColorConvert, OklabToLinear) {
  const float transparent[4] = {0.7f, 0.1f, 0.1f, 0};
  // With an alpha of zero the colour is dropped as well, so nothing of it is left in the result.
  EXPECT_EQ(oklab_to_linear(transparent), (LinearColor{0, 0, 0, 0}));
  const float white[4] = {1, 0, 0, 1};
  const auto w = oklab_to_linear(white);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], 1, 1e-5);
  const float over[4] = {1.5f, 0, 0, 1.5f};
  // An alpha of 1.5 is limited to 1.
  EXPECT_NEAR(oklab_to_linear(over)[3], 1, 1e-6);
}

}  // namespace
}  // namespace oskel
