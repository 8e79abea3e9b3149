// The motion trace: a header, then one line per frame carrying only what
// changed; lines wait for their presentation times when a source gives them.

#include "oskel-tooling/motion_trace.h"

#include <gtest/gtest.h>

#include <fstream>

#include "json/json.h"
#include "oskel-runtime/frame_traces.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/wake_reasons.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/constructors.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "trace_lines.h"

namespace oskel {
namespace {

using kiv::json::Json;

// The two things the tests change: a new inset moves the box, and show_box takes it away or brings
// it back. The view sees a change only after mark_dirty.
struct Panel {
  bool show_box = true;
  float inset = 10;
};

// The padding places the box, so an inset of 10 gives it the rectangle 10, 10, 40, 20 that the
// records below expect. Its text has no key on purpose: it gets an id only when everything is
// traced.
Element panel_view(Cx&, const Panel& panel, WindowAppearance) {
  Element root = Element().key("root").fill().background(Color{0, 0, 0, 1}).padding(panel.inset);
  if (panel.show_box)
    root = std::move(root).child(
        Element().key("box").size(40, 20).opacity(0.5f).child(text_element("x")));
  return root;
}

class MotionTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  kiv::testkit::TempFolder folder;
};

// A window at scale 1 and its trace, one 60 Hz frame per `frame()`.
template <class State>
struct TracedFrames {
  TracedFrames(std::unique_ptr<RuntimeFrames<State>> made, const std::string& trace_path)
      : frames(std::move(made)), path(trace_path) {
    frames->window_resized(1, 100, 60);
    writer.emplace(*open_motion_trace(path, "virtual", 100, 60, 60, 1));
  }
  // The tick comes first, so the line describes the frame just made. The time moves on afterwards:
  // the first line is at 0 ms, the second at 16.667.
  void frame() {
    frames->frame_tick(0, 1.0 / 60);
    write_motion_trace(*writer, *frames, FrameHints{}, ms, 1);
    ms += 1000.0 / 60;
  }
  // The trace must be finished before the file is read, or lines still held back could be absent.
  std::vector<std::string> finish() {
    finish_motion_trace(*writer);
    return read_lines(path);
  }
  std::unique_ptr<RuntimeFrames<State>> frames;
  std::string path;
  std::optional<MotionTraceWriter> writer;
  double ms = 0;
};

TEST_F(MotionTraceTest, HeadlessTraceDeclaresOnceAndThenWritesOnlyChanges) {
  WindowSpec spec;
  spec.default_size = {100, 60};
  spec.make_frames = [] { return make_runtime_frames<Panel>("Inter", Panel{}, &panel_view); };
  ToolingOptions options;
  // Nothing here creates the "deep" folder; the run has to make it for the trace.
  options.trace = (folder.path() / "deep" / "t.jsonl").string();
  options.frames = 4;
  run_headless(std::move(spec), options);

  const auto lines = read_lines(*options.trace);
  ASSERT_EQ(lines.size(), 5u);  // the header and four frames
  // Compared as text, because parsing would hide the order of the keys and the difference between
  // 100.0 and 100. The scale of 2.0 is what a run gets when the options set none.
  EXPECT_EQ(lines[0], R"({"type":"header","launch":"oskel","width":100.0,"height":60.0,"hz":60.0,)"
                      R"("scale":2.0,"platform":"oskel","units":"pt","clock":"virtual"})");
  const Json first = Json::parse(lines[1]);
  EXPECT_EQ(keys_of(first), (std::vector<std::string>{"t", "n", "quality", "m", "e", "cm", "c"}));
  EXPECT_EQ(first["t"], 0.0);
  EXPECT_EQ(
      keys_of(first["quality"]),
      (std::vector<std::string>{"cpu_ms", "scene_edges", "position_error_px", "retarget_lanes",
                                "velocity_error_pt_s", "animating", "why"}));
  // The keyed elements only; the text has neither key nor name.
  EXPECT_EQ(first["m"], Json::parse(R"([
      {"id":1,"cls":"oskel","nm":"root","host":"oskel","role":"group"},
      {"id":2,"cls":"oskel","nm":"root/box","host":"oskel","role":"group","pv":1}])"));
  // Id, x, y, width, height and opacity come first: 10, 10 is the root's padding and 0.5 the
  // opacity set in the view.
  EXPECT_EQ(first["e"][1], Json::parse("[2,10.0,10.0,40.0,20.0,0.5,0.0,0]"));
  // Channel samples are whole numbers without a decimal point.
  EXPECT_NE(
      lines[1].find(R"({"id":1,"name":"root.scale","kind":"position", "owner":1,"unit":"ratio"})"),
      std::string::npos);
  // The two traced elements bring two channels each, numbered in order of declaration. Channel 1
  // is the root's scale, which rests at 1.
  EXPECT_NE(lines[1].find(R"("c":[[1,1],[2,0],[3,1],[4,0]]})"), std::string::npos);

  // Nothing moves after the first frame, so these lines shrink to their fixed part. A virtual
  // clock has no presentation times to add either.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    EXPECT_EQ(keys_of(line), (std::vector<std::string>{"t", "n", "quality"})) << lines[i];
    EXPECT_FALSE(line.contains("present_ms"));
  }
  // The fourth frame is three intervals after the first: 3 × 1000 / 60 = 50 ms.
  EXPECT_EQ(Json::parse(lines[4])["t"], 50.0);
}

