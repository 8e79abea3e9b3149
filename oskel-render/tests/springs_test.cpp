/*
 * Compares springs evaluated in a shader with the CPU's sampling of the same curves, and then
 * checks what records tied to such springs look like on screen. The first tests send tracks and
 * times through a probe pipeline that returns the raw bits of value and velocity. Later ones draw
 * records whose index list names a node with x, y and opacity lanes, first with hand-made data and
 * then with lanes prepared from a MotionStore. The store's clock and the renderer's spring clock
 * are separate and must be set to the same time before a draw is compared. The last tests cover
 * lanes that are refused and data that stops the program.
 */
#include <bit>
#include <cmath>
#include <cstring>

#include "fullscreen_vert_spv.h"
#include "oskel-motion/spring.h"
#include "oskel-motion/store.h"
#include "oskel-render/gpu_springs.h"
#include "render_fixture.h"
#include "spring_probe_frag_spv.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

struct Sample {
  SpringTrack track;
  double now = 0;
};

// Runs the GPU springs over each (track, time) pair and returns the bits of
// the value and velocity they compute.
std::vector<std::pair<std::uint32_t, std::uint32_t>> gpu_samples(
    const std::vector<Sample>& samples) {
  auto gpu_handles = test::open_gpu({});
  auto& device = *gpu_handles.device;
  std::vector<SpringTrack> tracks;
  std::vector<std::array<float, 2>> clocks;
  for (const Sample& s : samples) {
    tracks.push_back(s.track);
    // The time is split because a float cannot hold it whole: near 259,200 seconds, three days,
    // neighbouring floats are 1/64 s apart. The whole seconds and the fraction each fit closely,
    // and the shader can subtract the start part by part.
    const double whole = std::floor(s.now);
    clocks.push_back({static_cast<float>(whole), static_cast<float>(s.now - whole)});
  }
  const auto make = [&](const char* label, std::span<const std::byte> data) {
    auto b = device.create_buffer(
        {label, data.size(), gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst});
    device.queue().write_buffer(b, 0, data);
    return b;
  };
  auto track_buffer = make("tracks", std::as_bytes(std::span(tracks)));
  auto clock_buffer = make("clocks", std::as_bytes(std::span(clocks)));
  auto layout = device.create_bind_group_layout(
      "probe",
      {{0, gpu::ShaderStage::Fragment, gpu::BindingType::StorageBufferReadOnly, false, 0},
       {1, gpu::ShaderStage::Fragment, gpu::BindingType::StorageBufferReadOnly, false, 0}});
  auto group = device.create_bind_group(
      "probe", layout,
      {{0, track_buffer, 0, 0, nullptr, nullptr}, {1, clock_buffer, 0, 0, nullptr, nullptr}});
  gpu::RenderPipelineDescriptor d;
  d.layout = device.create_pipeline_layout("probe", {layout});
  d.vertex_module = device.create_shader_module("probe", k_fullscreen_vert);
  d.fragment_module = device.create_shader_module("probe", k_spring_probe_frag);
  d.format = gpu::TextureFormat::Rgba8Unorm;
  auto pipeline = device.create_render_pipeline(d);
  const auto width = static_cast<std::uint32_t>(samples.size());
  // One column per sample and two rows: the value above, the velocity below. The four 8-bit
  // channels of a pixel together carry the 32 bits of one float, so nothing is rounded on the way
  // back.
  auto target = device.create_texture(
      {"probe", width, 2, 1, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::RenderAttachment});
  auto encoder = device.create_command_encoder();
  gpu::RenderPass& pass =
      encoder->begin_render_pass({"probe", target->create_view(), gpu::LoadOp::Clear, {}, {}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  // Three vertices make one triangle that covers the whole target, so the fragment shader runs
  // once for each sample and row.
  pass.draw(3);
  pass.end();
  device.queue().submit(encoder->finish());
  const auto bytes = gpu::read_texture(device, target);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out(width);
  for (std::uint32_t i = 0; i < width; ++i) {
    // The bytes are copied and not converted. The second row starts after width pixels, hence the
    // offset (width + i) * 4.
    std::memcpy(&out[i].first, bytes.data() + i * 4, 4);
    std::memcpy(&out[i].second, bytes.data() + (width + i) * 4, 4);
  }
  EXPECT_EQ(gpu_handles.instance->validation_messages(), 0u);
  return out;
}

float bits_float(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// Underdamped and critically damped tracks take the GPU's own exp, sin and
// cos and agree to within a few ulps of the amplitude; overdamped tracks take
// the motion system's exponential and agree bit for bit.
TEST(GpuSprings, SampleTheStoresCurvesAsTheCpuDoes) {
  std::vector<Sample> samples;
  // A positive bounce gives an underdamped spring, 0 a critically damped one and a negative one an
  // overdamped one. The value -0.02 sits close to the critical case, where the overdamped formula
  // has nearly equal exponents.
  const struct {
    float duration, bounce, x0, v0;
  } springs[] = {{0.5f, 0.3f, 120, 0},    {0.35f, 0, -40, 300},   {0.8f, -0.5f, 1, -2},
                 {1.2f, -0.02f, 300, 10}, {0.25f, 0.8f, 0.5f, 0}, {2, -0.9f, 1000, 0}};
  const double start = 86400.0 * 3 + 0.37;  // days of uptime
  for (const auto& s : springs) {
    const MotionCurve curve = spring_start(s.duration, s.bounce, start, s.x0, s.v0, 0.001f, 0.001f);
    const SpringTrack track = spring_track_from_curve(curve, 10.0f);
    // The times run from shortly before the start to twice the duration, so they also cover the
    // clamping at the start and the settled stretch after the end.
    for (double t = -0.05; t < s.duration * 2; t += 0.0137) samples.push_back({track, start + t});
  }
  const auto gpu = gpu_samples(samples);
  int kinds_seen[4] = {};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const SpringTrack& track = samples[i].track;
    const CurveSample cpu = spring_track_sample(track, samples[i].now);
    const float value = track.goal + cpu.offset;
    ++kinds_seen[track.kind];
    // Kind 3 is overdamped and kind 0 settled. Both sides compute these with the same arithmetic,
    // so even a difference in the last bit is an error.
    if (track.kind == 3 || track.kind == 0) {
      ASSERT_EQ(gpu[i].first, std::bit_cast<std::uint32_t>(value))
          << "sample " << i << " cpu " << value << " gpu " << bits_float(gpu[i].first);
      ASSERT_EQ(gpu[i].second, std::bit_cast<std::uint32_t>(cpu.velocity)) << "sample " << i;
    } else {
      // The tolerance grows with the coefficients of the curve and not with the current value,
      // which passes through zero. For example, an amplitude of 120 around a goal of 10 allows an
      // error of 0.0013.
      const float scale = std::hypot(track.abcd[0], track.abcd[1]);
      const float vscale = std::hypot(track.abcd[2], track.abcd[3]);
      ASSERT_NEAR(bits_float(gpu[i].first), value, 1e-5f * (scale + track.goal))
          << "sample " << i << " kind " << track.kind;
      ASSERT_NEAR(bits_float(gpu[i].second), cpu.velocity, 1e-5f * vscale) << "sample " << i;
    }
  }
  // Without these counts a change in how curves are classified could leave one of the formulas
  // untested while the loop above still passed.
  EXPECT_GT(kinds_seen[1], 0);
  EXPECT_GT(kinds_seen[2], 0);
  EXPECT_GT(kinds_seen[3], 0);
}

TEST(GpuSprings, SamplingRules) {
  const MotionCurve moving = spring_start(0.5f, 0.3f, 100.25, 40, 0, 0.001f, 0.001f);
  SpringTrack underdamped = spring_track_from_curve(moving, 7);
  SpringTrack settled = underdamped;  // coefficients left behind are ignored
  settled.kind = 0;
  // Overdamped coefficients that read the exponential at one point: the value
  // is a X(c t) + b X(d t) over a goal of 0 at t = 1.
  const auto exp_probe = [](float a, float c, float b, float d) {
    SpringTrack t;
    t.kind = 3;
    // The arguments come as (a, c, b, d), each factor followed by its rate, but are stored as a,
    // b, c, d.
    t.abcd = {a, b, c, d};
    // The start is stored as whole seconds and fraction like the clocks. Sampling at 501 therefore
    // gives t = 1, well inside the duration of 10, so the rates c and d are themselves the
    // exponents.
    t.start = {500, 0};
    t.duration = 10;
    return t;
  };
  // The underdamped spring starts 40 away from its goal of 7, hence 47 before its start and
  // exactly 7 past its duration. The true exp(-88) is about 6e-39 and not 0, so that row fixes the
  // point from which the shared exponential returns zero.
  const struct {
    const char* rule;
    SpringTrack track;
    double now;
    float value;
  } rows[] = {
      {"settled at any time", settled, 100.3, 7},
      {"past the duration", underdamped, 100.25 + underdamped.duration + 0.01, 7},
      {"before the start it is at its start", underdamped, 99.0, 47},
      {"X(-88) is 0", exp_probe(1, -88, 0, 0), 501.0, 0},
      {"X(0) is 1", exp_probe(0, 0, 1, 0), 501.0, 1},
  };
  std::vector<Sample> samples;
  for (const auto& row : rows) samples.push_back({row.track, row.now});
  const auto gpu = gpu_samples(samples);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].rule);
    // Values are compared exactly, as the rows state limits that must be met and not approximated.
    // The velocity gets a small tolerance.
    EXPECT_EQ(bits_float(gpu[i].first), rows[i].value);
    const CurveSample cpu = spring_track_sample(rows[i].track, rows[i].now);
    EXPECT_EQ(rows[i].track.goal + cpu.offset, rows[i].value);
    EXPECT_NEAR(bits_float(gpu[i].second), cpu.velocity, 1e-4f);
  }
}

