#include <bit>
#include <cmath>
#include <cstring>

#include "fullscreen_vert_spv.h"
#include "oskel-motion/spring.h"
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
  auto gpu_handles = test::open_gpu({.shader_f64 = true});
  auto& device = *gpu_handles.device;
  if (!device.features().shader_f64) return {};
  std::vector<SpringTrack> tracks;
  std::vector<std::array<float, 2>> clocks;
  for (const Sample& s : samples) {
    tracks.push_back(s.track);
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
  auto target = device.create_texture(
      {"probe", width, 2, 1, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::RenderAttachment});
  auto encoder = device.create_command_encoder();
  gpu::RenderPass& pass =
      encoder->begin_render_pass({"probe", target->create_view(), gpu::LoadOp::Clear, {}, {}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.draw(3);
  pass.end();
  device.queue().submit(encoder->finish());
  const auto bytes = gpu::read_texture(device, target);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out(width);
  for (std::uint32_t i = 0; i < width; ++i) {
    std::memcpy(&out[i].first, bytes.data() + i * 4, 4);
    std::memcpy(&out[i].second, bytes.data() + (width + i) * 4, 4);
  }
  EXPECT_EQ(gpu_handles.instance->validation_messages(), 0u);
  return out;
}

TEST(GpuSprings, MatchTheCpuSpringsBitForBit) {
  std::vector<Sample> samples;
  const struct {
    float duration, bounce, x0, v0;
  } springs[] = {{0.5f, 0.3f, 120, 0},    {0.35f, 0, -40, 300},   {0.8f, -0.5f, 1, -2},
                 {1.2f, -0.02f, 300, 10}, {0.25f, 0.8f, 0.5f, 0}, {2, -0.9f, 1000, 0}};
  const double start = 86400.0 * 3 + 0.37;  // days of uptime
  for (const auto& s : springs) {
    const MotionCurve curve = spring_start(s.duration, s.bounce, start, s.x0, s.v0, 0.001f, 0.001f);
    const SpringTrack track = spring_track_from_curve(curve, 10.0f);
    for (double t = -0.05; t < s.duration * 2; t += 0.0137) samples.push_back({track, start + t});
  }
  SpringTrack settled;
  settled.goal = 4;
  samples.push_back({settled, start});
  const auto gpu = gpu_samples(samples);
  if (gpu.empty()) GTEST_SKIP() << "no double-precision shaders on this device";
  int kinds_seen[4] = {};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const CurveSample cpu = spring_track_sample(samples[i].track, samples[i].now);
    const float value = samples[i].track.goal + cpu.offset;
    ++kinds_seen[samples[i].track.kind];
    ASSERT_EQ(gpu[i].first, std::bit_cast<std::uint32_t>(value))
        << "sample " << i << " kind " << samples[i].track.kind << " cpu " << value << " gpu "
        << std::bit_cast<float>(gpu[i].first);
    ASSERT_EQ(gpu[i].second, std::bit_cast<std::uint32_t>(cpu.velocity)) << "sample " << i;
  }
  EXPECT_GT(kinds_seen[1], 0);
  EXPECT_GT(kinds_seen[2], 0);
  EXPECT_GT(kinds_seen[3], 0);
}

TEST(GpuSprings, RecordsFollowTheirNodesUnderTheirClip) {
  SpringData data;
  SpringNode node;
  node.tracks[0].goal = 10;  // x offset 10, settled
  node.tracks[1].goal = 0;
  node.tracks[2].goal = 0.5f;  // opacity
  data.nodes = {node};
  data.ids = {0};
  test::Frame frame(gpu::TextureFormat::Rgba8Unorm, false, data);
  if (!frame.gpu.device->features().shader_f64) GTEST_SKIP();
  Instance r = test::rect_record(0, 0, 10, 10, {1, 0, 0, 1});
  r.clip = {0, 0, 15, 10};
  frame.renderer->set_spring_clock(100.25);
  const auto image = frame.draw(std::span(&r, 1), 30, 10);
  EXPECT_EQ(image.at(5, 5).a, 0);
  EXPECT_NEAR(image.at(12, 5).a, 128, 1);
  EXPECT_EQ(image.at(17, 5).a, 0);  // moved under the unchanged clip
}

}  // namespace
}  // namespace oskel