// Beside the trace the traced window's scene writes its own line per frame:
// every composed node in full at first, then only what changed.
TEST_F(MotionTraceTest, HeadlessTraceWritesTheSceneRecordBesideIt) {
  WindowSpec spec;
  spec.default_size = {100, 60};
  spec.make_frames = [] { return make_runtime_frames<Panel>("Inter", Panel{}, &panel_view); };
  ToolingOptions options;
  options.trace = (folder.path() / "deep" / "t.jsonl").string();
  options.frames = 4;
  run_headless(std::move(spec), options);

  // The record's name comes from the trace's, t.jsonl giving t.scene.jsonl. It has no header, so
  // four frames make four lines.
  const auto lines = read_lines((folder.path() / "deep" / "t.scene.jsonl").string());
  ASSERT_EQ(lines.size(), 4u);
  const Json first = Json::parse(lines[0]);
  EXPECT_EQ(keys_of(first), (std::vector<std::string>{"t", "n", "sc", "m", "e"})) << lines[0];
  EXPECT_EQ(first["n"], 1);
  // Here "sc" is one number that stands on every line, while in the motion trace the same key
  // holds a list of scroll offsets.
  EXPECT_EQ(first["sc"], 2);
  // The scene names its nodes by path and knows no class or host of them.
  bool box_named = false;
  for (const Json& m : first["m"]) {
    EXPECT_EQ(m["cls"], "oskel");
    EXPECT_EQ(m["host"], "oskel");
    box_named = box_named || m["nm"] == "root/box";
  }
  EXPECT_TRUE(box_named) << lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    EXPECT_EQ(keys_of(line), (std::vector<std::string>{"t", "n", "sc"})) << lines[i];
    EXPECT_EQ(line["n"], 1);
  }
}