TEST(GpuSprings, RecordsFollowTheirNodesUnderTheirClip) {
  SpringData data;
  SpringNode node;
  node.x.goal = 10;  // settled
  node.opacity.goal = 0.5f;
  data.nodes = {node};
  data.ids = {0};
  test::Frame frame(gpu::TextureFormat::Rgba8Unorm, false, data);
  Instance r = test::rect_record(0, 0, 10, 10, {1, 0, 0, 1});
  r.clip = {0, 0, 15, 10};
  frame.renderer->set_spring_clock(100.25);
  const auto image = frame.draw(std::span(&r, 1), 30, 10);
  // The record is declared at 0-10 but painted at 10-20, and the clip ends at 15. So pixel 5 is
  // empty, 12 shows the node's opacity of 0.5, and 17 is cut off.
  EXPECT_EQ(image.at(5, 5).a, 0);
  EXPECT_NEAR(image.at(12, 5).a, 128, 1);
  EXPECT_EQ(image.at(17, 5).a, 0);  // moved under the unchanged clip
}

// Inside a layer the records are drawn moved; the composite that puts the
// layer on screen is not moved a second time.
TEST(GpuSprings, ALayersContentsMoveOnceAndItsCompositeStays) {
  SpringData data;
  SpringNode node;
  node.x.goal = 4;
  data.nodes = {node};
  // The list needs one index per record, counting the scope's opening and closing records. All
  // four name the same moving node, so the composite would be shifted as well if it were treated
  // like its contents.
  data.ids = {0, 0, 0, 0};
  test::Frame frame(gpu::TextureFormat::Rgba8Unorm, false, data);
  const Instance list[] = {Instance::layer_composite({0, 0, 60, 20}, 0.5f),
                           test::rect_record(10, 5, 10, 10, {1, 1, 1, 1}),
                           test::rect_record(30, 5, 10, 10, {1, 1, 1, 1}), Instance::scope_end()};
  frame.renderer->set_spring_clock(1);
  const auto image = frame.draw(list, 60, 20);
  // The rectangles cover 14-24 and 34-44 (twice moved they would cover 18-28
  // and 38-48).
  for (const std::uint32_t x : {12u, 32u}) EXPECT_EQ(image.at(x, 10).a, 0) << x;
  for (const std::uint32_t x : {16u, 35u}) EXPECT_NEAR(image.at(x, 10).a, 128, 1) << x;
}

