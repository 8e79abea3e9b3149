/*
 * Table and step tests for three independent helpers: the character folding used for matching, the
 * left inset of a line, and the check whether a gate track changed at a given frame. They share no
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oskel/edit_model.h"
#include "oskel/gate_track.h"
#include "oskel/line_inset.h"
#include "oskel/match_normalized.h"

namespace oskel {
namespace {

// Drains the iterator into one string. The loop ends when no character comes back, so the result
// has one code point per step.
std::u32string normalized(std::string_view text) {
  MatchNormalizedChars it(text);
  std::u32string out;
  while (auto c = match_normalized_next(it)) out += *c;
  return out;
}

// Folding stays one to one: U+0130 becomes a plain "i" without a combining dot, and a capital
// sigma at the end of a word becomes U+03C3, not the final form. The ASCII hyphen and wide spaces
// turn into a space, while U+2010, U+2212, "_" and zero-width characters stay.
TEST(MatchNormalized, OneLowerCasedCodePointPerCharacter) {
  const struct {
    const char* text;
    std::u32string expected;
  } cases[] = {
      {"", U""},
      {"Hello-World", U"hello world"},
      {"\u00C0\u00C9\u00D7\u00DE\u00DF", U"\u00E0\u00E9\u00D7\u00FE\u00DF"},
      {"\u0130", U"\u0069"},
      {"\t\u00A0\u2003\u3000", U"    "},
      {"\u2010\u2212_", U"\u2010\u2212_"},
      {"\u200B\uFEFF", U"\u200B\uFEFF"},
      {"\u039F\u0394\u039F\u03A3", U"\u03BF\u03B4\u03BF\u03C3"},
      {"\U00010400", U"\U00010428"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalized(c.text), c.expected) << c.text;
}

TEST(LineInset, ByKindLevelFontScaleAndFactor) {
  auto entry = [](LineKind k, uint8_t level = 0) { return std::optional(line_entry(k, level)); };
  // Level 5 at size 13 gives 76, four steps of 19 and not six, so deep levels are capped. Scale
  // 1.5 takes 19 to 28.5 and 29 is expected, yet factor 0.5 gives 9.5: the factor's result is not
  // rounded. A paragraph or a missing entry gives 0.
  const struct {
    std::optional<uint16_t> entry;
    float size, scale, factor, expected;
  } cases[] = {
      {entry(LineKind::bullet), 13, 1, 1, 19},      {entry(LineKind::numbered, 5), 13, 1, 1, 76},
      {entry(LineKind::quote), 13, 1, 1, 14},       {entry(LineKind::code), 13, 1, 1, 10},
      {entry(LineKind::paragraph), 13, 1, 1, 0},    {std::nullopt, 13, 1, 1, 0},
      {entry(LineKind::bullet), 10, 1, 1, 18},      {entry(LineKind::bullet), 16, 1, 1, 23},
      {entry(LineKind::quote), 16, 1, 1, 18},       {entry(LineKind::code), 16, 1, 1, 12},
      {entry(LineKind::bullet), 13, 2, 1, 38},      {entry(LineKind::bullet), 13, 1.5f, 1, 29},
      {entry(LineKind::bullet), 13, 1, 0.5f, 9.5f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(line_inset(c.entry, c.size, c.scale, c.factor), c.expected)
        << (c.entry ? *c.entry : -1) << " at " << c.size;
}

using tracks::gate_track_changed_at;
using tracks::GateLookChanged;
using tracks::GateTrack;

// The samples differ only in their frame, so a change comes from a gap in the frames or from a
// later edit by the test.
GateTrack track_with(std::initializer_list<uint64_t> frames) {
  GateTrack t;
  for (uint64_t f : frames) t.samples.push_back({f, {0, 0, 10, 10}, 1});
  return t;
}

TEST(GateTrackChangedAt, AppearedVanishedMovedOrRestyled) {
  bool look_changes = false;
  // Captures the flag by reference, so setting look_changes steers the calls that follow.
  GateLookChanged look = [&](const GateTrack&, uint64_t) { return look_changes; };
  GateTrack t = track_with({5, 6, 7});
  EXPECT_EQ(gate_track_changed_at(&t, 5, look), &t);  // appeared
  EXPECT_EQ(gate_track_changed_at(&t, 6, look), nullptr);
  look_changes = true;
  EXPECT_EQ(gate_track_changed_at(&t, 6, look), &t);
  look_changes = false;
  // Index 1 is frame 6, which is compared with frame 5 at index 0.
  t.samples[1].rect[2] = 11;
  EXPECT_EQ(gate_track_changed_at(&t, 6, look), &t);
  t.samples[1].rect[2] = -0.0f;
  t.samples[0].rect[2] = 0.0f;
  EXPECT_EQ(gate_track_changed_at(&t, 6, look), nullptr);  // -0 equals 0
  // NaN against 1 must count as a change; a test of the form "difference greater than a limit"
  // would be false for NaN and miss it.
  t.samples[1].opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(gate_track_changed_at(&t, 6, look), &t);

  GateTrack ends = track_with({8, 9});
  // The last sample is at 9, so the track vanishes at 10. At 11 it is absent both now and one
  // frame before, which is no change.
  EXPECT_EQ(gate_track_changed_at(&ends, 10, look), &ends);  // vanished
  EXPECT_EQ(gate_track_changed_at(&ends, 11, look), nullptr);
  GateTrack empty;
  EXPECT_EQ(gate_track_changed_at(&empty, 3, look), nullptr);
  EXPECT_EQ(gate_track_changed_at(nullptr, 3, look), nullptr);
  // Frame 0 has no frame before it, and 0 - 1 would wrap in an unsigned number. The track still
  // counts as having appeared.
  GateTrack at_zero = track_with({0});
  EXPECT_EQ(gate_track_changed_at(&at_zero, 0, look), &at_zero);
}

}  // namespace
}  // namespace oskel