TEST_F(MotionTraceTest, AnElementThatGoesAwayIsNamedOnceAndItsChannelsEnd) {
  auto frames = make_runtime_frames<Panel>("Inter", Panel{}, &panel_view);
  frames->window_resized(1, 100, 60);
  const std::string path = (folder.path() / "t.jsonl").string();
  auto writer = open_motion_trace(path, "virtual", 100, 60, 60, 1);
  ASSERT_TRUE(writer);
  // Set before the first frame so that the unkeyed text is declared with the others. It gets id 3,
  // after the root's 1 and the box's 2.
  writer->trace_all = true;
  auto frame = [&](double ms) {
    frames->frame_tick(0, 1.0 / 60);
    write_motion_trace(*writer, *frames, FrameHints{}, ms, 1);
  };
  frame(0);
  frames->state().show_box = false;
  frames->mark_dirty();
  // The box fades out before it goes: leaving elements stay until their exit
  // has played.
  for (int i = 1; i <= 30; ++i) frame(i * 16.6666);
  finish_motion_trace(*writer);

  const auto lines = read_lines(path);
  ASSERT_GE(lines.size(), 4u);
  const Json first = Json::parse(lines[1]);
  // With every element traced the text is declared under its box.
  ASSERT_EQ(first["m"].size(), 3u);
  // "pv" holds the id of the parent, so the text points at the box.
  EXPECT_EQ(first["m"][2]["pv"], 2);
  int gone = 0;
  // Starts after the header and the declaring line, and stops before the last line, which is
  // checked on its own below as a frame at rest.
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    EXPECT_FALSE(line.contains("m")) << "declared again: " << lines[i];
    if (!line.contains("g")) continue;
    ++gone;
    // The text goes with its box in the same line. Channels 1 and 2 belong to the root, so the
    // four that end are 3 to 6.
    EXPECT_EQ(line["g"], Json::parse("[2,3]"));
    EXPECT_NE(lines[i].find(R"("cg":[3,4,5,6])"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(keys_of(Json::parse(lines.back())), (std::vector<std::string>{"t", "n", "quality"}));
  // The channel table itself names the ended channel's owner and unit.
  const TraceChannel* blur = trace_find(writer->channels, "root/box.blur");
  // An ended channel stays in the table with its label, so it can still be looked up after its
  // element has gone.
  ASSERT_TRUE(blur && blur->label);
  EXPECT_EQ(blur->label->group, 2);
  EXPECT_STREQ(blur->label->text, "pt");
  // Asking for a known path returns the id it has; a new one gets the next number. Ids 2 and 3 are
  // not handed out again although their elements are gone, hence 4.
  EXPECT_EQ(intern_trace_path(*writer, "root"), 1u);
  EXPECT_EQ(intern_trace_path(*writer, "new"), 4u);
}

struct Shelf {};

// Ten rows of 40 points in a 40-point scrolling viewport.
Element shelf_view(Cx&, const Shelf&, WindowAppearance) {
  // Ten rows make 400 points of content in a 40-point viewport, which leaves plenty of room for
  // the 30-point scroll.
  Element viewport = Element().key("list").width(100).height(40).scroll(ScrollAxes::vertical);
  viewport = std::move(viewport).column();
  for (int i = 0; i < 10; ++i)
    viewport = std::move(viewport).child(Element().key("row" + std::to_string(i)).size(100, 40));
  return Element().key("root").fill().child(std::move(viewport));
}

// A scroll offset is written when it changes; back at the top it is written
// once as zeros and then forgotten.
TEST_F(MotionTraceTest, ScrollRecordsFollowTheOffsetBackToTheTop) {
  TracedFrames<Shelf> traced(make_runtime_frames<Shelf>("Inter", Shelf{}, &shelf_view),
                             (folder.path() / "t.jsonl").string());
  traced.frame();
  // The point 50, 20 lies inside the list, and a delta of -30 becomes an offset of 30. The second
  // frame after it shows that an unchanged offset is not written again.
  scroll_by_delta(traced.frames->core(), 50, 20, -30);  // down
  traced.frame();
  traced.frame();
  scroll_by_delta(traced.frames->core(), 50, 20, 30);
  traced.frame();
  traced.frame();
  const auto lines = traced.finish();
  ASSERT_EQ(lines.size(), 6u);
  std::vector<Json> records;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    // A line without a scroll record leaves a null in its place, so the index in records stays
    // that of the frame.
    records.push_back(line.contains("sc") ? line["sc"] : Json());
  }
  const std::uint32_t list = intern_trace_path(*traced.writer, "root/list");
  EXPECT_EQ(records[0], Json());
  EXPECT_EQ(records[1], Json::parse("[[" + std::to_string(list) + ",0.0,30.0]]"));
  EXPECT_EQ(records[2], Json());
  EXPECT_EQ(records[3], Json::parse("[[" + std::to_string(list) + ",0.0,0.0]]"));
  EXPECT_EQ(records[4], Json());
  EXPECT_NE(lines[4].find(",0.0,0.0]]"), std::string::npos) << lines[4];
  EXPECT_FALSE(traced.writer->last_scroll.contains(list));
}

// An element that comes back keeps its id and is not declared again, but
// its state is written in full: what was known of it went with it.
TEST_F(MotionTraceTest, AnElementThatComesBackKeepsItsId) {
  TracedFrames<Panel> traced(make_runtime_frames<Panel>("Inter", Panel{}, &panel_view),
                             (folder.path() / "t.jsonl").string());
  traced.frame();
  traced.frames->state().show_box = false;
  traced.frames->mark_dirty();
  // Forty frames are two thirds of a second, enough for the exit to play out. The assertion after
  // them makes sure the box was really forgotten; otherwise its return would prove nothing.
  for (int i = 0; i < 40; ++i) traced.frame();
  ASSERT_FALSE(traced.writer->last_state.contains(2));
  traced.frames->state().show_box = true;
  traced.frames->mark_dirty();
  for (int i = 0; i < 40; ++i) traced.frame();
  const auto lines = traced.finish();

  int declared = 0;
  bool gone = false, back = false;
  // The first frame's line is left out because it rightly declares the box. From here on no
  // declaration may appear, not even when the box returns.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    if (line.contains("m")) ++declared;
    if (line.contains("g")) gone = gone || line["g"] == Json::parse("[2]");
    // A record of the box counts as its return only once its removal was seen, since the fade
    // before it writes records for id 2 as well.
    if (!gone || back || !line.contains("e")) continue;
    for (const Json& record : line["e"]) back = back || record[0] == 2;
  }
  EXPECT_EQ(declared, 0);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(back);
  EXPECT_EQ(intern_trace_path(*traced.writer, "root/box"), 2u);
}