// Where a row of pixels has its coverage (the centre of its alpha) and how
// opaque its middle is.
struct RowReading {
  double centre = 0;
  int peak = 0;
};

RowReading read_row(const test::Image& image, std::uint32_t y) {
  double sum = 0, moment = 0;
  int peak = 0;
  for (std::uint32_t x = 0; x < image.width; ++x) {
    const int a = image.at(x, y).a;
    sum += a;
    moment += a * (x + 0.5);
    peak = std::max(peak, a);
  }
  // An empty row has no centre; -1 lies outside any image and so fails a comparison instead of
  // dividing by zero. Pixels 10 to 19 at equal alpha give a centre of 15.
  return {sum > 0 ? moment / sum : -1, peak};
}

class GpuSpringsFromTheStore : public ::testing::Test {
 protected:
  // Adds a one-value track to node 1 and starts it as a spring at the store's current time. The
  // clock therefore has to be advanced before this is called. The returned slot is what the lanes
  // refer to.
  std::uint32_t track(PropId prop, float from, float to, float duration, float bounce) {
    const float v[] = {from};
    const std::uint32_t slot = motion_store_add_track(store, 1, prop, 0, v);
    StartSpec spec;
    spec.transition = transition_spring(duration, bounce);
    const float target[] = {to};
    motion_start_track(store, slot, target, spec);
    return slot;
  }
  MotionStore store;
};

