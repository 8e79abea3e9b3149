#pragma once
// Native surfaces: frames produced outside the paint list (decoded video, as
// BGRA or NV12 planes) drawn between the records at their stream position,
// with fit, alignment, orientation, supersampling, colour conversion and the
// same clip maths as the uber shader. Frames that show surfaces report their
// submission and completion, with GPU timestamps where the device has them.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "gpu/gpu.h"
#include "oskel-render/instance.h"

namespace oskel {

enum class FrameEncoding : std::uint8_t { bgra = 0, nv12_video = 1, nv12_full = 2 };

struct VideoFrame {
  std::vector<std::uint8_t> plane0;
  std::vector<std::uint8_t> plane1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameEncoding encoding = FrameEncoding::bgra;
  std::uint8_t matrix = 0;    // 1 Rec. 709, else Rec. 601
  std::uint8_t transfer = 0;  // 1 Rec. 709 curve, else sRGB
  std::array<std::int8_t, 4> orientation{1, 0, 0, 1};
  std::uint64_t value = 0;
};

using MonotonicTime = std::chrono::steady_clock::time_point;

struct FrameCompletion {
  std::optional<double> gpu_begin;  // seconds on the GPU's timestamp clock
  std::optional<double> gpu_end;
  MonotonicTime submitted;
  std::optional<MonotonicTime> completed;
  std::uint64_t value = 0;
};

struct NativeSurfaceShared;

// What plays on a surface. The platform's media players implement it; the
// paint gives the player of every surface it draws one step per frame.
class SurfacePlayer {
 public:
  struct Step {
    std::uint64_t changes = 0;  // the player's visible-change counter
    bool needs_frame = false;   // it plays on: another frame soon
  };
  virtual ~SurfacePlayer() = default;
  // Moves the player to `clock_time` (seconds on the window's frame clock)
  // and hands the surface the picture to show then.
  virtual Step playback_step(NativeSurfaceShared& surface, double clock_time, bool live,
                             const std::shared_ptr<const void>& viewer) = 0;
  virtual std::uint64_t changes() = 0;
};

struct NativeSurfaceShared {
  std::mutex mutex;
  // The surface holds its player; the player never holds the surface.
  std::shared_ptr<SurfacePlayer> player;
  std::shared_ptr<const VideoFrame> pending;
  bool mirror = false;
  std::optional<std::string> error;
  std::function<void()> waker;
  std::uint64_t submitted_count = 0;  // records without a completion time
  std::uint64_t completed_count = 0;  // records with one
  std::optional<FrameCompletion> newest;
  std::function<void(const FrameCompletion&)> observer;
  std::shared_ptr<const VideoFrame> latest;  // kept by video playback
};

// Checks and stores a frame; the waker runs after the lock is released.
kiv::Result<void> submit_video_frame(NativeSurfaceShared& surface, std::vector<std::uint8_t> plane0,
                                     std::vector<std::uint8_t> plane1, std::uint32_t width,
                                     std::uint32_t height, FrameEncoding encoding,
                                     std::uint8_t matrix, std::uint8_t transfer,
                                     std::uint64_t value);
std::shared_ptr<const VideoFrame> native_surface_latest(NativeSurfaceShared& surface);
// The paint's step for a surface it draws: nothing when it has no player.
std::optional<SurfacePlayer::Step> surface_playback_step(
    const std::shared_ptr<NativeSurfaceShared>& surface, double clock_time, bool live,
    const std::shared_ptr<const void>& viewer);
// Mixes the surface's identity and its player's change counter into a paint
// key; the seed unchanged when the surface has no player.
std::uint64_t surface_frame_hash(std::uint64_t seed, const NativeSurfaceShared* surface,
                                 std::uint64_t changes);
void video_stats_deliver(NativeSurfaceShared& surface, const FrameCompletion& record);

// The surface's uniform block (std140, 144 bytes).
struct SurfaceUniforms {
  std::array<float, 4> viewport{};
  std::array<float, 4> node{};
  std::array<float, 4> image{};
  std::array<float, 4> radii{};
  std::array<float, 4> clip{};
  std::array<std::uint32_t, 4> fade{};
  std::array<float, 4> color{};
  std::array<float, 4> sampling{};
  std::array<float, 4> orient{};
};
static_assert(sizeof(SurfaceUniforms) == 144);
static_assert(offsetof(SurfaceUniforms, fade) == 80);
static_assert(offsetof(SurfaceUniforms, orient) == 128);

// Fit, alignment, orientation and sampling of one placement (no GPU work).
SurfaceUniforms surface_uniforms(const SurfacePlacement& placement, const VideoFrame& frame,
                                 bool mirror, bool output_encoded, std::uint32_t target_width,
                                 std::uint32_t target_height);

struct UploadedFrame {
  std::shared_ptr<kiv::gpu::Texture> plane0;
  std::shared_ptr<kiv::gpu::Texture> plane1;
  std::shared_ptr<const VideoFrame> frame;
};

struct PreparedSurface {
  std::shared_ptr<NativeSurfaceShared> surface;
  std::shared_ptr<kiv::gpu::BindGroup> bind_group;
  std::shared_ptr<kiv::gpu::Buffer> uniforms;  // "video node"
  std::shared_ptr<UploadedFrame> upload;
  std::uint32_t index = 0;
  bool drawn = false;
};

// Free timestamp pair bases, shared with the completion callbacks.
struct TimestampPool {
  std::shared_ptr<kiv::gpu::QuerySet> queries;  // "video frame timestamps", 16
  std::mutex mutex;
  std::vector<std::uint32_t> free{0, 2, 4, 6, 8, 10, 12, 14};
};

// A held pair; its base returns to the pool when the last holder drops it.
struct HeldPair {
  std::shared_ptr<TimestampPool> pool;
  std::uint32_t base = 0;
  ~HeldPair();
};

// Takes a free pair for the frame being prepared; none while all eight are
// in flight, so that frame is not timed.
std::shared_ptr<HeldPair> take_timestamp_pair(const std::shared_ptr<TimestampPool>& pool);
// A timed frame's GPU begin and end in seconds from its two raw timestamps;
// none when they are implausible (end before begin, or end 0).
std::optional<std::pair<double, double>> video_gpu_times(std::uint64_t begin, std::uint64_t end,
                                                         double seconds_per_tick);

// Messages wake the completion thread, which polls the device while work is
// queued.
struct CompletionChannel {
  std::mutex mutex;
  std::condition_variable wake;
  std::uint64_t messages = 0;
  bool closed = false;
};

struct SurfaceRenderer {
  kiv::gpu::TextureFormat primary = kiv::gpu::TextureFormat::Rgba8UnormSrgb;
  std::shared_ptr<kiv::gpu::RenderPipeline> primary_pipeline;
  std::vector<std::pair<kiv::gpu::TextureFormat, std::shared_ptr<kiv::gpu::RenderPipeline>>> more;
  std::shared_ptr<kiv::gpu::RenderPipeline> additive;
  std::shared_ptr<kiv::gpu::BindGroupLayout> layout;  // "video"
  std::shared_ptr<kiv::gpu::PipelineLayout> pipeline_layout;
  std::shared_ptr<kiv::gpu::ShaderModule> vertex, fragment;
  std::shared_ptr<kiv::gpu::Sampler> sampler;  // "video linear"
  std::vector<std::pair<std::shared_ptr<NativeSurfaceShared>, std::shared_ptr<UploadedFrame>>>
      cache;
  std::vector<PreparedSurface> prepared;
  bool output_encoded = false;
  std::shared_ptr<TimestampPool> timestamps;
  std::shared_ptr<HeldPair> held;
  bool timestamps_written = false;
  std::shared_ptr<CompletionChannel> channel;
  std::shared_ptr<kiv::gpu::Device> device;
  std::jthread completion_thread;

  ~SurfaceRenderer();
};

std::unique_ptr<SurfaceRenderer> surface_renderer_new(std::shared_ptr<kiv::gpu::Device> device,
                                                      kiv::gpu::TextureFormat primary);
void surface_renderer_add_format(SurfaceRenderer& surfaces, kiv::gpu::Device& device,
                                 kiv::gpu::TextureFormat format);
void surface_renderer_ensure_additive(SurfaceRenderer& surfaces, kiv::gpu::Device& device);
void draw_native_surface(SurfaceRenderer& surfaces, kiv::gpu::RenderPass& pass,
                         std::size_t prepared, kiv::gpu::TextureFormat format, bool additive);
// Timestamp writes for the frame pass when a pair is held for this frame.
std::optional<kiv::gpu::TimestampWrites> surface_frame_timestamps(SurfaceRenderer& surfaces);
kiv::gpu::SubmissionIndex submit_with_video_completion(
    SurfaceRenderer& surfaces, kiv::gpu::Device& device,
    std::unique_ptr<kiv::gpu::CommandEncoder> encoder);

}  // namespace oskel