TEST_F(MotionTraceTest, AMoveRetargetedInFlightCountsItsLanesOnce) {
  auto frames = make_runtime_frames<Panel>("Inter", Panel{}, &panel_view);
  frames->window_resized(1, 100, 60);
  const std::string path = (folder.path() / "t.jsonl").string();
  auto writer = open_motion_trace(path, "virtual", 100, 60, 60, 1);
  ASSERT_TRUE(writer);
  double ms = 0;
  auto frame = [&] {
    frames->frame_tick(0, 1.0 / 60);
    write_motion_trace(*writer, *frames, FrameHints{}, ms, 1);
    ms += 1000.0 / 60;
  };
  auto move_to = [&](float inset) {
    frames->state().inset = inset;
    frames->mark_dirty();
  };
  frame();
  // This first move starts from rest and counts no lanes. After four frames the box is still on
  // its way, so the next move is the one that counts.
  move_to(30);
  for (int i = 0; i < 4; ++i) frame();
  // Turned back halfway: the spring carries its speed into the new target.
  move_to(10);
  for (int i = 0; i < 60; ++i) frame();
  finish_motion_trace(*writer);

  const auto lines = read_lines(path);
  std::uint64_t lanes = 0;
  int lines_with_retargets = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Json quality = Json::parse(lines[i])["quality"];
    const auto count = quality["retarget_lanes"].get<std::uint64_t>();
    // The count and the velocity error go together: a line without retargeted lanes must report an
    // error of exactly zero.
    if (count == 0) {
      EXPECT_EQ(quality["velocity_error_pt_s"], 0.0) << lines[i];
      continue;
    }
    ++lines_with_retargets;
    lanes += count;
    EXPECT_GT(quality["velocity_error_pt_s"].get<double>(), 0.0) << lines[i];
  }
  // Read and reset by each line: only the frame of the turn reports it.
  EXPECT_EQ(lines_with_retargets, 1);
  EXPECT_GE(lanes, 1u);
  EXPECT_EQ(Json::parse(lines[1])["quality"]["retarget_lanes"], 0);
}