// A record tied to a moving node is painted where the store's own sampling
// puts it and as opaque as its opacity lane says; a record tied to the still
// node stays put.
TEST_F(GpuSpringsFromTheStore, ARecordIsPaintedWhereTheCpuSamplesItsLanes) {
  const double start = 3 * 86400.0 + 0.6;
  motion_store_advance_clock(store, start);
  const std::uint32_t x = track(1, 0, 30, 0.6f, 0.4f);     // underdamped, overshoots
  const std::uint32_t y = track(2, 8, 0, 0.5f, 0);         // critically damped
  const std::uint32_t o = track(3, 0.2f, 1, 0.7f, -0.4f);  // overdamped
  const auto kind = [&](std::uint32_t slot) { return store.running[store.first_lane[slot]].kind; };
  EXPECT_EQ(kind(x), CurveKind::underdamped);
  EXPECT_EQ(kind(y), CurveKind::critical);
  EXPECT_EQ(kind(o), CurveKind::overdamped);
  // Node 0 has no lanes and stays at rest; node 1 takes its x, y and opacity from the three
  // tracks. The ids below tie the first record to node 1 and the second to node 0.
  const SpringNodeLanes lanes[] = {{}, {{x, 0}, {y, 0}, {o, 0}}};
  const std::uint32_t ids[] = {1, 0};
  test::Frame frame;
  auto prepared = gpu_springs_prepare(frame.gpu.device, gpu::TextureFormat::Rgba8Unorm, false,
                                      store, lanes, ids);
  ASSERT_TRUE(prepared.has_value());
  // Frame has already made a renderer without springs. The prepared one was created on the same
  // device, which it must share with the target that draw() creates.
  frame.renderer = std::move(*prepared);
  // The still record sits below the moving one's reach.
  const Instance list[] = {test::rect_record(10, 2, 10, 10, {1, 1, 1, 1}),
                           test::rect_record(4, 30, 12, 6, {1, 1, 1, 1})};
  for (const double later : {0.05, 0.21, 0.45}) {
    SCOPED_TRACE(later);
    // The store is advanced first and its clock handed to the renderer, so motion_lane_sample
    // below and the shader evaluate the same moment.
    motion_store_advance_clock(store, start + later);
    frame.renderer->set_spring_clock(store.clock);
    const auto image = frame.draw(list, 64, 40);
    const float dx = motion_lane_sample(store, x, 0).value;
    const float dy = motion_lane_sample(store, y, 0).value;
    // An underdamped or fast opacity lane can leave the range 0 to 1, but what is painted cannot,
    // so the expected value is clamped.
    const float alpha = std::clamp(motion_lane_sample(store, o, 0).value, 0.0f, 1.0f);
    // The record covers y from 2 to 12, so 7 + dy is its middle row, away from the feathered top
    // and bottom that would lower the peak. In x its middle is 10 + 5 = 15 before the shift.
    const auto row = static_cast<std::uint32_t>(std::lround(7 + dy));
    const RowReading moved = read_row(image, row);
    EXPECT_NEAR(moved.centre, 15 + dx, 0.1);
    EXPECT_NEAR(moved.peak, alpha * 255, 1.5);
    // Its top edge follows y: the row just above the record is empty.
    EXPECT_EQ(read_row(image, static_cast<std::uint32_t>(std::floor(2 + dy)) - 1).peak, 0);
    const RowReading still = read_row(image, 33);
    EXPECT_NEAR(still.centre, 10, 0.05);
    EXPECT_EQ(still.peak, 255);
  }
}

