/*
 * Runs motion_gate_check_all on small hand-built recordings and compares the kinds, frames, paths
 * and messages of the findings. A test sizes a recording, adds nodes and samples them frame by
 * frame, directly or through helpers such as moving_x and stutter, and then varies one detail,
 * such as a mark, an opacity or a paint. Many cases stand in pairs just inside and just outside a
 * limit, so moving a threshold shows up here. Several messages are compared word for word, so new
 * wording has to be carried over. Frame counts rest on 60 frames a second.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "gate_fixture.h"
#include "oskel-gate/checks.h"

namespace oskel {
namespace {

using namespace oskel::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Given as x, y, width and height, which the messages print as "100×40 at (10,10)".
constexpr Rect4 kCard{10, 10, 100, 40};

// A node seen at `opacity` in frames 0..9 and gone from frame 10 on.
TEST(MountKinds, VanishIsJudgedByTheOpacityItLeftAt) {
  struct Case {
    float opacity;
    std::vector<std::string> expected;
  };
  // The same disappearance has three outcomes: at 0.3 a fade was cut short, at 0.05 too little was
  // left to matter, and at 0.9 the node was practically whole.
  for (const Case& c :
       std::vector<Case>{{0.3f, {"cut-exit@10"}}, {0.05f, {}}, {0.9f, {"pop-out@10"}}}) {
    GateRecording rec = recording(20);
    resting_node(rec, "root/card", 0, 10, kCard, c.opacity);
    EXPECT_EQ(kinds_at(motion_gate_check_all(rec)), c.expected) << c.opacity;
  }
}

TEST(MountKinds, CutExitAndPopOutSayWhereTheyLeft) {
  GateRecording rec = recording(20);
  resting_node(rec, "root/card", 0, 10, kCard, 0.3f);
  resting_node(rec, "root/panel", 0, 10, {0, 100, 200, 50}, 0.9f);
  // Both nodes vanish in frame 10, so the order of the two findings comes from their kinds, and
  // the indices below rely on it.
  const auto findings = motion_gate_check_all(rec);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].message, "unmounted at opacity 0.30 before its fade reached 0");
  EXPECT_EQ(findings[1].message, "unmounted at opacity 0.90, 200×50 at (0,100)");
}

TEST(MountKinds, APopOutWhileItsContainerFadesSaysSo) {
  GateRecording rec = recording(20);
  const std::uint64_t sheet = add_node(rec, "root/sheet");
  const std::uint64_t row = add_node(rec, "root/sheet/row", sheet);
  for (std::uint64_t f = 0; f < 20; ++f) {
    // The sheet's opacity drops by 0.1 at frame 9, one frame before the row is gone. That small
    // step is enough for the message to call the container moving.
    add_sample(rec, sheet, f, {0, 0, 300, 300}, f < 9 ? 1.0f : 0.9f);
    if (f < 10) add_sample(rec, row, f, {0, 100, 200, 50}, 0.9f);
  }
  const auto findings = motion_gate_check_all(rec);
  ASSERT_THAT(kinds_at(findings), ElementsAre("pop-out@10"));
  EXPECT_EQ(findings[0].message,
            "unmounted at opacity 0.90, 200×50 at (0,100) inside a moving container");
}

TEST(MountKinds, VanishAndReturnInPlaceIsFlicker) {
  GateRecording rec = recording(40);
  const std::uint64_t n = resting_node(rec, "root/card", 0, 10, kCard);
  // The card is missing in frames 10 to 13, which is why the message counts 4 frames from the
  // vanishing to the return.
  for (std::uint64_t f = 14; f < 40; ++f) add_sample(rec, n, f, kCard);
  const auto findings = motion_gate_check_all(rec);
  // Coming back at full opacity is a mount of its own.
  ASSERT_THAT(kinds_at(findings), ElementsAre("flicker@10", "pop-in@14"));
  EXPECT_EQ(findings[0].message,
            "vanished at opacity 1.00 and came back 4 frames later at the same place");
}

TEST(MountKinds, AMoveRightAfterMountingIsAppearThenJump) {
  struct Case {
    float move;
    std::string kind;
  };
  // A move of 3 pt in the frame after the mount changes the kind, while 1.5 pt leaves it a plain
  // pop-in. The finding stays at the mount, frame 5, in both cases.
  for (const Case& c : std::vector<Case>{{3, "appear-then-jump"}, {1.5f, "pop-in"}}) {
    GateRecording rec = recording(30);
    const std::uint64_t n = add_node(rec, "root/toast");
    add_sample(rec, n, 5, kCard);
    for (std::uint64_t f = 6; f < 30; ++f)
      add_sample(rec, n, f, {kCard[0] + c.move, kCard[1], kCard[2], kCard[3]});
    const auto findings = motion_gate_check_all(rec);
    ASSERT_FALSE(findings.empty()) << c.move;
    EXPECT_EQ(findings[0].kind, c.kind);
    EXPECT_EQ(findings[0].frame, 5u);
    // Just the start is compared, because this is the part that both kinds have in common.
    EXPECT_TRUE(findings[0].message.starts_with(
        "mounted at opacity 1.00, 100×40 at (10,10) with no transition"));
  }
}

// The dialog and its button both first appear in frame 5, at full opacity. Reporting the button
// too would repeat one event for each descendant.
TEST(MountKinds, OnlyTheTopmostNodeOfANewSubtreeIsJudged) {
  GateRecording rec = recording(20);
  const std::uint64_t parent = resting_node(rec, "root/dialog", 5, 20, {0, 0, 300, 200});
  const std::uint64_t child = add_node(rec, "root/dialog/button", parent);
  for (std::uint64_t f = 5; f < 20; ++f) add_sample(rec, child, f, {10, 10, 80, 30});
  EXPECT_THAT(kinds_at(motion_gate_check_all(rec)), ElementsAre("pop-in@5"));
}

TEST(MountKinds, ComingBackElsewhereIsNoFlicker) {
  GateRecording rec = recording(40);
  const std::uint64_t n = resting_node(rec, "root/card", 0, 10, kCard);
  // The counterpart of the flicker above: the gap is the same, but the card returns 5 pt lower, so
  // the vanishing is judged as a pop-out instead.
  for (std::uint64_t f = 14; f < 40; ++f)
    add_sample(rec, n, f, {kCard[0], kCard[1] + 5, kCard[2], kCard[3]});
  EXPECT_THAT(kinds_at(motion_gate_check_all(rec)), ElementsAre("pop-out@10", "pop-in@14"));
}

// A row that vanishes in the frame another mounts is named in the mount when
// the two share their first text or their last path segment.
TEST(MountKinds, AMountThatReplacesAVanishedTwinSaysIdentityWasLost) {
  struct Case {
    std::string old_path, old_text, new_path, new_text;
    bool replaces;
  };
  // The first pair shares its text, the second its last segment "row" and the third neither, so
  // the third gets the plain message though its timing and places are the same.
  for (const Case& c : std::vector<Case>{
           {"root/list/row1", "Buy milk", "root/list/row7", "Buy milk", true},
           {"root/old/row", "Buy milk", "root/new/row", "Sell milk", true},
           {"root/list/row1", "Buy milk", "root/list/row7", "Sell milk", false},
       }) {
    GateRecording rec = recording(30);
    const std::uint64_t gone = resting_node(rec, c.old_path, 0, 10, kCard);
    rec.nodes[gone].first_text = c.old_text;
    // The new row's first sample is in frame 10, the first frame without the old one, so mount and
    // vanishing meet in one frame.
    const std::uint64_t fresh = resting_node(rec, c.new_path, 10, 30, {10, 60, 100, 40});
    rec.nodes[fresh].first_text = c.new_text;
    const auto findings = motion_gate_check_all(rec);
    ASSERT_THAT(kinds_at(findings), ElementsAre("pop-in@10", "pop-out@10")) << c.new_path;
    const std::string plain = "mounted at opacity 1.00, 100×40 at (10,60) with no transition";
    EXPECT_EQ(findings[0].message,
              c.replaces ? plain + "; replaces " + short_path(c.old_path) +
                               " which vanished from (10,10) this frame (identity lost)"
                         : plain)
        << c.new_path;
  }
}

// x over frames: `rest` frames at 0, then the listed positions, then rest.
GateRecording moving_x(const std::vector<float>& positions, std::uint64_t frames = 120) {
  GateRecording rec = recording(frames);
  const std::uint64_t n = add_node(rec, "root/list/card");
  float x = 0;
  for (std::uint64_t f = 0; f < frames; ++f) {
    if (f >= 3 && f - 3 < positions.size()) x = positions[f - 3];
    add_sample(rec, n, f, {x, 10, 100, 40});
  }
  return rec;
}

TEST(TrackKinds, PassingTheRestIsOvershoot) {
  std::vector<float> xs;
  // The climb from 5 to 110 fills frames 3 to 24 and the way back to 100 frames 25 to 27. The node
  // goes 10 pt too far on a way of 100, hence "10%" and "frames 2–27".
  for (float x = 5; x <= 110; x += 5) xs.push_back(x);
  for (const float x : {106.0f, 103.0f, 100.0f}) xs.push_back(x);
  const auto findings = motion_gate_check_all(moving_x(xs));
  ASSERT_THAT(kinds_at(findings), ElementsAre("overshoot@2"));
  EXPECT_EQ(findings[0].message, "x 0.0 → 100.0 passes its rest by 10.0 pt (10%) over frames 2–27");
}

TEST(TrackKinds, ASuddenChangeOfSpeedIsJerk) {
  // The fifth position, 40, falls on frame 7: until then x moves 5 pt a frame, and there it moves
  // 20. At 60 frames a second that is 300 and 1200 pt/s.
  const auto findings = motion_gate_check_all(moving_x({5, 10, 15, 20, 40, 60, 80, 100}));
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(kinds_at(findings)[0], "jerk@7");
  EXPECT_EQ(findings[0].message, "x step +5.0 → +20.0 pt/frame (300 → 1200 pt/s)");
}

TEST(TrackKinds, AJerkThatFollowsTheParentIsTheParents) {
  GateRecording rec = recording(60);
  const std::uint64_t parent = add_node(rec, "root/list");
  const std::uint64_t child = add_node(rec, "root/list/card", parent);
  const std::vector<float> xs = {0, 0, 0, 5, 10, 15, 20, 40, 60, 80, 100};
  for (std::uint64_t f = 0; f < 60; ++f) {
    const float x = xs[std::min<std::size_t>(f, xs.size() - 1)];
    add_sample(rec, parent, f, {x, 0, 300, 300});
    // The child keeps a constant 10 pt from its parent, so it has no motion of its own and its
    // jerk must not be reported a second time.
    add_sample(rec, child, f, {x + 10, 10, 100, 40});
  }
  const auto findings = motion_gate_check_all(rec);
  ASSERT_FALSE(findings.empty());
  for (const GateFinding& f : findings) EXPECT_EQ(f.path, "root/list") << f.kind;
}

// The ancestor's finding explains the child's only within two frames.
TEST(TrackKinds, AJerkTwoFramesFromTheGrandparentsIsItsButThreeIsNot) {
  const std::vector<float> steps = {5, 10, 15, 20, 40, 60, 80, 100};
  // The speed changes from 5 to 20 pt at start + 4, so the grandparent, starting at 7, jerks at
  // frame 11.
  auto x_at = [&](std::uint64_t f, std::uint64_t start) {
    if (f < start) return 0.0f;
    return steps[std::min<std::size_t>(f - start, steps.size() - 1)];
  };
  // The child's jerks fall on frames 8, 9, 13 and 14, that is 3, 2, 2 and 3 frames from the
  // grandparent's at 11. Both sides of the limit are covered, before and after.
  for (const auto& [child_start, reported] :
       std::vector<std::pair<std::uint64_t, bool>>{{4, true}, {5, false}, {9, false}, {10, true}}) {
    GateRecording rec = recording(60);
    const std::uint64_t grand = add_node(rec, "root/list");
    const std::uint64_t group = add_node(rec, "root/list/group", grand);
    const std::uint64_t child = add_node(rec, "root/list/group/card", group);
    for (std::uint64_t f = 0; f < 60; ++f) {
      add_sample(rec, grand, f, {x_at(f, 7), 0, 300, 300});
      // The group between them stands still, so the explanation has to be found beyond the direct
      // parent.
      add_sample(rec, group, f, {0, 320, 300, 100});
      add_sample(rec, child, f, {x_at(f, child_start), 320, 100, 40});
    }
    std::vector<std::string> jerks;
    for (const GateFinding& f : motion_gate_check_all(rec))
      if (f.kind == "jerk") jerks.push_back(f.path + "@" + std::to_string(f.frame));
    const std::string child_jerk = "group/card@" + std::to_string(child_start + 4);
    std::vector<std::string> expected = {"root/list@11"};
    if (reported) expected.push_back(child_jerk);
    // Both lists are sorted, so the test does not depend on the order in which the findings come
    // out.
    std::sort(expected.begin(), expected.end());
    std::sort(jerks.begin(), jerks.end());
    EXPECT_EQ(jerks, expected) << child_start;
  }
}

TEST(TrackKinds, ATeleportBetweenRestsIsJump) {
  // One position means a single step from 0 to 40 at frame 3 with rest on both sides, so there is
  // no speed before or after to compare it with.
  const auto findings = motion_gate_check_all(moving_x({40}));
  EXPECT_THAT(kinds_at(findings), ElementsAre("jump@3"));
  EXPECT_EQ(findings[0].message, "x 0.0 → 40.0 (+40.0 pt) in one frame");
}

TEST(TrackKinds, AJumpRightAfterMountingIsAppearThenJump) {
  GateRecording rec = recording(40);
  const std::uint64_t n = add_node(rec, "root/list/card");
  // The node mounts at x 0 in frame 5 and is at 40 from frame 6 on.
  for (std::uint64_t f = 5; f < 40; ++f)
    add_sample(rec, n, f, {f == 5 ? 0.0f : 40.0f, 10, 100, 40});
  const auto findings = motion_gate_check_all(rec);
  // Contains leaves room for a finding about the mount itself; what matters is that the same step
  // is not also called a plain jump.
  EXPECT_THAT(kinds_at(findings), ::testing::Contains("appear-then-jump@6"));
  EXPECT_THAT(kinds_at(findings), ::testing::Not(::testing::Contains("jump@6")));
}

// A scroll view 1000 pt tall showing 400 that jumps 40 pt up with its rows.
TEST(TrackKinds, AScrollViewThatJumpsWithItsRowsIsOffsetJump) {
  GateRecording rec = recording(30);
  const std::uint64_t view = add_node(rec, "root/scroll");
  for (std::uint64_t f = 0; f < 30; ++f) {
    const float y = f < 10 ? 0.0f : -40.0f;
    // The view's rectangle is that of its whole content and moves, while its visible part stays
    // put at 400 pt tall. Overriding visible_rect on the returned sample is what makes it a scroll
    // view here.
    add_sample(rec, view, f, {0, y, 300, 1000}).visible_rect = {0, 0, 300, 400};
  }
  for (const float row_y : {100.0f, 200.0f, 300.0f}) {
    const std::uint64_t row =
        add_node(rec, "root/scroll/row-" + std::to_string(static_cast<int>(row_y)), view);
    // The rows move by the same 40 pt in the same frame. They are counted in the view's message as
    // "3 elements" and get no jump of their own.
    for (std::uint64_t f = 0; f < 30; ++f)
      add_sample(rec, row, f, {0, f < 10 ? row_y : row_y - 40, 300, 40});
  }
  const auto findings = motion_gate_check_all(rec);
  ASSERT_THAT(kinds_at(findings), ElementsAre("offset-jump@10"));
  EXPECT_EQ(findings[0].path, "root/scroll");
  EXPECT_EQ(findings[0].message, "y 0.0 → -40.0 (-40.0 pt) in one frame, carrying 3 elements");
}

// The row above grows by 30 pt and pushes the next row down.
TEST(TrackKinds, ARowPushedByItsGrowingNeighbourOnATapIsNoJump) {
  for (const bool tapped : {false, true}) {
    GateRecording rec = recording(30);
    const std::uint64_t list = resting_node(rec, "root/list", 0, 30, {0, 0, 300, 400});
    const std::uint64_t above = add_node(rec, "root/list/row-1", list);
    const std::uint64_t pushed = add_node(rec, "root/list/row-2", list);
    for (std::uint64_t f = 0; f < 30; ++f) {
      // The upper row keeps its place and grows from 50 to 80 pt, so the lower row's top goes from
      // 50 to 80 in one frame.
      add_sample(rec, above, f, {0, 0, 300, f < 10 ? 50.0f : 80.0f});
      add_sample(rec, pushed, f, {0, f < 10 ? 50.0f : 80.0f, 300, 50});
    }
    if (tapped) rec.marks = {{10, "script"}};
    // Findings on other nodes are left aside; the test is about the pushed row alone.
    std::vector<std::string> of_pushed;
    for (const GateFinding& f : motion_gate_check_all(rec))
      if (f.path == "list/row-2")
        of_pushed.push_back(std::string(f.kind) + "@" + std::to_string(f.frame));
    EXPECT_EQ(of_pushed, tapped ? std::vector<std::string>{} : std::vector<std::string>{"jump@10"});
  }
}

TEST(TrackKinds, AnOpacityDipThatRecoversIsFlicker) {
  GateRecording rec = recording(60);
  const std::uint64_t n = add_node(rec, "root/badge");
  // The opacity runs 1, 0.7, 0.5, 0.7, 1, and the finding names frame 11, where it is lowest, not
  // frame 10, where the dip begins.
  for (std::uint64_t f = 0; f < 60; ++f)
    add_sample(rec, n, f, kCard, f == 10 ? 0.7f : f == 11 ? 0.5f : f == 12 ? 0.7f : 1.0f);
  EXPECT_THAT(kinds_at(motion_gate_check_all(rec)), ElementsAre("flicker@11"));
}

TEST(TrackKinds, TextSwapsAreJudgedButCountersAndTypingAreNot) {
  struct Case {
    std::string before, after;
    bool reported;
  };
  // "Saved" continues "Save" as typing would, and "12 notes" differs from "3 notes" in its number;
  // "Archive" has nothing in common with "Inbox".
  for (const Case& c : std::vector<Case>{
           {"Save", "Saved", false}, {"3 notes", "12 notes", false}, {"Inbox", "Archive", true}}) {
    GateRecording rec = recording(30);
    const std::uint64_t n = resting_node(rec, "root/title", 0, 30, kCard);
    // Writes the text history by hand in the form gate_record_frame builds: one entry per change,
    // with the frame in which the text first showed.
    rec.nodes[n].texts = {{0, c.before}, {10, c.after}};
    EXPECT_EQ(kinds_at(motion_gate_check_all(rec)),
              c.reported ? std::vector<std::string>{"text-swap@10"} : std::vector<std::string>{})
        << c.after;
  }
}

TEST(SettleKinds, StillMovingAtTheEndNeverSettles) {
  struct Case {
    float speed;
    bool reported;
  };
  // 0.1 pt a frame counts as still moving, 0.04 as rest.
  for (const Case& c : std::vector<Case>{{0.1f, true}, {0.04f, false}}) {
    GateRecording rec = recording(120);
    const std::uint64_t parent = add_node(rec, "root/sheet");
    const std::uint64_t child = add_node(rec, "root/sheet/row", parent);
    for (std::uint64_t f = 0; f < 120; ++f) {
      const float y = 100 + c.speed * static_cast<float>(f);
      add_sample(rec, parent, f, {0, y, 400, 200});
      // The row moves exactly with the sheet, so the sheet alone is reported.
      add_sample(rec, child, f, {0, y + 10, 400, 30});
    }
    const auto findings = motion_gate_check_all(rec);
    if (!c.reported) {
      EXPECT_THAT(findings, IsEmpty());
      continue;
    }
    // The last half second of 120 frames is its last 30, so the finding sits at frame 90.
    ASSERT_THAT(kinds_at(findings), ElementsAre("never-settles@90"));
    EXPECT_EQ(findings[0].path, "root/sheet");
    EXPECT_EQ(findings[0].message, "still moving 0.10 pt/frame in the last 0.5 s");
  }
}

TEST(SettleKinds, InputInTheLastSecondLeavesNoTimeToSettle) {
  GateRecording rec = recording(120);
  const std::uint64_t n = add_node(rec, "root/sheet");
  for (std::uint64_t f = 0; f < 120; ++f)
    add_sample(rec, n, f, {0, 100 + 0.1f * static_cast<float>(f), 400, 200});
  // The drift is the same that is reported above. The mark at frame 70 lies 50 frames before the
  // end, inside the last second of 60 frames, and silences it.
  rec.marks.push_back({70, "script"});
  EXPECT_THAT(motion_gate_check_all(rec), IsEmpty());
}

TEST(SettleKinds, ASkippedLoopPhaseIsLoopJump) {
  GateRecording rec = recording(60);
  const std::uint64_t n = add_node(rec, "root/spinner");
  float phase = 0;
  for (std::uint64_t f = 0; f < 60; ++f) {
    // The phase gains 0.02 a frame and 0.10 in frame 30. Later it also wraps from near 1 back to
    // the start, and since one finding is expected in all, that wrap must not count as a jump.
    phase = std::fmod(phase + (f == 30 ? 0.10f : 0.02f), 1.0f);
    add_sample(rec, n, f, {10, 10, 20, 20}).loop_phase = phase;
  }
  const auto findings = motion_gate_check_all(rec);
  ASSERT_THAT(kinds_at(findings), ElementsAre("loop-jump@30"));
  EXPECT_EQ(findings[0].message, "phase stepped 0.100 where it steps 0.020 a frame");
}

// A frame that reports no phase makes a step over two frames, judged by
// twice the usual advance.
TEST(SettleKinds, APhaseStepOverAGapIsJudgedByItsFrames) {
  struct Case {
    float advance_over_gap;
    std::vector<std::string> found;
  };
  for (const Case& c : std::vector<Case>{{0.04f, {}}, {0.10f, {"loop-jump@31"}}}) {
    GateRecording rec = recording(60);
    const std::uint64_t n = add_node(rec, "root/spinner");
    float phase = 0;
    for (std::uint64_t f = 0; f < 60; ++f) {
      // Frame 30 leaves the phase where it was, so frame 31 makes up for both frames. The two
      // additions in frame 31 sum to advance_over_gap: 0.04 is the usual 0.02 twice, 0.10 is not.
      if (f == 31) phase = std::fmod(phase + c.advance_over_gap - 0.02f, 1.0f);
      if (f != 30) phase = std::fmod(phase + 0.02f, 1.0f);
      GateSample& s = add_sample(rec, n, f, {10, 10, 20, 20});
      if (f != 30) s.loop_phase = phase;
    }
    const auto findings = motion_gate_check_all(rec);
    EXPECT_EQ(kinds_at(findings), c.found) << c.advance_over_gap;
    if (c.found.empty()) continue;
    EXPECT_EQ(findings[0].message,
              "phase stepped 0.100 over 2 frames where it steps 0.020 a frame");
  }
}

// Whether the looping pre-pass takes a parent in: its child drifts to the
// end of the run, which only a looping parent silences.
std::vector<std::string> child_findings_under(
    const std::function<void(GateRecording&, std::uint64_t parent)>& parent_motion) {
  GateRecording rec = recording(120);
  const std::uint64_t parent = add_node(rec, "root/spinner");
  parent_motion(rec, parent);
  const std::uint64_t child = add_node(rec, "root/spinner/label", parent);
  for (std::uint64_t f = 0; f < 120; ++f)
    add_sample(rec, child, f, {0, 100 + 0.1f * static_cast<float>(f), 40, 20});
  std::vector<std::string> out;
  for (const GateFinding& f : motion_gate_check_all(rec))
    if (f.path == "spinner/label")
      out.push_back(std::string(f.kind) + "@" + std::to_string(f.frame));
  return out;
}

TEST(LoopPrePass, PhasesAndBusyMotionMakeASubtreeLoop) {
  constexpr Rect4 kDot{10, 10, 20, 20};
  const auto phases = [&](std::vector<float> values, std::uint64_t frames = 120) {
    // The inner lambdas copy what they capture, because they run later, when the arguments of the
    // outer call are gone.
    return [=](GateRecording& rec, std::uint64_t n) {
      for (std::uint64_t f = 0; f < frames; ++f)
        add_sample(rec, n, f, kDot).loop_phase =
            f < values.size() ? values[f] : std::numeric_limits<float>::quiet_NaN();
    };
  };
  const auto rising = [](float from, float step, std::size_t count) {
    std::vector<float> v;
    for (std::size_t i = 0; i < count; ++i) v.push_back(from + step * static_cast<float>(i));
    return v;
  };
  // Ten phases from 0 to 0.9, then 0 and 0.1: the fall back to 0 is the sign of a loop.
  std::vector<float> wrapped = rising(0, 0.1f, 10);
  wrapped.insert(wrapped.end(), {0.0f, 0.1f});
  std::vector<float> finished = wrapped;
  // Goes on from the same wrapped phases up to 1 and repeats the 1. The fall back is still in
  // there, so this case shows that a rest at the end outweighs it. min keeps rounding from pushing
  // the phase over 1.
  for (float v : rising(0.2f, 0.1f, 9)) finished.push_back(std::min(v, 1.0f));
  finished.push_back(1.0f);
  // x swings 0, 10, 0, 10 ... in every sampled frame.
  const auto swinging = [&](std::uint64_t samples, std::vector<GateMark> marks = {}) {
    return [=](GateRecording& rec, std::uint64_t n) {
      for (std::uint64_t f = 0; f < samples; ++f)
        add_sample(rec, n, f, {f % 2 ? 10.0f : 0.0f, 10, 20, 20});
      rec.marks = marks;
    };
  };
  struct Case {
    const char* name;
    std::function<void(GateRecording&, std::uint64_t)> parent;
    bool loops;
  };
  // The slow phases gain 0.004 a frame and never wrap, reaching 0.476 after 120 samples. Whether
  // they loop depends on the phase still rising in the last frame, which the run of 50 samples
  // fails. For swings the line lies between 59 and 60 samples.
  const Case cases[] = {
      {"a phase that falls back from 0.9 to 0", phases(wrapped), true},
      {"a phase that ends resting at 1 twice", phases(finished), false},
      {"a phase still rising in the last frame", phases(rising(0, 0.004f, 120)), true},
      {"a phase that rose and stopped being reported", phases(rising(0, 0.004f, 50)), false},
      {"60 samples swinging every frame", swinging(60), true},
      {"59 samples swinging every frame", swinging(59), false},
      {"swings that scripted input explains", swinging(60, {{0, "script"}, {30, "script"}}), false},
  };
  for (const Case& c : cases) {
    const auto findings = child_findings_under(c.parent);
    if (c.loops)
      EXPECT_THAT(findings, IsEmpty()) << c.name;
    else
      EXPECT_THAT(findings, ::testing::Contains("never-settles@90")) << c.name;
  }
}

TEST(LoopPrePass, ChildrenThatKeepTheirParentBusyLoopTogether) {
  // One child swings for 40 frames, its sibling drifts from then on: the
  // parent has a child moving in nearly every frame.
  for (const bool swings : {true, false}) {
    GateRecording rec = recording(120);
    const std::uint64_t parent = resting_node(rec, "root/strip", 0, 120, {0, 0, 400, 100});
    const std::uint64_t a = add_node(rec, "root/strip/a", parent);
    const std::uint64_t b = add_node(rec, "root/strip/b", parent);
    for (std::uint64_t f = 0; f < 40; ++f) {
      // In the second variant the first child slides steadily by 0.5 pt a frame instead of
      // swinging. The sibling's samples are the same in both, so the difference in its findings
      // comes from the first child.
      const float x = swings ? (f % 2 ? 10.0f : 0.0f) : 0.5f * static_cast<float>(f);
      add_sample(rec, a, f, {x, 10, 20, 20});
    }
    for (std::uint64_t f = 0; f < 120; ++f) {
      // The sibling rests while the first child is there and starts its drift at frame 40, after
      // which the first child has no samples.
      const float x = f < 40 ? 100 : 100 + 0.1f * static_cast<float>(f - 40);
      add_sample(rec, b, f, {x, 10, 20, 20});
    }
    std::vector<std::string> of_b;
    for (const GateFinding& f : motion_gate_check_all(rec))
      if (f.path == "strip/b") of_b.push_back(std::string(f.kind) + "@" + std::to_string(f.frame));
    if (swings)
      EXPECT_THAT(of_b, IsEmpty());
    else
      EXPECT_THAT(of_b, ::testing::Contains("never-settles@90"));
  }
}

TEST(SettleKinds, AScrollThatRerunsTheViewOftenIsScrollCommit) {
  struct Case {
    std::uint64_t length, commits;
    bool reported;
  };
  // Five runs in 20 frames and six in 30 both pass, six in 20 do not, so neither the number nor
  // the share can be judged by one case alone.
  for (const Case& c : std::vector<Case>{{20, 5, false}, {20, 6, true}, {30, 6, false}}) {
    GateRecording rec = recording(40);
    for (std::uint64_t f = 5; f < 5 + c.length; ++f) rec.frame_reasons[f].scrolling = true;
    // The runs start at frame 8, three frames into the scroll, and the finding is expected at 8,
    // the first run, not at 5, where the scroll begins.
    for (std::uint64_t k = 0; k < c.commits; ++k)
      rec.frame_reasons[8 + k].reasons.add(CommitReason::input);
    const auto findings = motion_gate_check_all(rec);
    EXPECT_EQ(findings.size(), c.reported ? 1u : 0u) << c.length << " " << c.commits;
    if (c.reported) {
      // Compares the whole report line, so it also pins the column widths of gate_report_line.
      EXPECT_EQ(gate_report_line(findings[0]),
                "scroll-commit    frame                                        @8    ran the "
                "view on 6 of the 20 frames of a scroll (input): the debug build's `oskel:` "
                "warning names the site\n");
    }
  }
}

// x moves right, rests four frames and sets off again, three times: the
// set-offs (kicks) are at 10, 10 + gap / 2 and 10 + gap.
GateRecording kicking(std::uint64_t gap) {
  // A gap of 120 puts the kicks at 10, 70 and 130, and one of 121 at 10, 70 and 131.
  const std::uint64_t k1 = 10, k2 = 10 + gap / 2, k3 = 10 + gap;
  const std::uint64_t frames = k3 + 80;
  GateRecording rec = recording(frames);
  const std::uint64_t n = add_node(rec, "root/track/thumb");
  float x = 0;
  for (std::uint64_t f = 0; f < frames; ++f) {
    // The lone step in frame 2 gives the first kick a direction to continue. Each stretch ends
    // five frames before the next kick, as at 65 for the kick at 70, which leaves frames 66 to 69
    // still.
    const bool moves =
        f == 2 || (f >= k1 && f + 5 <= k2) || (f >= k2 && f + 5 <= k3) || (f >= k3 && f <= k3 + 5);
    if (moves) x += 1;
    add_sample(rec, n, f, {x, 10, 40, 40});
  }
  return rec;
}

TEST(StopStart, ThreeKicksWithinTwoSecondsAreReported) {
  struct Case {
    std::uint64_t gap;
    bool reported;
  };
  // Two seconds are 120 frames, and the limit itself still counts.
  for (const Case& c : std::vector<Case>{{120, true}, {121, false}}) {
    std::vector<GateFinding> kicks;
    for (const GateFinding& f : motion_gate_check_all(kicking(c.gap)))
      if (f.kind == "stop-start") kicks.push_back(f);
    if (!c.reported) {
      EXPECT_THAT(kicks, IsEmpty()) << c.gap;
      continue;
    }
    ASSERT_EQ(kicks.size(), 1u) << c.gap;
    EXPECT_EQ(kicks[0].frame, 10u);
    EXPECT_EQ(kicks[0].message, "x rests and sets off again 3 times in 2 s");
  }
}

TEST(StopStart, ScriptedInputDuringTheBurstExcusesIt) {
  GateRecording rec = kicking(120);
  // Frame 50 lies between the first kick at 10 and the last at 130, so the mark need not coincide
  // with a kick.
  rec.marks.push_back({50, "script"});
  for (const GateFinding& f : motion_gate_check_all(rec)) EXPECT_NE(f.kind, "stop-start");
}

// Steps of x by frame (frame 0 adds none): `lead` frames at rest, a move of
// `step`, then three times `rest` still frames and a set-off of `step` (of
// alternating sign when `alternate`), then stillness up to `frames`. The
// first set-off is at frame lead + rest + 1.
std::vector<float> stutter(std::uint64_t lead, float step, std::uint64_t rest, std::uint64_t frames,
                           bool alternate = false) {
  // stutter(5, 1, 4, 100) moves in frame 5 and sets off in frames 10, 15 and 20. In general
  // set-off k is at lead + k * (rest + 1).
  std::vector<float> steps(lead, 0);
  steps.push_back(step);
  for (int k = 1; k <= 3; ++k) {
    steps.insert(steps.end(), rest, 0);
    // With `alternate` the signs run plus, minus, plus, minus, so each set-off goes against the
    // one before it.
    steps.push_back(alternate && k % 2 == 1 ? -step : step);
  }
  // Pads up to `frames` and never cuts, so a pattern longer than `frames` is kept whole.
  steps.resize(std::max<std::size_t>(steps.size(), frames), 0);
  return steps;
}

// Adds one sample per step, so sample index and frame are the same number. x starts at 100 plus
// the first step; `diagonal` lets y follow x.
std::uint64_t stepping_node(GateRecording& rec, const std::string& path,
                            const std::vector<float>& steps,
                            std::optional<std::uint64_t> parent = std::nullopt,
                            bool diagonal = false) {
  const std::uint64_t n = add_node(rec, path, parent);
  float x = 100;
  for (std::uint64_t f = 0; f < steps.size(); ++f) {
    x += steps[f];
    add_sample(rec, n, f, {x, diagonal ? x : 100, 40, 40});
  }
  return n;
}

std::vector<GateFinding> stop_starts(const GateRecording& rec) {
  std::vector<GateFinding> out;
  for (const GateFinding& f : motion_gate_check_all(rec))
    if (f.kind == "stop-start") out.push_back(f);
  return out;
}

TEST(StopStart, AKickNeedsARestOfThreeToHalfASecondTravelAndTheSameDirection) {
  struct Case {
    const char* name;
    float step;
    std::uint64_t rest;
    // The rests of 3 and 30 frames are the two ends of the allowed range, with 2 and 31 just
    // outside. For travel the limit lies between 0.2 and 0.3 pt. In the diagonal case both axes
    // stutter alike, and one finding, for x, is expected.
    bool alternate, diagonal, reported;
  } cases[] = {
      {"a rest of three steps", 1, 3, false, false, true},
      {"two still steps are no rest", 1, 2, false, false, false},
      {"a rest of half a second", 1, 30, false, false, true},
      {"one step longer", 1, 31, false, false, false},
      {"too little travel before the rest", 0.2f, 4, false, false, false},
      {"just enough travel", 0.3f, 4, false, false, true},
      {"setting off the other way", 1, 4, true, false, false},
      {"both axes: x only", 1, 4, false, true, true},
  };
  for (const Case& c : cases) {
    GateRecording rec = recording(200);
    stepping_node(rec, "root/thumb", stutter(5, c.step, c.rest, 200, c.alternate), std::nullopt,
                  c.diagonal);
    const auto found = stop_starts(rec);
    if (!c.reported) {
      EXPECT_THAT(found, IsEmpty()) << c.name;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.name;
    // The finding names the first set-off: with a rest of 3 frames that is 5 + 3 + 1 = 9.
    EXPECT_EQ(found[0].frame, 5 + c.rest + 1) << c.name;
    EXPECT_EQ(found[0].message, "x rests and sets off again 3 times in 2 s") << c.name;
  }
}

TEST(StopStart, AnUnusableSampleStartsTheScanAfresh) {
  // Faded out (or out of sight) for one frame of the second rest: the next
  // set-off has no direction to continue, so only two kicks are left.
  for (const bool out_of_sight : {false, true}) {
    GateRecording rec = recording(100);
    const std::uint64_t n = stepping_node(rec, "root/thumb", stutter(5, 1, 4, 100));
    // The moves fall on frames 5, 10, 15 and 20, so frame 12 is inside the rest between the first
    // two set-offs.
    GateSample& broken = rec.nodes[n].samples[10 + 2];
    if (out_of_sight)
      broken.visible_rect = {0, 0, 0.5f, 1};
    else
      broken.opacity = 0.2f;
    EXPECT_THAT(stop_starts(rec), IsEmpty()) << out_of_sight;
  }
}

TEST(StopStart, OnlyMarksOfScriptedInputExcuseABurst) {
  GateRecording rec = recording(100);
  stepping_node(rec, "root/thumb", stutter(5, 1, 4, 100));
  // The first mark stands on the second kick and changes nothing. The recording is then used again
  // with a script mark added, so it is the kind of mark that decides.
  rec.marks.push_back({15, "event: key"});
  EXPECT_EQ(stop_starts(rec).size(), 1u);
  rec.marks.push_back({20, "script"});  // the third kick's frame
  EXPECT_THAT(stop_starts(rec), IsEmpty());
}

TEST(StopStart, AKeptBurstAbsorbsItsParentsSubtreeForTwoSeconds) {
  // root > {a > {x, z}, b > y}; each number is where a node's burst begins.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::uint64_t>> bursts;
    std::vector<std::string> reported;
  } cases[] = {
      {"a container and its child: the container, even when the child starts first",
       {{"a", 40}, {"x", 20}},
       {"a@40"}},
      {"the child more than two seconds away", {{"a", 20}, {"x", 141}}, {"a@20", "x@141"}},
      {"the child exactly two seconds away", {{"a", 20}, {"x", 140}}, {"a@20"}},
      {"siblings", {{"x", 20}, {"z", 30}}, {"x@20"}},
      {"cousins", {{"x", 20}, {"y", 30}}, {"x@20", "y@30"}},
      {"the top absorbs its whole tree", {{"root", 20}, {"y", 30}}, {"root@20"}},
  };
  constexpr std::uint64_t kFrames = 240;
  for (const Case& c : cases) {
    GateRecording rec = recording(kFrames);
    const auto steps = [&](const std::string& name) {
      // A lead of kick - 5 with a rest of 4 puts the first set-off exactly at `kick`. Nodes that
      // are not listed stay still.
      for (const auto& [node, kick] : c.bursts)
        if (node == name) return stutter(kick - 5, 1, 4, kFrames);
      return std::vector<float>(kFrames, 0);
    };
    const auto root = stepping_node(rec, "root", steps("root"));
    const auto a = stepping_node(rec, "root/a", steps("a"), root);
    const auto b = stepping_node(rec, "root/b", steps("b"), root);
    stepping_node(rec, "root/a/x", steps("x"), a);
    stepping_node(rec, "root/a/z", steps("z"), a);
    stepping_node(rec, "root/b/y", steps("y"), b);
    std::vector<std::string> found;
    for (const GateFinding& f : stop_starts(rec))
      found.push_back(f.path.substr(f.path.rfind('/') + 1) + "@" + std::to_string(f.frame));
    EXPECT_EQ(found, c.reported) << c.name;
  }
}

TEST(IdentityKinds, ASecondElementUnderOneKeyIsTwice) {
  GateRecording rec = recording(10);
  resting_node(rec, "root/list", 0, 10, {0, 0, 300, 300});
  resting_node(rec, "root/list/row#dup1", 0, 10, kCard);
  // Folded away to nothing until frame 4.
  for (std::size_t i = 0; i < 4; ++i) rec.nodes.back().samples[i].visible_rect[2] = 0;
  EXPECT_THAT(kinds_at(motion_gate_check_all(rec)), ElementsAre("twice@4"));
}

TEST(TrackKinds, OpacityThatHalvesInOneFrameIsFadeSnap) {
  // 1.0 to 0.4 loses more than half and is reported, 1.0 to 0.6 is not. The opacity then stays, so
  // the step cannot be read as a dip.
  for (const auto& [after, reported] :
       std::vector<std::pair<float, bool>>{{0.4f, true}, {0.6f, false}}) {
    GateRecording rec = recording(40);
    const std::uint64_t n = add_node(rec, "root/banner");
    for (std::uint64_t f = 0; f < 40; ++f) add_sample(rec, n, f, kCard, f < 10 ? 1.0f : after);
    const auto findings = motion_gate_check_all(rec);
    EXPECT_EQ(kinds_at(findings),
              reported ? std::vector<std::string>{"fade-snap@10"} : std::vector<std::string>{})
        << after;
    if (reported) {
      EXPECT_EQ(findings[0].message, "opacity 1.00 → 0.40 in one frame");
    }
  }
}

TEST(TrackKinds, AFadeSnapInsideAReportedDipIsTheDips) {
  GateRecording rec = recording(40);
  const std::uint64_t n = add_node(rec, "root/banner");
  // The drop to 0.4 in frame 10 is as steep as the reported fade-snap above, but the opacity is
  // back in the next frame, so one finding covers both.
  for (std::uint64_t f = 0; f < 40; ++f) add_sample(rec, n, f, kCard, f == 10 ? 0.4f : 1.0f);
  const auto findings = motion_gate_check_all(rec);
  ASSERT_THAT(kinds_at(findings), ElementsAre("flicker@10"));
  EXPECT_THAT(findings[0].message, ::testing::StartsWith("opacity 1.00 → 0.40 → 1.00 over frames"));
}

TEST(TrackKinds, WobblesAndOutAndBackAreJudgedButAPlainMoveIsNot) {
  struct Case {
    std::vector<float> xs;
    std::vector<std::string> expected;
    std::string message;
  };
  std::vector<float> plain;
  for (float x = 3; x <= 30; x += 3) plain.push_back(x);
  // In the first case x turns three times within 3 pt, in the second once after going 5 pt out.
  // The positions fill frames 3 to 6, and the messages count from frame 2, the last one at the
  // start. The plain move goes 3 pt a frame one way.
  for (const Case& c : std::vector<Case>{
           {{3, 0, 3, 0}, {"jiggle@2"}, "x reverses 3× over 3.0 pt (0.0 → 0.0) over frames 2–6"},
           {{2.5f, 5, 2.5f, 0},
            {"reversal@2"},
            "x goes 5.0 pt out from 0.0 and back over frames 2–6"},
           {plain, {}, ""}}) {
    const auto findings = motion_gate_check_all(moving_x(c.xs, 60));
    EXPECT_EQ(kinds_at(findings), c.expected) << c.message;
    if (!findings.empty()) {
      EXPECT_EQ(findings[0].message, c.message);
    }
  }
}

TEST(IdentityKinds, ARowRebuiltInsteadOfMovedIsRemount) {
  // "  Milk  " has 8 bytes with its spaces and 4 without, so it also shows that the text is
  // measured after trimming.
  for (const std::string text : {"Buy groceries", "  Milk  "}) {
    GateRecording rec = recording(40);
    const std::uint64_t old_row = add_node(rec, "root/list/row1");
    // The old row is marked as leaving in frame 11, its last, which is the frame where the new row
    // has its first sample. The overlap is what makes it a copy and not a move.
    for (std::uint64_t f = 0; f < 12; ++f)
      add_sample(rec, old_row, f, kCard).flags |= f == 11 ? sample_flag::exiting : 0;
    rec.nodes[old_row].texts = {{0, text}};
    const std::uint64_t new_row = add_node(rec, "root/list/row2");
    for (std::uint64_t f = 11; f < 40; ++f) add_sample(rec, new_row, f, {10, 60, 100, 40});
    rec.nodes[new_row].texts = {{11, text}};
    std::vector<GateFinding> remounts;
    for (const GateFinding& f : motion_gate_check_all(rec))
      if (f.kind == "remount") remounts.push_back(f);
    if (text.size() < 10) {
      EXPECT_THAT(remounts, IsEmpty());  // under 8 bytes once trimmed
      continue;
    }
    ASSERT_EQ(remounts.size(), 1u);
    EXPECT_EQ(remounts[0].frame, 11u);
    EXPECT_EQ(remounts[0].message, "\"Buy groceries\" leaves as a copy mounts at list/row2");
  }
}

TEST(IdentityKinds, AViewThatLosesItsEndWithoutInputIsUnpinned) {
  for (const bool tapped : {false, true}) {
    GateRecording rec = recording(40);
    const Rect4 view{0, 0, 300, 200};
    const std::uint64_t chat = resting_node(rec, "root/chat", 0, 40, view);
    const std::uint64_t content = add_node(rec, "root/chat/content", chat);
    for (std::uint64_t f = 0; f < 40; ++f) {
      // The content starts at -100. With a height of 300 it ends at 200, the bottom of the view,
      // and with 340 it ends at 240, the 40 pt in the message. Its start does not move, so the new
      // part appears below the view.
      GateSample& s = add_sample(rec, content, f, {0, -100, 300, f < 20 ? 300.0f : 340.0f});
      s.visible_rect = view;
    }
    // Input in the frame of the growth silences the finding, though the end is just as far out of
    // view.
    if (tapped) rec.marks.push_back({20, "script"});  // the tap that added the message
    const auto findings = motion_gate_check_all(rec);
    if (tapped) {
      EXPECT_THAT(kinds_at(findings), IsEmpty());
      continue;
    }
    ASSERT_THAT(kinds_at(findings), ElementsAre("unpinned@20"));
    EXPECT_EQ(findings[0].message, "its end, pinned at frame 19, is 40.0 pt below the viewport");
  }
}

TEST(IdentityKinds, ACardThatComesToRestUnderItsClipLandsUnseen) {
  for (const bool hidden : {true, false}) {
    GateRecording rec = recording(60);
    const std::uint64_t card = add_node(rec, "root/tray/card");
    // Its label lands hidden with it and is not reported on its own.
    const std::uint64_t label = add_node(rec, "root/tray/card/label", card);
    for (std::uint64_t f = 0; f < 60; ++f) {
      // The card travels 10 pt a frame and reaches its resting place, x 100, in frame 10.
      const float x = 10.0f * static_cast<float>(std::min<std::uint64_t>(f, 10));
      GateSample& s = add_sample(rec, card, f, {x, 10, 50, 50});
      GateSample& l = add_sample(rec, label, f, {x + 5, 15, 40, 20});
      // From frame 11 on the visible part has no size while the rectangle itself stays. The
      // finding is expected in that first frame, and for the card alone.
      if (hidden && f > 10) {
        s.visible_rect = {x, 10, 0, 0};
        l.visible_rect = {x + 5, 15, 0, 0};
      }
    }
    EXPECT_EQ(kinds_at(motion_gate_check_all(rec)),
              hidden ? std::vector<std::string>{"lands-unseen@11"} : std::vector<std::string>{});
  }
}

TEST(PaintKinds, CardsThatSwapPaintOrderAndBackFlash) {
  GateRecording rec = recording(40);
  const std::uint64_t a = resting_node(rec, "root/card-a", 0, 40, {0, 0, 100, 100});
  const std::uint64_t b = resting_node(rec, "root/card-b", 0, 40, {50, 50, 100, 100});
  for (const std::uint64_t n : {a, b})
    for (std::size_t i = 0; i < 40; ++i) {
      GatePaint& p = rec.nodes[n].paints[i];
      p.image_tag = ImageTag::none;
      p.fill = {0.5f, 0.5f, 0.5f, 1};
      // In frames 10 and 11 card a has order 3, above card b's 2, and otherwise 1, below it. The
      // cards share the square from 50 to 100 on both axes, so the order decides what is seen
      // there. In frame 12 it is back, as the message says.
      p.z_order = n == b ? 2 : (i == 10 || i == 11) ? 3 : 1;
    }
  const auto findings = motion_gate_check_all(rec);
  ASSERT_THAT(kinds_at(findings), ElementsAre("flash@10"));
  EXPECT_EQ(findings[0].path, "root/card-a");
  EXPECT_EQ(findings[0].message,
            "z-order: paints over root/card-b in one frame, and back at frame 12");
}

TEST(PaintKinds, AFillThatSwitchesInOneFrameSnapsUnlessTheFrameIsInstant) {
  for (const bool instant : {false, true}) {
    GateRecording rec = recording(40);
    const std::uint64_t n = resting_node(rec, "root/button", 0, 40, kCard);
    for (std::size_t i = 0; i < rec.nodes[n].paints.size(); ++i) {
      GatePaint& p = rec.nodes[n].paints[i];
      p.image_tag = ImageTag::none;
      p.fill = i < 20 ? Rgba{1, 0, 0, 1} : Rgba{0, 0, 1, 1};
    }
    // Marks the frame of the switch itself as instant; nothing else differs between the two runs.
    rec.instant[20] = instant;
    const auto findings = motion_gate_check_all(rec);
    if (instant) {
      EXPECT_THAT(findings, IsEmpty());
      continue;
    }
    ASSERT_THAT(kinds_at(findings), ElementsAre("snap@20"));
    EXPECT_EQ(findings[0].message, "fill #ff0000ff → #0000ffff in one frame");
  }
}

// A red-to-blue fill switch at frame 20 with the border switching too,
// and what keeps each of the two out of the findings.
TEST(PaintKinds, AFillSnapIsLeftOutWhenSomethingExplainsIt) {
  struct Case {
    const char* name;
    std::function<void(GateRecording&)> change;
    std::vector<std::string> messages;
  };
  const std::string fill = "fill #ff0000ff → #0000ffff in one frame";
  const std::string border = "border #ffffffff → #000000ff in one frame";
  // The border switches in the same frame as the fill. Where just the fill is excused, the border
  // has to be reported still, which shows that blend weights and `held` act on one property, while
  // input and looping silence both.
  const Case cases[] = {
      {"nothing", [](GateRecording&) {}, {fill, border}},
      {"the fill's blend weights change with it",
       [](GateRecording& rec) {
         rec.nodes[0].paints[20].fill_weights = {0.5f, 0.5f};
       },
       {border}},
      {"the fill is left out of the series from the switch on",
       [](GateRecording& rec) {
         // Bit 0 of `held` stands for the fill; the border, switching in the same frames, is still
         // followed.
         for (std::size_t i = 20; i < 40; ++i) rec.nodes[0].paints[i].held = 1u << 0;
       },
       {border}},
      {"scripted input in the frame before",
       [](GateRecording& rec) {
         rec.marks = {{19, "script"}};
       },
       {}},
      {"the button spins without end",
       [](GateRecording& rec) {
         for (std::size_t i = 0; i < 40; ++i)
           rec.nodes[0].samples[i].loop_phase = static_cast<float>(i % 10) / 10;
       },
       {}},
  };
  for (const Case& c : cases) {
    GateRecording rec = recording(40);
    const std::uint64_t n = resting_node(rec, "root/button", 0, 40, kCard);
    for (std::size_t i = 0; i < 40; ++i) {
      GatePaint& p = rec.nodes[n].paints[i];
      p.image_tag = ImageTag::none;
      p.fill = i < 20 ? Rgba{1, 0, 0, 1} : Rgba{0, 0, 1, 1};
      p.border = i < 20 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1};
      p.border_width = 2;
    }
    c.change(rec);
    std::vector<std::string> messages;
    for (const GateFinding& f : motion_gate_check_all(rec)) {
      // Whatever is left must be a snap at frame 20, so a case cannot pass by turning one kind of
      // finding into another.
      EXPECT_EQ(std::string(f.kind) + "@" + std::to_string(f.frame), "snap@20") << c.name;
      messages.push_back(f.message);
    }
    // Compared without regard to order, since the test does not care which of the two properties
    // is reported first.
    EXPECT_THAT(messages, ::testing::UnorderedElementsAreArray(c.messages)) << c.name;
  }
}

// Two overlapping cards swap paint order for frames 10–11 and again for
// 30–31; the pair is named once per run.
TEST(PaintKinds, AZOrderSwapIsNamedOnceAndNotWhenInputCausedIt) {
  for (const bool scripted : {false, true}) {
    GateRecording rec = recording(40);
    const std::uint64_t a = resting_node(rec, "root/card-a", 0, 40, {0, 0, 100, 100});
    const std::uint64_t b = resting_node(rec, "root/card-b", 0, 40, {50, 50, 100, 100});
    for (const std::uint64_t n : {a, b})
      for (std::size_t i = 0; i < 40; ++i) {
        GatePaint& p = rec.nodes[n].paints[i];
        p.image_tag = ImageTag::none;
        p.fill = {0.5f, 0.5f, 0.5f, 1};
        const bool raised = i == 10 || i == 11 || i == 30 || i == 31;
        p.z_order = n == b ? 2 : raised ? 3 : 1;
      }
    // One mark for each frame in which the order changes: up at 10 and 30, back at 12 and 32.
    if (scripted) rec.marks = {{10, "script"}, {12, "script"}, {30, "script"}, {32, "script"}};
    EXPECT_THAT(kinds_at(motion_gate_check_all(rec)),
                scripted ? std::vector<std::string>{} : std::vector<std::string>{"flash@10"});
  }
}

TEST(PaintKinds, DeclaredIntentSilencesTheKind) {
  GateRecording rec = recording(20);
  resting_node(rec, "root/card", 0, 10, kCard, 0.9f);
  rec.nodes[0].paints[9].image_tag = ImageTag::none;
  // The intent sits on the paint of frame 9, the last one before the node is gone. The opacity of
  // 0.9 would otherwise give a pop-out, as in the first test.
  rec.nodes[0].paints[9].intent = 32;  // pop-out is meant
  EXPECT_THAT(motion_gate_check_all(rec), IsEmpty());
}

TEST(CheckPass, FindingsAtOneFrameComeOutByKind) {
  GateRecording rec = recording(30);
  // The nodes are added in the order pop-out, cut-exit, pop-in, which differs from the expected
  // order, so the findings cannot pass by coming out node by node.
  resting_node(rec, "root/a", 0, 10, kCard, 0.9f);              // pop-out@10
  resting_node(rec, "root/b", 0, 10, {0, 100, 100, 40}, 0.3f);  // cut-exit@10
  resting_node(rec, "root/c", 10, 30, {0, 200, 100, 40});       // pop-in@10
  EXPECT_THAT(kinds_at(motion_gate_check_all(rec)),
              ElementsAre("cut-exit@10", "pop-in@10", "pop-out@10"));
}

TEST(CheckPass, ShortPathKeepsTheLastTwoKeyedSegments) {
  struct Case {
    std::string path, expected;
  };
  // Segments such as "#3" do not count towards the two but are kept where they follow a counted
  // one. In "#0/card" there is one keyed segment, and the "#0" before it is dropped. Without a
  // keyed segment the whole path stays.
  for (const Case& c : std::vector<Case>{{"root/list/#3/row/#0", "list/#3/row/#0"},
                                         {"#0/#1", "#0/#1"},
                                         {"window", "window"},
                                         {"#0/card", "card"},
                                         {"a/b/c", "b/c"}})
    EXPECT_EQ(short_path(c.path), c.expected) << c.path;
}

TEST(CheckPass, AnEmptyRecordingFindsNothing) {
  EXPECT_THAT(motion_gate_check_all(recording(0)), IsEmpty());
  EXPECT_THAT(motion_gate_check_all(recording(10, 0)), IsEmpty());
}

}  // namespace
}  // namespace oskel