struct Pad {};

Element pad_view(Cx&, const Pad&, WindowAppearance) {
  // The handler leaves both an event line and a value, so a test can tell the trace of the input
  // from that of the handler. The pad measures 60 by 40, and the tests press it at 10, 10.
  return Element().key("root").fill().child(
      Element().key("pad").size(60, 40).on_press<Pad>([](Pad&, HandlerContext& cx, Point) {
        trace_line(*cx.requests, "pad pressed");
        trace_value(*cx.requests, "pad.level", "level", 0.5f);
      }));
}

TEST_F(MotionTraceTest, LinesDrawnWhileAPressIsHeldSayK) {
  auto frames = make_runtime_frames<Pad>("Inter", Pad{}, &pad_view);
  frames->window_resized(1, 100, 60);
  const std::string path = (folder.path() / "t.jsonl").string();
  auto writer = open_motion_trace(path, "virtual", 100, 60, 60, 1);
  ASSERT_TRUE(writer);
  double ms = 0;
  auto frame = [&] {
    frames->frame_tick(0, 1.0 / 60);
    write_motion_trace(*writer, *frames, FrameHints{}, ms, 1);
    ms += 1000.0 / 60;
  };
  frame();
  // Press and release both fall between frames. Two frames are drawn with the button down, so the
  // middle two of the four lines carry the mark.
  pointer_press(frames->core(), 10, 10);
  frame();
  frame();
  pointer_release(frames->core(), 10, 10);
  frame();
  finish_motion_trace(*writer);

  const auto lines = read_lines(path);
  ASSERT_EQ(lines.size(), 5u);
  std::vector<bool> held;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    held.push_back(line.contains("k"));
    if (!line.contains("k")) continue;
    EXPECT_EQ(line["k"], 1);
    const auto keys = keys_of(line);
    // Only the first four keys are compared, as the press may add events and channels behind them.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
              (std::vector<std::string>{"t", "n", "k", "quality"}));
  }
  EXPECT_EQ(held, (std::vector<bool>{false, true, true, false}));
}

TEST_F(MotionTraceTest, TheFramesEventsAndHandlerValuesJoinItsLine) {
  TracedFrames<Pad> t(make_runtime_frames<Pad>("Inter", Pad{}, &pad_view),
                      (folder.path() / "t.jsonl").string());
  t.frame();
  // The release comes before the next frame is drawn, so the line has the press's events but no
  // "k": nothing is held when it is written.
  pointer_press(t.frames->core(), 10, 10);
  pointer_release(t.frames->core(), 10, 10);
  t.frame();
  t.frame();
  const auto lines = t.finish();
  ASSERT_EQ(lines.size(), 4u);
  // The input's own line, then the handler's; its value opens a channel
  // after the elements' four.
  const Json pressed = Json::parse(lines[2]);
  EXPECT_EQ(keys_of(pressed), (std::vector<std::string>{"t", "n", "quality", "ev", "cm", "c"}));
  EXPECT_EQ(pressed["ev"], Json::parse(R"(["press root/pad","pad pressed"])"));
  EXPECT_NE(lines[2].find(R"("cm":[{"id":5,"name":"pad.level","kind":"level"}],"c":[[5,0.5]]})"),
            std::string::npos)
      << lines[2];
  // Taken by the line that wrote them; an unchanged value is not repeated.
  EXPECT_EQ(keys_of(Json::parse(lines[3])), (std::vector<std::string>{"t", "n", "quality"}));
}