// A renderer of an earlier animation takes the next one's springs, for more
// records than it first held, and paints by them; springs it cannot follow
// are refused.
TEST_F(GpuSpringsFromTheStore, ARefilledRendererPaintsByTheNewSprings) {
  motion_store_advance_clock(store, 20);
  const std::uint32_t x = track(1, 0, 30, 0.6f, 0.4f);
  const std::uint32_t y = track(2, 8, 0, 0.5f, 0);
  // The first renderer is prepared for one record and a spring in y alone, so the refill below has
  // to change the lanes as well as enlarge the index list.
  const SpringNodeLanes earlier[] = {{}, {{}, {y, 0}, {}}};
  const std::uint32_t earlier_ids[] = {1};
  test::Frame frame;
  auto prepared = gpu_springs_prepare(frame.gpu.device, gpu::TextureFormat::Rgba8Unorm, false,
                                      store, earlier, earlier_ids);
  ASSERT_TRUE(prepared.has_value());
  frame.renderer = std::move(*prepared);

  // A lane without a slot holds its rest value. Opacity is given as 1 here so that the record is
  // fully opaque, which the peak of 255 confirms.
  const SpringNodeLanes next[] = {{}, {{x, 0}, {y, 0}, {.rest = 1}}};
  const std::uint32_t next_ids[] = {1, 0};
  ASSERT_TRUE(gpu_springs_refill(*frame.renderer, store, next, next_ids).has_value());
  const Instance list[] = {test::rect_record(10, 2, 10, 10, {1, 1, 1, 1}),
                           test::rect_record(4, 30, 12, 6, {1, 1, 1, 1})};
  motion_store_advance_clock(store, 20.21);
  frame.renderer->set_spring_clock(store.clock);
  const auto image = frame.draw(list, 64, 40);
  const float dx = motion_lane_sample(store, x, 0).value;
  const float dy = motion_lane_sample(store, y, 0).value;
  const RowReading moved = read_row(image, static_cast<std::uint32_t>(std::lround(7 + dy)));
  EXPECT_NEAR(moved.centre, 15 + dx, 0.1);
  EXPECT_EQ(moved.peak, 255);
  EXPECT_NEAR(read_row(image, 33).centre, 10, 0.05);  // node 0 rests

  const float v[] = {0};
  const std::uint32_t eased = motion_store_add_track(store, 1, 6, 0, v);
  StartSpec spec;
  // An eased tween has a fixed shape in time and no spring coefficients, so it cannot be turned
  // into a SpringTrack. The refill reports that as an error value and does not stop the program.
  spec.transition = transition_tween(0.3f, easing_ease_in_out());
  const float target[] = {10};
  motion_start_track(store, eased, target, spec);
  const SpringNodeLanes refused[] = {{}, {{eased, 0}, {}, {.rest = 1}}};
  const auto refill = gpu_springs_refill(*frame.renderer, store, refused, earlier_ids);
  ASSERT_FALSE(refill.has_value());
  EXPECT_EQ(refill.error().reason, GpuSpringRefusal::not_a_spring);
}

// Records painted at a lane's value in device pixels move by what the spring
// adds to that value, scaled: for every kind, on the GPU as on the CPU.
TEST_F(GpuSpringsFromTheStore, AScaledLaneMovesByWhatTheSpringAddsSincePainting) {
  motion_store_advance_clock(store, 50);
  const std::uint32_t slots[] = {track(1, 0, 30, 0.6f, 0.4f), track(2, 8, 0, 0.5f, 0),
                                 track(3, 5, 40, 0.7f, -0.4f)};
  motion_store_advance_clock(store, 50.1);
  std::vector<Sample> samples;
  std::vector<float> expected;
  for (const std::uint32_t slot : slots) {
    const float painted = motion_lane_sample(store, slot, 0).value;
    // The lane's value in device pixels is already part of the painted position, so the track must
    // give only the change since then, scaled by 1.5. A lane painted at 10 and now at 14 would
    // yield 6.
    const auto lane = gpu_spring_track(store, {.slot = slot, .scale = 1.5f, .from = painted});
    ASSERT_TRUE(lane.has_value());
    // The first time is the moment of painting itself, where the expected movement is 0.
    for (const double later : {50.1, 50.3, 50.55, 52.0}) {
      samples.push_back({*lane, later});
      motion_store_advance_clock(store, later);
      expected.push_back(1.5f * (motion_lane_sample(store, slot, 0).value - painted));
    }
    // The inner loop has moved the clock on to 52. It is set back so that the next lane's painted
    // value is also read at 50.1.
    motion_store_advance_clock(store, 50.1);
  }
  const auto gpu = gpu_samples(samples);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_NEAR(bits_float(gpu[i].first), expected[i], 2e-4f) << i;
    EXPECT_NEAR(
        samples[i].track.goal + spring_track_sample(samples[i].track, samples[i].now).offset,
        expected[i], 2e-4f)
        << i;
  }
}

