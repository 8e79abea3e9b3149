/*
 * Checks the recorder that writes one JSON line of text per frame, first by feeding it composed
 * nodes directly and then through a whole scene step. The recorder keeps state between frames,
 * such as short ids, the last written values, declared labels and the previous clock, so the
 * expected text of a line depends on the lines before it. In the scene tests the recorder is
 * installed in the world, and the store must be advanced and stepped before the scene step that
 * writes the line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "oskel-motion/recorder.h"
#include "oskel-motion/scene.h"

namespace oskel {
namespace {

class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() {
    recorder.output = &out;
    recorder.default_class = "div";
    recorder.default_host = "app";
  }

  // Empties the buffer, records one frame and returns just that frame's text. The recorder itself
  // is not reset, so successive calls in a test form one recording and the clock should grow from
  // call to call.
  std::string line(std::span<const ComposedNode> composed, double clock_s,
                   std::span<const StoreEvent> events = {}, std::span<const NodeId> removed = {},
                   std::span<const SceneTraceRecord> trace = {}) {
    out.str("");
    motion_frame_record(recorder, composed, removed, events, clock_s, trace);
    return out.str();
  }

  static ComposedNode node(NodeId id, float opacity = 1) {
    ComposedNode c;
    c.node = id;
    // The width 30.125 is there to show rounding to two decimals: it is written as 30.13.
    c.rect = {10, 20, 30.125f, 40};
    c.opacity = opacity;
    c.flags = 1;
    return c;
  }

  MotionRecorder recorder;
  std::ostringstream out;
};

TEST_F(RecorderTest, WritesValuesOnlyWhenTheirRoundedKeyChanges) {
  ComposedNode a = node(42, 0.5f);
  EXPECT_EQ(line({&a, 1}, 0.0), "{\"t\":0,\"n\":1,\"sc\":1,\"e\":[[1,10,20,30.13,40,0.5,0,1]]}\n");
  // 0.5 and 0.503 round to the same key, so the second line carries no values. 0.506 falls under
  // another key and is then written with three decimals, not as the rounded key.
  a.opacity = 0.503f;
  // The n field counts 60 Hz frames since the previous line: 50 ms times 60 is 3. The first line
  // has no predecessor and gets 1.
  EXPECT_EQ(line({&a, 1}, 0.05), "{\"t\":50,\"n\":3,\"sc\":1}\n");
  a.opacity = 0.506f;
  EXPECT_EQ(line({&a, 1}, 0.1),
            "{\"t\":100,\"n\":3,\"sc\":1,\"e\":[[1,10,20,30.13,40,0.506,0,1]]}\n");
}

TEST_F(RecorderTest, MaskInsetsAboveAQuarterPointAddAClip) {
  ComposedNode a = node(1);
  a.mask = {0.2f, 0.2f, 0.2f, 0.2f};
  EXPECT_NE(line({&a, 1}, 0.0).find("[1,10,20,30.13,40,1,0,1]"), std::string::npos);
  // The left inset of 0.3 moves the clip to 10.3 and narrows it to 30.125 - 0.3 = 29.825, written
  // as 29.83.
  a.mask = {0.3f, 0, 0, 0};
  EXPECT_NE(line({&a, 1}, 0.1).find("[1,10,20,30.13,40,1,0,1,10.3,20,29.83,40]"),
            std::string::npos);
}

TEST_F(RecorderTest, EventsNotesRemovalsAndLabels) {
  StoreEvent settled;
  settled.kind = StoreEventKind::settled;
  settled.node = 5;
  settled.prop = 10;
  StoreEvent replaced;
  replaced.kind = StoreEventKind::completion;
  replaced.token = 7;
  replaced.completed = 0;
  const StoreEvent events[] = {settled, replaced};
  recorder.notes.push_back("popup-menu:open");
  EXPECT_EQ(line({}, 0.0, events),
            "{\"t\":0,\"n\":1,\"sc\":1,\"ev\":[\"settled 5:10\",\"completed #7 "
            "(replaced)\",\"popup-menu:open\"]}\n");
  EXPECT_TRUE(recorder.notes.empty());

  // The result tells whether the label changed: repeating it, or clearing one that was not set,
  // gives false.
  EXPECT_TRUE(recorder_set_label(recorder, 9, "row \"a\""));
  EXPECT_FALSE(recorder_set_label(recorder, 9, "row \"a\""));
  EXPECT_FALSE(recorder_set_label(recorder, 8, std::nullopt));
  ComposedNode child = node(9);
  child.has_parent = 1;
  // Short ids are given out on first mention. Node 9 becomes 1 and its parent 3, which is not
  // composed itself, becomes 2, the value of pv.
  child.parent = 3;
  const std::string first = line({&child, 1}, 0.1);
  EXPECT_NE(
      first.find(
          "\"m\":[{\"id\":1,\"cls\":\"div\",\"nm\":\"row \\\"a\\\"\",\"host\":\"app\",\"pv\":2}]"),
      std::string::npos)
      << first;
  EXPECT_EQ(line({&child, 1}, 0.2).find("\"m\""), std::string::npos);

  // Removed and composed again: same id, written in full.
  const NodeId gone[] = {9};
  EXPECT_NE(line({}, 0.3, {}, gone).find("\"g\":[1]"), std::string::npos);
  EXPECT_NE(line({&child, 1}, 0.4).find("\"e\":[[1,"), std::string::npos);
}

// A failed write loses its line only: the next frame writes again, and
// what the failed line held counts as written.
TEST_F(RecorderTest, AFailedWriteIsDroppedAndTheNextLineGoesOut) {
  ComposedNode a = node(4);
  // The helper clears the text but not the stream's error state, so the second line can appear
  // only if the recorder clears the failure itself.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(line({&a, 1}, 0.0), "");
  EXPECT_EQ(line({&a, 1}, 1.0 / 60), "{\"t\":16.667,\"n\":1,\"sc\":1}\n");
}

TEST_F(RecorderTest, SceneStepFeedsTheRecorder) {
  MotionWorld world;
  MotionRecorder r;
  r.output = &out;
  motion_install_recorder(world, std::move(r));
  SceneNodeInput in;
  in.frame = {0, 0, 10, 10};
  in.spec.enter.opacity = 0;
  scene_insert(world, 1, in, true, 0);
  motion_store_advance_clock(world.store, 0.5);
  motion_store_step(world.store);
  scene_step(world);
  const std::string text = out.str();
  EXPECT_NE(text.find("\"ai\":[[1,"), std::string::npos) << text;
  EXPECT_NE(text.find(",20,300]"), std::string::npos) << text;  // presence bits, 300 ms
  // The step hands the scene's trace records to the recorder and leaves the list empty, so they
  // are not written twice.
  EXPECT_TRUE(world.scene.trace.empty());
}

// A node's class and host, given through the scene, compose the node again
// and reach its label record; taken away, the defaults are written.
TEST_F(RecorderTest, NamesGivenThroughTheSceneReachTheLabelRecord) {
  MotionWorld world;
  MotionRecorder r;
  r.output = &out;
  r.default_class = "oskel";
  r.default_host = "oskel";
  motion_install_recorder(world, std::move(r));
  SceneNodeInput in;
  in.frame = {0, 0, 10, 10};
  scene_insert(world, 1, in, false, 0);
  const auto step = [&](double clock) {
    out.str("");
    // The clock is an absolute time in seconds, so successive calls pass growing values.
    motion_store_advance_clock(world.store, clock);
    motion_store_step(world.store);
    scene_step(world);
    return out.str();
  };
  // Neither label nor names: nothing to declare.
  EXPECT_EQ(step(0.1).find("\"m\""), std::string::npos);

  scene_set_trace_names(world, 1, RecorderNames{"row", "list"});
  EXPECT_TRUE(world.scene.nodes[*scene_node_index(world, 1)].dirty);
  EXPECT_NE(step(0.3).find(R"("cls":"row","nm":"1","host":"list")"), std::string::npos);
  scene_set_trace_names(world, 1, RecorderNames{"row", "list"});
  EXPECT_EQ(step(0.4).find("\"m\""), std::string::npos);

  scene_set_trace_names(world, 1, std::nullopt);
  EXPECT_NE(step(0.5).find(R"("cls":"oskel","nm":"1","host":"oskel")"), std::string::npos);
}

}  // namespace
}  // namespace oskel