// Starting afresh lets go of what an earlier trace recorded and counted:
// its events and retargets reach no line of the new one.
TEST_F(MotionTraceTest, AFreshTraceStartsItsCountersAndEventsAgain) {
  TracedFrames<Pad> t(make_runtime_frames<Pad>("Inter", Pad{}, &pad_view),
                      (folder.path() / "t.jsonl").string());
  InputTrace& trace = t.frames->core().hub.trace;
  t.frame();
  // One recorded line takes the first two counters from 1 and 0 to 2 and 1. After the fresh start
  // the press and the handler's line bring them to 3 and 2.
  trace_input_line(trace, "left over");
  EXPECT_EQ(trace.counters, (TraceCounters{2, 1, 0}));
  // Planted counts that belong to no real move. If they outlived the fresh start, the next line
  // would report 5 lanes instead of 0.
  t.frames->core().motion.store.retarget_stats = RetargetStats{5, 2.0f};
  start_fresh_trace(trace);
  EXPECT_EQ(trace.counters, (TraceCounters{1, 0, 0}));
  t.frame();
  pointer_press(t.frames->core(), 10, 10);
  pointer_release(t.frames->core(), 10, 10);
  t.frame();
  EXPECT_EQ(trace.counters, (TraceCounters{3, 2, 2}));
  const auto lines = t.finish();
  ASSERT_EQ(lines.size(), 4u);
  const Json fresh = Json::parse(lines[2]);
  EXPECT_FALSE(fresh.contains("ev")) << lines[2];
  EXPECT_EQ(fresh["quality"]["retarget_lanes"], 0);
  EXPECT_EQ(Json::parse(lines[3])["ev"], Json::parse(R"(["press root/pad","pad pressed"])"));
}

TEST_F(MotionTraceTest, TheTracksAFrameSampledAreListedByElement) {
  TracedFrames<Panel> t(make_runtime_frames<Panel>("Inter", Panel{}, &panel_view),
                        (folder.path() / "t.jsonl").string());
  t.frame();
  // The new inset sets the box's frame moving, so the next two frames sample its track. The first
  // frame had nothing in motion and lists none.
  t.frames->state().inset = 30;
  t.frames->mark_dirty();
  t.frame();
  t.frame();
  const auto lines = t.finish();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(Json::parse(lines[1]).contains("tk"));
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    // The box's frame track, named by the box's id.
    EXPECT_EQ(line["tk"], Json::parse(R"([[2,"frame",0]])")) << lines[i];
  }
  // The frame that first saw the new inset also carries a "retarget" key, placed before the
  // quality.
  EXPECT_EQ(keys_of(Json::parse(lines[2])),
            (std::vector<std::string>{"t", "n", "retarget", "quality", "tk", "e"}));
}

// The store counts retargets while the trace takes them, and stops once
// the trace has ended.
TEST_F(MotionTraceTest, RetargetsAreCountedOnlyWhileTheTraceRuns) {
  TracedFrames<Panel> t(make_runtime_frames<Panel>("Inter", Panel{}, &panel_view),
                        (folder.path() / "t.jsonl").string());
  const MotionStore& store = t.frames->core().motion.store;
  // The box's frame spring is sent elsewhere while it is still on its way.
  const auto turn_around = [&](float inset) {
    t.frames->state().inset = inset;
    t.frames->mark_dirty();
    t.frames->frame_tick(0, 1.0 / 60);
  };
  t.frame();
  t.frames->state().inset = 30;
  t.frames->mark_dirty();
  t.frame();
  turn_around(10);
  ASSERT_TRUE(store.retarget_stats);
  EXPECT_GT(store.retarget_stats->count, 0u);
  write_motion_trace(*t.writer, *t.frames, FrameHints{}, t.ms, 1);
  t.finish();
  // Finishing the writer is followed by this separate call, which empties the store's optional.
  // The turn after it is again made in flight and must not bring the counting back.
  end_retarget_counting(t.frames->core());
  EXPECT_FALSE(store.retarget_stats);
  turn_around(30);
  EXPECT_FALSE(store.retarget_stats);
}

