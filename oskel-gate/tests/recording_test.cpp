/*
 * Feeds hand-made snapshots to gate_record_frame one frame at a time and checks how they fold into
 * per-node histories. The order of calls is the timeline: each call adds one frame, and
 * gate_record_raster files its raster under the frame recorded last. Samples and paints are
 * parallel lists that skip frames where the node is absent, so a list index is not a frame number.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "oskel-gate/recording.h"

namespace oskel {
namespace {

NodeSnapshot snap(const std::string& path, std::optional<std::uint64_t> parent = std::nullopt) {
  NodeSnapshot s;
  s.path = path;
  s.parent = parent;
  s.rect = s.visible_rect = {0, 0, 10, 10};
  return s;
}

TEST(GateRecordingFold, AFrameWithoutElementsStillCounts) {
  GateRecording rec;
  gate_record_frame(rec, {}, {});
  gate_record_frame(rec, {snap("root")}, {});
  EXPECT_EQ(rec.frame_count, 2u);
  ASSERT_EQ(rec.nodes.size(), 1u);
  EXPECT_EQ(rec.nodes[0].samples[0].frame, 1u);
  // A paint is stored even when the frame supplies none, which keeps paints[i] paired with
  // samples[i].
  EXPECT_EQ(rec.nodes[0].paints.size(), 1u);
  EXPECT_FALSE(rec.nodes[0].paints[0].present());
}

TEST(GateRecordingFold, ALeavingTwinGetsItsOwnHistory) {
  GateRecording rec;
  NodeSnapshot leaving = snap("root/row");
  leaving.exiting = true;
  gate_record_frame(rec, {snap("root/row")}, {});
  // Both twins share a path in this frame, so the leaving one is filed under a suffixed path and
  // the plain history continues with the other.
  gate_record_frame(rec, {leaving, snap("root/row")}, {});
  gate_record_frame(rec, {leaving}, {});
  ASSERT_EQ(rec.nodes.size(), 2u);
  EXPECT_EQ(rec.nodes[1].path, "root/row (leaving)");
  EXPECT_EQ(rec.nodes[0].samples.size(), 3u);  // alone, the leaving one keeps the plain path
  EXPECT_EQ(rec.nodes[0].samples[2].flags & sample_flag::exiting, sample_flag::exiting);
}

TEST(GateRecordingFold, TextAndLabelHistoriesRecordChanges) {
  GateRecording rec;
  // The unfocusable title ignores the empty text, and the second "A" equals the last one recorded,
  // so one entry remains. The focusable button keeps the empty label as a change, which makes the
  // return to "A" a third entry.
  for (const char* text : {"A", "", "A"}) {
    NodeSnapshot title = snap("root/title");
    title.text = text;
    NodeSnapshot button = snap("root/button");
    button.text = text;
    button.focusable = true;
    gate_record_frame(rec, {title, button}, {});
  }
  EXPECT_EQ(rec.nodes[0].texts.size(), 1u);
  ASSERT_EQ(rec.nodes[1].labels.size(), 3u);
  EXPECT_EQ(rec.nodes[1].labels[1].text, "");
  EXPECT_EQ(rec.nodes[0].first_text, "A");
}

TEST(GateRecordingFold, ContentShowsThroughChildren) {
  NodeSnapshot parent = snap("root");
  parent.opacity = 0.5f;
  // The parent has no text of its own and counts as showing through this child. The 0 is the
  // parent's position in the frame's snapshot list.
  NodeSnapshot child = snap("root/label", 0);
  child.text = "hi";
  NodeSnapshot faint = snap("root/faint", 0);
  faint.opacity = 0.02f;
  GateRecording rec;
  gate_record_frame(rec, {parent, child, faint}, {});
  EXPECT_TRUE(rec.nodes[0].samples[0].flags & sample_flag::shows);
  EXPECT_FALSE(rec.nodes[2].samples[0].flags & sample_flag::shows);
  EXPECT_EQ(rec.nodes[1].parent, 0u);
}

TEST(GateRecordingFold, PaintsStayAlignedAndTheFirstTwinWins) {
  GateRecording rec;
  PaintMap paints;
  paints[{"root", false}].paint.z_order = 7;
  paints[{"root", false}].image_id = std::array<std::uint64_t, 2>{1, 2};
  gate_record_frame(rec, {snap("root")}, {});
  gate_record_frame(rec, {}, {});
  NodeSnapshot second = snap("root");
  second.opacity = 0.25f;
  // Both snapshots carry the same path in one frame. Only the first is sampled, hence opacity 1
  // and not 0.25, and a second sample would break the pairing with paints. The image id supplied
  // above is what turns the tag to present.
  gate_record_frame(rec, {snap("root"), second}, paints);
  const GateNode& node = rec.nodes[0];
  ASSERT_EQ(node.samples.size(), 2u);
  ASSERT_EQ(node.paints.size(), 2u);
  EXPECT_EQ(node.samples[1].frame, 2u);
  EXPECT_EQ(node.samples[1].opacity, 1.0f);
  EXPECT_EQ(node.paints[1].image_tag, ImageTag::present);
  EXPECT_EQ(node.paints[1].z_order, 7u);
}

TEST(GateRecordingFold, RastersLandAtTheirFrame) {
  GateRecording rec;
  auto raster = std::make_shared<const FrameRaster>();
  gate_record_frame(rec, {}, {});
  gate_record_raster(rec, raster);
  gate_record_frame(rec, {}, {});
  gate_record_frame(rec, {}, {});
  // Three frames are recorded by now, so this lands at index 2 and index 1 is filled with null.
  gate_record_raster(rec, raster);  // frame 1 had none
  ASSERT_EQ(rec.rasters.size(), 3u);
  EXPECT_EQ(rec.rasters[1], nullptr);
  gate_record_raster(rec, nullptr);  // filing again replaces the last entry
  EXPECT_EQ(rec.rasters.size(), 3u);
  EXPECT_EQ(rec.rasters[2], nullptr);
  // The owners left are the local pointer and entry 0, so the replaced entry has let go of its
  // reference.
  EXPECT_EQ(raster.use_count(), 2);
}

TEST(GateRecordingFold, ARepeatedPaintListSharesItsRaster) {
  GateRecording rec;
  rec.viewport = {24, 12};
  std::vector<Instance> list = {Instance::rounded_rect({0, 0, 12, 12}, {}, {1, 1, 1, 1})};
  const auto first = gate_frame_raster(rec, list, {}, 1);
  EXPECT_EQ(gate_frame_raster(rec, list, {}, 1), first);
  // Dropping red turns the square from white to cyan, which is darker. The first raster is still
  // held here, so a new one cannot reuse its address and the pointer comparison is meaningful.
  list[0].fill.x = 0;
  const auto changed = gate_frame_raster(rec, list, {}, 1);
  EXPECT_NE(changed, first);
  EXPECT_LT(changed->cells[0].l, first->cells[0].l);
}

}  // namespace
}  // namespace oskel