TEST_F(GpuSpringsFromTheStore, LanesTheGpuCannotFollowAreRefused) {
  const auto started = [&](NodeId node, const Transition& transition, float delay = 0) {
    const float rest[] = {0};
    const std::uint32_t slot = motion_store_add_track(store, node, 1, 0, rest);
    StartSpec spec;
    spec.transition = transition;
    spec.delay = delay;
    // The tracks start with a given velocity of 40. A decay moves by its initial velocity, so
    // without one it would have nothing to run on.
    spec.set_velocity_rule(VelocityMode::given);
    spec.velocity = 40;
    const float two[] = {2};
    motion_start_track(store, slot, two, spec);
    return slot;
  };
  const std::uint32_t slowed = track(1, 0, 1, 0.5f, 0);
  // A rate of 0.5 makes node 1 run slower than the store's clock, while the renderer passes a
  // single clock to all springs. The other tracks belong to nodes 2 to 5 so that this rate does
  // not touch them.
  motion_set_node_rate(store, 1, 0.5f);
  const std::uint32_t retargeted = motion_store_add_track(store, 5, 1, 0, std::array{0.0f});
  StartSpec spring;
  spring.transition = transition_spring(0.5f, 0);
  motion_start_track(store, retargeted, std::array{1.0f}, spring);
  StartSpec tween;
  tween.transition = transition_tween(0.3f, {});
  motion_start_track(store, retargeted, std::array{3.0f}, tween);
  const struct {
    std::uint32_t slot;
    GpuSpringRefusal reason;
  } rows[] = {
      {started(2, transition_decay(4)), GpuSpringRefusal::not_a_spring},
      {started(3, transition_tween(0.3f, {})), GpuSpringRefusal::not_a_spring},
      // A tween adds to the spring that still runs instead of replacing it.
      {retargeted, GpuSpringRefusal::layered},
      {started(4, transition_spring(0.3f, 0), 0.2f), GpuSpringRefusal::queued},
      {slowed, GpuSpringRefusal::other_clock},
  };
  // The one record follows node 0, which is at rest. The springs are refused all the same, so
  // nodes are checked even when no record uses them.
  const std::uint32_t ids[] = {0};
  test::Frame frame;
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.reason));
    const SpringNodeLanes lanes[] = {{}, {{}, {row.slot, 0}, {}}};
    auto prepared = gpu_springs_prepare(frame.gpu.device, gpu::TextureFormat::Rgba8Unorm, false,
                                        store, lanes, ids);
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error().reason, row.reason);
    // This is the position in lanes, not the node of the store: the tracks belong to store nodes 1
    // to 5, yet the error names 1 for each row.
    EXPECT_EQ(prepared.error().node, 1u);
  }
}

TEST(GpuSpringsDeathTest, BadSpringDataAndAListOfAnotherLengthStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto make = [](std::vector<std::uint32_t> ids) {
    auto device = test::open_gpu().device;
    return Renderer::create(device, gpu::TextureFormat::Rgba8Unorm, false,
                            SpringData{{SpringNode{}}, std::move(ids)});
  };
  EXPECT_DEATH(make({}), "at least one node and one index");
  // There is one node, so 0 is the only valid index and 1 is out of range. The check happens on
  // creation, before anything could be read with a bad index.
  EXPECT_DEATH(make({0, 1}), "spring index out of range");
  const auto draw_two = [] {
    // The springs are set up for one record and the list holds two, so the second would have no
    // index to look up. The mismatch can only be noticed when the list is drawn.
    test::Frame frame(gpu::TextureFormat::Rgba8Unorm, false, SpringData{{SpringNode{}}, {0}});
    const Instance two[] = {test::rect_record(0, 0, 1, 1, {1, 1, 1, 1}),
                            test::rect_record(0, 0, 1, 1, {1, 1, 1, 1})};
    frame.draw(two, 4, 4);
  };
  EXPECT_DEATH(draw_two(), "differs from the spring index count");
}

}  // namespace
}  // namespace oskel