// Painted through a cached layer: a frame that redraws the layer is drawn
// in full, one that keeps its picture is not.
Element cached_view(Cx&, const Panel& panel, WindowAppearance) {
  // The root is the cached layer, so its own record tells whether the layer was drawn again or its
  // picture kept.
  Element root = Element().key("root").fill().cache_root().padding(panel.inset);
  if (panel.show_box)
    root = std::move(root).child(Element().key("box").size(40, 20).background(Color{1, 1, 1, 1}));
  return root;
}

TEST_F(MotionTraceTest, AnElementGoneInAFullFrameIsAlsoNamedInAi) {
  TracedFrames<Panel> t(make_runtime_frames<Panel>("Inter", Panel{}, &cached_view),
                        (folder.path() / "t.jsonl").string());
  t.frame();
  t.frame();
  t.frames->state().show_box = false;
  t.frames->mark_dirty();
  for (int i = 0; i < 30; ++i) t.frame();
  const auto lines = t.finish();
  // This value in a record's last place marks a frame drawn in full; a kept picture has 0 there.
  constexpr int kFull = 0x33 * 256;
  const Json first = Json::parse(lines[1]);
  EXPECT_EQ(first["e"][0][7], kFull);
  EXPECT_EQ(Json::parse(lines[2])["e"][0][7], 0);  // the kept picture
  int gone = 0;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    // "ai" may appear only together with "g". Frames in which the box is still fading must not
    // name it.
    if (!line.contains("g")) {
      EXPECT_FALSE(line.contains("ai")) << lines[i];
      continue;
    }
    ++gone;
    EXPECT_EQ(keys_of(line), (std::vector<std::string>{"t", "n", "quality", "e", "g", "ai", "cg"}));
    EXPECT_EQ(line["g"], Json::parse("[2]"));
    // The box's last rectangle, with the two constants as integers.
    EXPECT_NE(lines[i].find(R"("ai":[[2,10.0,10.0,40.0,20.0,20,0]])"), std::string::npos)
        << lines[i];
    // The root's rectangle and opacity are as before; its record is written because the last place
    // has changed from 0.
    EXPECT_EQ(line["e"],
              Json::parse("[[1,0.0,0.0,100.0,60.0,1.0,0.0," + std::to_string(kFull) + "]]"));
  }
  EXPECT_EQ(gone, 1);
}

TEST_F(MotionTraceTest, AnUnwritableTracePathEndsTheRun) {
  WindowSpec spec;
  spec.make_frames = [] { return make_runtime_frames<Panel>("Inter", Panel{}, &panel_view); };
  ToolingOptions options;
  // A plain file stands where the trace's folder should be, so the path fails whatever permissions
  // the test runs with.
  const std::filesystem::path blocker = folder.path() / "file";
  std::ofstream(blocker) << "x";
  options.trace = (blocker / "t.jsonl").string();
  EXPECT_EXIT(run_headless(std::move(spec), options), ::testing::ExitedWithCode(2),
              "file/t.jsonl: Not a directory");
}

TEST(WakeReasonNames, NamesTheSetBitsLowestFirst) {
  // Bits 0, 2 and 9 give the three names in that order. The bits added by 0xfc00, 10 to 15, have
  // no name and are left out.
  EXPECT_EQ(wake_reason_names(WakeReasons{0b1000000101 | 0xfc00}),
            (std::vector<std::string>{"tracks", "scroll", "virtual-fill"}));
}

