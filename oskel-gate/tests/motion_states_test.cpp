// The motion states and clipped rectangles of a recording explain what would
// otherwise look broken: each defect below is reported as recorded plainly,
// and not once the sample carries the state that makes it intended (or the
// clip that hides it).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "gate_fixture.h"
#include "oskel-gate/checks.h"

namespace oskel {
namespace {

using namespace oskel::testing;

constexpr Rect4 kCard{10, 10, 100, 40};

// Which samples of node 0 get `flags`, and which visible rect they show.
using Touch = std::function<void(GateSample&)>;

struct Case {
  std::string name;
  std::function<GateRecording(const Touch&)> make;
  std::string kind;  // reported when untouched
  Touch touch;       // the state or clip that explains it
};

Touch with_flags(std::uint8_t flags) {
  return [flags](GateSample& s) { s.flags |= flags; };
}

// Clipped away entirely: drawn, but nothing of it can be seen.
void hidden_by_clip(GateSample& s) {
  s.visible_rect = {s.rect[0], 0, s.rect[2], 0};
}

// A card mounted at frame 5 at full opacity.
GateRecording mounting(const Touch& touch) {
  GateRecording rec = recording(30);
  const std::uint64_t n = add_node(rec, "root/toast");
  for (std::uint64_t f = 5; f < 30; ++f) touch(add_sample(rec, n, f, kCard));
  return rec;
}

// A card seen at 0.9 up to frame 9 and gone from frame 10.
GateRecording vanishing(const Touch& touch) {
  GateRecording rec = recording(20);
  const std::uint64_t n = add_node(rec, "root/card");
  for (std::uint64_t f = 0; f < 10; ++f) touch(add_sample(rec, n, f, kCard, 0.9f));
  return rec;
}

// x: rest, steps of 5 pt, then steps of 20 pt.
GateRecording speeding_up(const Touch& touch) {
  GateRecording rec = recording(60);
  const std::uint64_t n = add_node(rec, "root/list/card");
  const std::vector<float> xs = {0, 0, 0, 5, 10, 15, 20, 40, 60, 80, 100};
  for (std::uint64_t f = 0; f < 60; ++f)
    touch(add_sample(rec, n, f, {xs[std::min<std::size_t>(f, xs.size() - 1)], 10, 100, 40}));
  return rec;
}

// A 40 pt teleport at frame 10, in the frame of a scripted input.
GateRecording teleported_on_input(const Touch& touch) {
  GateRecording rec = recording(40);
  const std::uint64_t n = add_node(rec, "root/list/card");
  for (std::uint64_t f = 0; f < 40; ++f)
    touch(add_sample(rec, n, f, {f < 10 ? 0.0f : 40.0f, 10, 100, 40}));
  rec.marks.push_back({10, "script"});
  return rec;
}

// Opacity 1.0 to 0.4 in one frame.
GateRecording fading_at_once(const Touch& touch) {
  GateRecording rec = recording(40);
  const std::uint64_t n = add_node(rec, "root/banner");
  for (std::uint64_t f = 0; f < 40; ++f) touch(add_sample(rec, n, f, kCard, f < 10 ? 1.0f : 0.4f));
  return rec;
}

// A fill that switches from red to blue at frame 20.
GateRecording switching_fill(const Touch& touch) {
  GateRecording rec = recording(40);
  const std::uint64_t n = add_node(rec, "root/button");
  for (std::uint64_t f = 0; f < 40; ++f) {
    touch(add_sample(rec, n, f, kCard));
    GatePaint& p = rec.nodes[n].paints.back();
    p.image_tag = ImageTag::none;
    p.fill = f < 20 ? Rgba{1, 0, 0, 1} : Rgba{0, 0, 1, 1};
  }
  return rec;
}

// A title whose text is replaced at frame 10.
GateRecording swapping_text(const Touch& touch) {
  GateRecording rec = recording(30);
  const std::uint64_t n = add_node(rec, "root/title");
  for (std::uint64_t f = 0; f < 30; ++f) touch(add_sample(rec, n, f, kCard));
  rec.nodes[n].texts = {{0, "Inbox"}, {10, "Archive"}};
  return rec;
}

// Two overlapping cards that swap paint order for two frames.
GateRecording swapping_order(const Touch& touch) {
  GateRecording rec = recording(30);
  const std::uint64_t a = add_node(rec, "root/a");
  const std::uint64_t b = add_node(rec, "root/b");
  for (std::uint64_t f = 0; f < 30; ++f) {
    const bool swapped = f == 10 || f == 11;
    for (const std::uint64_t n : {a, b}) {
      GateSample& s =
          add_sample(rec, n, f, n == a ? Rect4{0, 0, 100, 100} : Rect4{50, 50, 100, 100});
      if (n == a) touch(s);
      GatePaint& p = rec.nodes[n].paints.back();
      p.image_tag = ImageTag::none;
      p.fill = {1, 1, 1, 1};
      p.z_order = (n == a) != swapped ? 1 : 2;
    }
  }
  return rec;
}

TEST(MotionStates, ExplainWhatWouldLookBroken) {
  const std::vector<Case> cases = {
      {"entering", mounting, "pop-in", with_flags(sample_flag::motion_ab)},
      {"mounted out of sight", mounting, "pop-in", hidden_by_clip},
      {"motion off, vanishing", vanishing, "pop-out", with_flags(sample_flag::motion_d)},
      {"vanishing out of sight", vanishing, "pop-out", hidden_by_clip},
      {"travelling, speeding up", speeding_up, "jerk", with_flags(sample_flag::motion_c)},
      {"travelling on input", teleported_on_input, "jump", with_flags(sample_flag::motion_c)},
      {"motion off, fading", fading_at_once, "fade-snap", with_flags(sample_flag::motion_d)},
      {"masked fill", switching_fill, "snap", with_flags(sample_flag::motion_mask)},
      {"masked text", swapping_text, "text-swap", with_flags(sample_flag::motion_mask)},
      {"motion off, text", swapping_text, "text-swap", with_flags(sample_flag::motion_d)},
      {"entering, paint order", swapping_order, "flash", with_flags(sample_flag::motion_ab)},
  };
  auto kinds = [](const GateRecording& rec) {
    std::vector<std::string> out;
    for (const GateFinding& f : motion_gate_check_all(rec)) out.emplace_back(f.kind);
    return out;
  };
  for (const Case& c : cases) {
    EXPECT_THAT(kinds(c.make([](GateSample&) {})), ::testing::Contains(c.kind)) << c.name;
    EXPECT_THAT(kinds(c.make(c.touch)), ::testing::Not(::testing::Contains(c.kind))) << c.name;
  }
}

// A card that slides 100 pt, comes to rest and is then cut off by its
// parent's clip lands unseen; resting where the clip shows it, it does not.
TEST(MotionStates, AClipThatHidesTheRestingPlaceIsLandsUnseen) {
  for (const bool hidden : {true, false}) {
    GateRecording rec = recording(40);
    const std::uint64_t n = add_node(rec, "root/tray/card");
    for (std::uint64_t f = 0; f < 40; ++f) {
      const float x = f < 10 ? 0.0f : f < 20 ? 10.0f * static_cast<float>(f - 10) : 100.0f;
      GateSample& s = add_sample(rec, n, f, {x, 10, 40, 40});
      if (hidden && f >= 21) s.visible_rect = {x, 10, 0, 40};
    }
    EXPECT_EQ(kinds_at(motion_gate_check_all(rec)) == std::vector<std::string>{"lands-unseen@21"},
              hidden)
        << hidden;
  }
}

}  // namespace
}  // namespace oskel