TEST(PresentTimes, LinesGetTheirTimesInFrameOrder) {
  std::vector<PresentedFrame> news;
  PresentTrace trace;
  // An origin away from the clock's zero shows that times are written relative to it, and a frame
  // may even come before it, as -2.5 does below.
  trace.origin = std::chrono::steady_clock::time_point{} + std::chrono::seconds(5);
  trace.source = std::make_unique<ScriptedSource>(&news);
  auto at = [&](double ms) {
    return trace.origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double, std::milli>(ms));
  };
  // Frame 1 waits for its time; frame 2's comes first and still waits behind it.
  EXPECT_TRUE(record_present_time(trace, "{\"t\":1", 1, true).empty());
  // The lines are passed without their closing brace, so that the time can be added before it is
  // closed.
  news.push_back({2, at(33.3334)});
  EXPECT_TRUE(record_present_time(trace, "{\"t\":2", 2, true).empty());
  news.push_back({1, at(16.6667)});
  news.push_back({99, at(1)});  // no line waits for it
  EXPECT_EQ(record_present_time(trace, "{\"t\":3", 3, false),
            (std::vector<std::string>{R"({"t":1,"present_ms":16.667})",
                                      R"({"t":2,"present_ms":33.333,"present_dt_ms":16.666})"}));
  // Presented without a time; the next timed line has no interval.
  news.push_back({3, std::nullopt});
  // This line is continuous, yet it gets no interval because the frame before it has no time to
  // measure from.
  news.push_back({4, at(-2.5)});
  EXPECT_EQ(
      record_present_time(trace, "{\"t\":4", 4, true),
      (std::vector<std::string>{R"({"t":3,"present_ms":null})", R"({"t":4,"present_ms":-2.5})"}));
  // A line that is not continuous never gets an interval.
  news.push_back({5, at(10)});
  EXPECT_EQ(record_present_time(trace, "{\"t\":5", 5, false),
            (std::vector<std::string>{R"({"t":5,"present_ms":10})"}));
}

TEST(PresentTimes, AnUnansweredLineLeavesAfter32MoreFramesOrAtTheEnd) {
  PresentTrace trace;
  EXPECT_TRUE(record_present_time(trace, "{\"t\":0", 0, true).empty());
  for (int i = 1; i <= 31; ++i) {
    auto ready = record_present_time(trace, "{\"t\":" + std::to_string(i), std::nullopt, true);
    EXPECT_TRUE(ready.empty()) << i;
  }
  const auto ready = record_present_time(trace, "{\"t\":32", std::nullopt, true);
  ASSERT_EQ(ready.size(), 33u);
  EXPECT_EQ(ready.front(), "{\"t\":0}");
  EXPECT_TRUE(record_present_time(trace, "{\"t\":33", 33, true).empty());
  // With no time allowed for waiting, the drain still hands out the line that got no answer.
  EXPECT_EQ(drain_present_times(trace, std::chrono::nanoseconds(0)),
            (std::vector<std::string>{"{\"t\":33}"}));
}

TEST(PresentTimes, SummaryCountsPresentedAndSkippedFrames) {
  // The header and the text that is not JSON do not count as frames. Of the two left, only the one
  // with a null time is skipped; a line without the key is neither presented nor skipped.
  EXPECT_EQ(present_summary_line({R"({"type":"header","hz":60.0})", R"({"t":0.0})",
                                  R"({"t":16.667,"present_ms":null})", "not json"}),
            "present: 2 frames, 0 presented, 1 skipped at 60 Hz; interval none; 0 bunched "
            "(<2 ms), 0 missed (>25.00 ms); lag none");
  // Without a header the rate is taken as 60 Hz, and 25 ms is one and a half of its intervals. Of
  // the intervals 1 and 30, the first is bunched and the second missed. Only the first line has a
  // target, so the lag is 5 - 4 = 1 throughout.
  EXPECT_EQ(present_summary_line({R"({"t":0,"present_ms":5,"target_ms":4})",
                                  R"({"t":1,"present_ms":6,"present_dt_ms":1})",
                                  R"({"t":2,"present_ms":36,"present_dt_ms":30})"}),
            "present: 3 frames, 3 presented, 0 skipped at 60 Hz; interval p50 1.00 p95 30.00 "
            "max 30.00 ms; 1 bunched (<2 ms), 1 missed (>25.00 ms); lag p50 1.00 p95 1.00 max "
            "1.00 ms");
}

}  // namespace
}  // namespace oskel
