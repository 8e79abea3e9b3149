/*
 * Takes video frames from submitters, uploads and draws them as part of the UI frame, and reports
 * when each was submitted and completed. submit_video_frame publishes a frame under the surface's
 * lock; upload_native_surfaces turns it into textures and a bind group. surface_projections_update
 * must follow layer allocation, then draw_native_surface marks what was drawn, and
 * submit_with_video_completion reports on just those entries. A background thread polls the device
 * so that completions arrive between UI frames; it shares only a channel and a weak device
 * reference with the renderer.
 */
#include "oskel-render/native_surface.h"

#include <pthread.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "renderer_state.h"
#include "video_frag_spv.h"
#include "video_vert_spv.h"

namespace oskel {

namespace gpu = kiv::gpu;

// Gives the query pair back when its last holder lets go, which may be a completion callback long
// after the frame was recorded. A pair that was never taken has no pool.
HeldPair::~HeldPair() {
  if (!pool) return;
  std::lock_guard lock(pool->mutex);
  pool->free.push_back(base);
}

// Returns null when every pair is still in flight; the frame is then submitted without GPU times
// instead of waiting.
std::shared_ptr<HeldPair> take_timestamp_pair(const std::shared_ptr<TimestampPool>& pool) {
  std::lock_guard lock(pool->mutex);
  if (pool->free.empty()) return nullptr;
  auto held = std::make_shared<HeldPair>();
  held->pool = pool;
  held->base = pool->free.front();
  pool->free.erase(pool->free.begin());
  return held;
}

// Converts ticks to seconds, or returns nothing when the pair cannot be real. At 1e-9 seconds per
// tick, 2000000 ticks become 0.002. Equal values are accepted as long as they are not zero.
std::optional<std::pair<double, double>> video_gpu_times(std::uint64_t begin, std::uint64_t end,
                                                         double seconds_per_tick) {
  if (end < begin || end == 0) return std::nullopt;
  return std::pair{static_cast<double>(begin) * seconds_per_tick,
                   static_cast<double>(end) * seconds_per_tick};
}

SurfaceRenderer::~SurfaceRenderer() {
  if (channel) {
    // The thread's wait tests `closed`, not its stop token, so the flag must be set and signalled
    // before the join or the join would hang. A thread that is polling finishes that round first.
    std::lock_guard lock(channel->mutex);
    channel->closed = true;
    channel->wake.notify_all();
  }
  if (completion_thread.joinable()) completion_thread.join();
}

// Checks the frame completely before touching the surface, so a rejected frame leaves the previous
// one showing. The planes are moved into a frame that is shared from then on.
kiv::Result<void> submit_video_frame(NativeSurfaceShared& surface, std::vector<std::uint8_t> plane0,
                                     std::vector<std::uint8_t> plane1, std::uint32_t width,
                                     std::uint32_t height, FrameEncoding encoding,
                                     std::uint8_t matrix, std::uint8_t transfer,
                                     std::uint64_t value) {
  using kiv::ErrorKind;
  if (width < 1 || width > 16384 || height < 1 || height > 16384) {
    return kiv::fail(ErrorKind::invalid_input, "video size must be 1..16384");
  }
  const bool nv12 = encoding != FrameEncoding::bgra;
  if (nv12 && (width % 2 || height % 2)) {
    return kiv::fail(ErrorKind::invalid_input, "NV12 requires even dimensions");
  }
  // Computed in 64 bits. NV12 has one byte per pixel in the first plane and half as many bytes in
  // the second: 1920 by 1080 needs 2073600 and 1036800. BGRA needs four bytes per pixel and an
  // empty second plane.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const bool sizes_match = nv12 ? plane0.size() == pixels && plane1.size() == pixels / 2
                                : plane0.size() == pixels * 4 && plane1.empty();
  if (!sizes_match) {
    return kiv::fail(ErrorKind::invalid_input, "video plane length does not match dimensions");
  }
  auto frame = std::make_shared<VideoFrame>();
  frame->plane0 = std::move(plane0);
  frame->plane1 = std::move(plane1);
  frame->width = width;
  frame->height = height;
  frame->encoding = encoding;
  frame->matrix = matrix;
  frame->transfer = transfer;
  frame->value = value;
  std::function<void()> waker;
  {
    std::lock_guard lock(surface.mutex);
    surface.latest = frame;
    surface.pending = std::move(frame);
    // The callback is copied under the lock but called after it is released, so it may use the
    // surface itself without a deadlock.
    waker = surface.waker;
  }
  if (waker) waker();
  return {};
}

std::shared_ptr<const VideoFrame> native_surface_latest(NativeSurfaceShared& surface) {
  std::lock_guard lock(surface.mutex);
  return surface.latest;
}

// Yields nothing when there is no surface or no player. The copied pointer keeps the player alive
// for the step even if the surface is given another one meanwhile.
std::optional<SurfacePlayer::Step> surface_playback_step(
    const std::shared_ptr<NativeSurfaceShared>& surface, double clock_time, bool live,
    const std::shared_ptr<const void>& viewer) {
  if (!surface) return std::nullopt;
  std::shared_ptr<SurfacePlayer> player;
  {
    std::lock_guard lock(surface->mutex);
    player = surface->player;
  }
  // The step runs without the surface's lock: it hands the surface frames.
  if (!player) return std::nullopt;
  return player->playback_step(*surface, clock_time, live, viewer);
}

// Mixes a surface's address and change count into a frame hash. The result is added to the seed,
// so several surfaces give the same sum in any order. A null surface leaves the seed as it was.
std::uint64_t surface_frame_hash(std::uint64_t seed, const NativeSurfaceShared* surface,
                                 std::uint64_t changes) {
  if (!surface) return seed;
  const auto s = reinterpret_cast<std::uintptr_t>(surface);
  // Swapping the halves moves the address's busy low bits to the top, away from the low bits where
  // a small change count sits.
  const std::uint64_t swapped = std::rotl(static_cast<std::uint64_t>(s), 32);
  const std::uint64_t e = (swapped ^ changes) * 0x9E3779B97F4A7C15ull;
  return seed + std::rotl(e, 31);
}

// Called twice for a drawn frame, once at submission and once at completion, and told apart by
// `completed`. The observer runs outside the lock.
void video_stats_deliver(NativeSurfaceShared& surface, const FrameCompletion& record) {
  std::function<void(const FrameCompletion&)> observer;
  {
    std::lock_guard lock(surface.mutex);
    if (record.completed)
      ++surface.completed_count;
    else
      ++surface.submitted_count;
    // The test includes equality so that a frame's completion replaces its own submission record,
    // while a late completion of an older frame does not displace a newer one.
    if (!surface.newest || record.submitted >= surface.newest->submitted) surface.newest = record;
    observer = surface.observer;
  }
  if (observer) observer(record);
}

// Places the frame inside its node and packs the result for the shader. A 1920 by 1080 frame in a
// 960 by 960 node has ratios 0.5 and 0.889. Fitted, it is 960 by 540 and sits 210 down when
// centred; with cover it is about 1707 by 960 and overflows at the sides.
SurfaceUniforms surface_uniforms(const SurfacePlacement& p, const VideoFrame& frame, bool mirror,
                                 bool output_encoded, std::uint32_t target_width,
                                 std::uint32_t target_height) {
  SurfaceUniforms u;
  // A zero first orientation entry means the picture's axes are swapped, so width and height trade
  // places for the layout.
  const bool quarter = frame.orientation[0] == 0;
  const float dw = static_cast<float>(quarter ? frame.height : frame.width);
  const float dh = static_cast<float>(quarter ? frame.width : frame.height);
  float scale = 1;
  if (!(p.natural_size & 1)) {
    const float rx = p.rect.z / dw;
    const float ry = p.rect.w / dh;
    // A NaN height ratio leaves the width alone to decide the scale.
    if (std::isnan(ry))
      scale = rx;
    else
      scale = p.cover == 1 ? std::max(rx, ry) : std::min(rx, ry);
  }
  const float factors[3] = {0, 0.5f, 1};
  const float iw = scale * dw;
  const float ih = scale * dh;
  float ix = p.rect.x + (p.rect.z - iw) * factors[std::min<int>(p.align_x, 2)];
  float iy = p.rect.y + (p.rect.w - ih) * factors[std::min<int>(p.align_y, 2)];
  // An unscaled picture is moved to whole pixels so that its texels line up with the target's.
  // Centring can otherwise leave it half a pixel off and blur it.
  if (std::fabs(scale - 1) < 0.000001f) {
    ix = std::round(ix);
    iy = std::round(iy);
  }
  // Tells the shader that texels and pixels coincide. Both size and position must match, so a
  // scaled picture does not qualify by landing on a whole pixel.
  const bool one_to_one = std::fabs(iw - dw) < 0.001f && std::fabs(ih - dh) < 0.001f &&
                          std::fabs(ix - std::round(ix)) < 0.001f &&
                          std::fabs(iy - std::round(iy)) < 0.001f;
  u.viewport = {static_cast<float>(target_width), static_cast<float>(target_height), 0, 0};
  u.node = {p.rect.x, p.rect.y, p.rect.z, p.rect.w};
  u.image = {ix, iy, iw, ih};
  u.radii = {p.radii.x, p.radii.y, p.radii.z, p.radii.w};
  u.clip = {p.clip.x, p.clip.y, p.clip.z, p.clip.w};
  u.fade = {p.fade.x, p.fade.y, p.fade.z, p.fade.w};
  // Encoded output takes precedence over the frame's own transfer: the third value is 2 whatever
  // the frame says.
  u.color = {static_cast<float>(frame.encoding), frame.matrix == 1 ? 1.0f : 0.0f,
             output_encoded ? 2.0f : (frame.transfer == 1 ? 1.0f : 0.0f), p.opacity};
  u.sampling = {one_to_one ? 1.0f : 0.0f, static_cast<float>(frame.width),
                static_cast<float>(frame.height), mirror ? 1.0f : 0.0f};
  u.orient = {static_cast<float>(frame.orientation[0]), static_cast<float>(frame.orientation[1]),
              static_cast<float>(frame.orientation[2]), static_cast<float>(frame.orientation[3])};
  return u;
}

namespace {

std::shared_ptr<gpu::RenderPipeline> video_pipeline(SurfaceRenderer& s, gpu::Device& device,
                                                    gpu::TextureFormat format, bool additive) {
  gpu::RenderPipelineDescriptor d;
  d.label = "video";
  d.layout = s.pipeline_layout;
  d.vertex_module = s.vertex;
  d.fragment_module = s.fragment;
  // A strip matches the four vertices that draw_native_surface issues.
  d.topology = gpu::PrimitiveTopology::TriangleStrip;
  d.format = format;
  d.blend = additive ? gpu::kBlendAdditive : gpu::kBlendPremultipliedOver;
  return device.create_render_pipeline(d);
}

constexpr std::string_view kCompletionThreadName = "oskel-video-completion";

// Polls the device while video frames are in flight, so completion records
// arrive without waiting for the next UI frame.
void completion_loop(std::stop_token stop, std::shared_ptr<CompletionChannel> channel,
                     std::weak_ptr<gpu::Device> weak_device) {
  // Remembers the last message count acted on, so a message sent during polling makes the next
  // wait return at once.
  std::uint64_t seen = 0;
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(channel->mutex);
      channel->wake.wait(lock, [&] { return channel->closed || channel->messages != seen; });
      if (channel->closed) return;
      seen = channel->messages;
    }
    // Only a weak reference is kept while asleep, so this thread does not keep the device alive.
    // It ends when the device is gone.
    auto device = weak_device.lock();
    if (!device) return;
    while (!device->poll(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The count changes under the same lock the waiting thread tests it with; otherwise a message
// could fall between that test and the sleep and be missed.
void send(CompletionChannel& channel) {
  std::lock_guard lock(channel.mutex);
  ++channel.messages;
  channel.wake.notify_all();
}

}  // namespace

// Sets up what all video draws share. Without timestamp queries the timestamp pool stays null, and
// completions carry no GPU times. The thread starts after the channel exists because it takes a
// reference to it.
std::unique_ptr<SurfaceRenderer> surface_renderer_new(std::shared_ptr<gpu::Device> device,
                                                      gpu::TextureFormat primary) {
  auto s = std::make_unique<SurfaceRenderer>();
  s->device = device;
  s->primary = primary;
  if (device->features().timestamp_query) {
    s->timestamps = std::make_shared<TimestampPool>();
    s->timestamps->queries = device->create_timestamp_query_set("video frame timestamps", 16);
  }
  s->channel = std::make_shared<CompletionChannel>();
  using gpu::ShaderStage::Fragment;
  using gpu::ShaderStage::Vertex;
  s->layout = device->create_bind_group_layout(
      "video", {{0, Vertex | Fragment, gpu::BindingType::UniformBuffer, false, 0},
                {1, Fragment, gpu::BindingType::Texture, false, 0},
                {2, Fragment, gpu::BindingType::Texture, false, 0},
                {3, Fragment, gpu::BindingType::Sampler, false, 0}});
  s->pipeline_layout = device->create_pipeline_layout("video", {s->layout});
  s->sampler = device->create_sampler({"video linear", gpu::AddressMode::ClampToEdge,
                                       gpu::FilterMode::Linear, gpu::FilterMode::Linear,
                                       gpu::FilterMode::Nearest, 0, 32});
  s->vertex = device->create_shader_module("video", k_video_vert);
  s->fragment = device->create_shader_module("video", k_video_frag);
  s->primary_pipeline = video_pipeline(*s, *device, primary, false);
  std::weak_ptr<gpu::Device> weak = device;
  try {
    s->completion_thread = std::jthread(completion_loop, s->channel, weak);
  } catch (const std::system_error&) {
    render_stop("video completion thread");
  }
  // The kernel keeps the first 15 bytes of a thread's name.
  const std::string name(kCompletionThreadName, 0, 15);
  // On Linux this call refuses a name over 15 characters instead of cutting it, so the name is
  // shortened first and appears as "oskel-video-com".
  pthread_setname_np(s->completion_thread.native_handle(), name.c_str());
  return s;
}

// Must be called for each further target format before anything is drawn into it. Repeating a
// format, or passing the primary one, does nothing.
void surface_renderer_add_format(SurfaceRenderer& s, gpu::Device& device,
                                 gpu::TextureFormat format) {
  if (format == s.primary) return;
  for (const auto& [f, p] : s.more) {
    if (f == format) return;
  }
  s.more.emplace_back(format, video_pipeline(s, device, format, false));
}

void surface_renderer_ensure_additive(SurfaceRenderer& s, gpu::Device& device) {
  if (!s.additive) s.additive = video_pipeline(s, device, gpu::TextureFormat::Rgba16Float, true);
}

// Prepares one entry for each placement that has a frame and a visible rectangle. The renderer is
// created with the first placement; after that this also runs with no placements, which empties
// the cache and the prepared list.
void upload_native_surfaces(RendererState& r, std::span<const SurfacePlacement> placements,
                            std::uint32_t width, std::uint32_t height) {
  if (!placements.empty() && !r.surfaces) {
    r.surfaces = surface_renderer_new(r.device, r.format);
    for (const auto& [format, pipeline] : r.added_pipelines) {
      surface_renderer_add_format(*r.surfaces, *r.device, format);
    }
    renderer_belt(r);
  }
  if (!r.surfaces) return;
  SurfaceRenderer& s = *r.surfaces;
  s.output_encoded = r.srgb_blend;
  if (r.dissolve_pipeline) surface_renderer_ensure_additive(s, *r.device);

  s.timestamps_written = false;
  // Lets go of the last frame's query pair. If that frame is still in flight, its callback holds
  // the pair too, so the queries are not handed out again too early.
  s.held.reset();
  if (!placements.empty() && s.timestamps) s.held = take_timestamp_pair(s.timestamps);
  // Uploads are kept only for surfaces placed in this frame; one that leaves the scene is uploaded
  // again when it returns.
  std::erase_if(s.cache, [&](const auto& entry) {
    return std::none_of(placements.begin(), placements.end(),
                        [&](const SurfacePlacement& p) { return p.surface == entry.first; });
  });
  const std::uint32_t max_side = r.device->limits().max_texture_dimension_2d;
  std::size_t filled = 0;
  for (const SurfacePlacement& p : placements) {
    if (!p.surface) continue;
    std::shared_ptr<const VideoFrame> frame;
    bool mirror = false;
    {
      std::lock_guard lock(p.surface->mutex);
      // The frame stays pending after it is read, so an unchanged video is found here again in
      // each UI frame. Only the pointer is copied under the lock; the upload happens outside it.
      frame = p.surface->pending;
      mirror = p.surface->mirror;
    }
    if (!frame || !(p.rect.z > 0) || !(p.rect.w > 0)) continue;
    auto cached = std::find_if(s.cache.begin(), s.cache.end(),
                               [&](const auto& e) { return e.first == p.surface; });
    std::shared_ptr<UploadedFrame> upload;
    // Frames are compared by pointer, so the same frame object is uploaded once. The cached upload
    // owns its frame, which keeps the comparison reliable.
    if (cached != s.cache.end() && cached->second->frame == frame) {
      upload = cached->second;
    } else if (frame->width > max_side || frame->height > max_side) {
      {
        // The error is left on the surface for its owner to read, the old upload is dropped and
        // nothing is drawn. A later successful upload clears the error.
        std::lock_guard lock(p.surface->mutex);
        p.surface->error = "video dimensions exceed this GPU device's texture limit";
      }
      if (cached != s.cache.end()) s.cache.erase(cached);
      continue;
    } else {
      upload = std::make_shared<UploadedFrame>();
      upload->frame = frame;
      const bool nv12 = frame->encoding != FrameEncoding::bgra;
      const auto usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
      upload->plane0 = r.device->create_texture(
          {"video plane", frame->width, frame->height, 1,
           nv12 ? gpu::TextureFormat::R8Unorm : gpu::TextureFormat::Bgra8Unorm, usage});
      r.device->queue().write_texture({upload->plane0, 0, 0, 0},
                                      std::as_bytes(std::span(frame->plane0)),
                                      frame->width * (nv12 ? 1 : 4), frame->width, frame->height);
      if (nv12) {
        upload->plane1 =
            r.device->create_texture({"video plane", frame->width / 2, frame->height / 2, 1,
                                      gpu::TextureFormat::Rg8Unorm, usage});
        // The second NV12 plane holds two bytes per texel at half width, so its rows are `width`
        // bytes long: 960 texels take 1920 bytes for a 1920 wide frame.
        r.device->queue().write_texture({upload->plane1, 0, 0, 0},
                                        std::as_bytes(std::span(frame->plane1)), frame->width,
                                        frame->width / 2, frame->height / 2);
      } else {
        // The layout has a second texture binding that must be filled, so BGRA frames bind their
        // single plane twice.
        upload->plane1 = upload->plane0;
      }
      if (cached != s.cache.end())
        cached->second = upload;
      else
        s.cache.emplace_back(p.surface, upload);
      std::lock_guard lock(p.surface->mutex);
      p.surface->error.reset();
    }
    const SurfaceUniforms u = surface_uniforms(p, *frame, mirror, s.output_encoded, width, height);
    // Entries are reused by position. If the same upload is at this position again, only its
    // uniforms are rewritten; otherwise a new buffer and bind group are needed, since the group is
    // tied to the upload's textures.
    if (filled >= s.prepared.size() || s.prepared[filled].upload != upload) {
      PreparedSurface entry;
      entry.uniforms =
          r.device->create_buffer({"video node", sizeof(SurfaceUniforms),
                                   gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
      r.device->queue().write_buffer(entry.uniforms, 0, std::as_bytes(std::span(&u, 1)));
      entry.bind_group =
          r.device->create_bind_group("video frame", s.layout,
                                      {{0, entry.uniforms, 0, 0, nullptr, nullptr},
                                       {1, nullptr, 0, 0, upload->plane0->create_view(), nullptr},
                                       {2, nullptr, 0, 0, upload->plane1->create_view(), nullptr},
                                       {3, nullptr, 0, 0, nullptr, s.sampler}});
      entry.upload = upload;
      if (filled < s.prepared.size())
        s.prepared[filled] = std::move(entry);
      else
        s.prepared.push_back(std::move(entry));
    } else {
      belt_write_buffer(renderer_belt(r), s.prepared[filled].uniforms, 0,
                        std::as_bytes(std::span(&u, 1)));
    }
    PreparedSurface& entry = s.prepared[filled];
    // Starts as false every frame; only entries that draw_native_surface reaches are reported at
    // submission.
    entry.drawn = false;
    entry.surface = p.surface;
    entry.index = p.index;
    ++filled;
  }
  // Skipped placements take no place in the list, so an entry's position can differ from that of
  // its placement. Entries left from a longer frame are dropped here.
  s.prepared.resize(filled);
}

// Points each entry at the target it will be drawn into. It needs both the prepared entries and
// the final layer targets, so it must run after upload_native_surfaces and layers_allocate.
void surface_projections_update(RendererState& r) {
  if (!r.surfaces) return;
  for (PreparedSurface& entry : r.surfaces->prepared) {
    std::optional<std::uint32_t> layer;
    for (std::uint32_t i = 0; i < r.layers.records.size(); ++i) {
      const LayerRecord& l = r.layers.records[i];
      // Records are stored in opening order, so the last match is the innermost layer. An index
      // equal to `end_index` is still inside; one equal to `open_index` is before the layer.
      if (l.open_index < entry.index && entry.index <= l.end_index) layer = i;
    }
    while (layer && !r.layers.slots[*layer].has_target()) layer = r.layers.records[*layer].parent;
    std::array<float, 4> projection{static_cast<float>(r.width), static_cast<float>(r.height), 0,
                                    0};
    if (layer) {
      const LayerRecord& l = r.layers.records[*layer];
      // Size comes first and origin second, matching the viewport that surface_uniforms writes and
      // opposite to the layer's own projection buffer.
      projection = {l.size[0], l.size[1], l.lo[0], l.lo[1]};
    }
    if (!(projection[0] > 0) || !(projection[1] > 0)) continue;
    belt_write_buffer(renderer_belt(r), entry.uniforms, 0, std::as_bytes(std::span(projection)));
  }
}

// Draws one prepared entry and marks it as drawn. The pipeline must already exist for the target's
// format, because none is created during a pass.
void draw_native_surface(SurfaceRenderer& s, gpu::RenderPass& pass, std::size_t prepared,
                         gpu::TextureFormat format, bool additive) {
  PreparedSurface& entry = s.prepared[prepared];
  entry.drawn = true;
  if (additive) {
    if (!s.additive) render_stop("prepared dissolve surface");
    if (format != gpu::TextureFormat::Rgba16Float) {
      render_stop("an additive surface draw into a target that is not rgba16float");
    }
    pass.set_pipeline(s.additive);
  } else if (format == s.primary) {
    pass.set_pipeline(s.primary_pipeline);
  } else {
    auto found = std::find_if(s.more.begin(), s.more.end(),
                              [&](const auto& e) { return e.first == format; });
    if (found == s.more.end()) render_stop("SurfaceRenderer::add_format first");
    pass.set_pipeline(found->second);
  }
  pass.set_bind_group(0, entry.bind_group);
  pass.draw(4, 1);
}

// Asking for the writes also records that they will be used, and the submission reads back the
// queries on that basis. The caller must therefore attach the returned value to a pass. The pair
// is `base` for the start and `base + 1` for the end.
std::optional<gpu::TimestampWrites> surface_frame_timestamps(SurfaceRenderer& s) {
  if (s.prepared.empty() || !s.held) return std::nullopt;
  s.timestamps_written = true;
  return gpu::TimestampWrites{s.timestamps->queries, s.held->base, s.held->base + 1};
}

namespace {

struct InFlightSurface {
  std::shared_ptr<NativeSurfaceShared> surface;
  std::shared_ptr<UploadedFrame> upload;  // keeps the planes alive until the GPU is done
  FrameCompletion record;
};

void deliver_all(std::vector<InFlightSurface>& entries) {
  for (auto& e : entries) video_stats_deliver(*e.surface, e.record);
}

// What a timed frame's completion needs once the GPU is done with it.
struct TimedFrame {
  // The callbacks copy this struct, so these shared pointers keep everything alive until the last
  // one has run. The device is weak because it may itself be holding the callbacks.
  std::shared_ptr<std::vector<InFlightSurface>> entries;
  std::shared_ptr<HeldPair> pair;  // its base goes back to the pool with the last holder
  std::shared_ptr<gpu::QuerySet> queries;
  std::shared_ptr<gpu::Buffer> resolve;   // "video timestamps"
  std::shared_ptr<gpu::Buffer> readback;  // "video timestamp readback"
  double period = 0;                      // seconds per timestamp tick
  std::shared_ptr<CompletionChannel> channel;
  std::weak_ptr<gpu::Device> device;
};

// Implausible timestamps (end before begin, or end 0) leave the GPU times out.
void read_video_timestamps(const TimedFrame& frame, MonotonicTime completed,
                           gpu::MapStatus status) {
  // When the mapping fails, the completion is still delivered, only without GPU times.
  std::optional<double> begin, end;
  if (status == gpu::MapStatus::Success) {
    auto range = frame.readback->mapped_range();
    if (range.size() < 16) render_stop("mapped timestamps");
    std::uint64_t t[2];
    // Copied out instead of read through a cast pointer, so the mapped bytes need no particular
    // alignment.
    std::memcpy(t, range.data(), 16);
    if (const auto times = video_gpu_times(t[0], t[1], frame.period)) {
      begin = times->first;
      end = times->second;
    }
  }
  for (auto& e : *frame.entries) {
    e.record.completed = completed;
    e.record.gpu_begin = begin;
    e.record.gpu_end = end;
  }
  deliver_all(*frame.entries);
}

// Runs when the frame's work is done and submits a small second job that copies the two timestamps
// into a readable buffer. If the device is already gone, no completion is delivered for the frame.
void on_video_work_done(const TimedFrame& frame) {
  // Taken first, so the time of the readback does not count towards the frame's completion.
  const MonotonicTime completed = std::chrono::steady_clock::now();
  auto device = frame.device.lock();
  if (!device) return;
  auto follow = device->create_command_encoder("video timestamps");
  follow->resolve_query_set(frame.queries, frame.pair->base, 2, frame.resolve, 0);
  follow->copy_buffer_to_buffer(frame.resolve, 0, frame.readback, 0, 16);
  follow->map_buffer_on_submit(frame.readback, [frame, completed](gpu::MapStatus status) {
    read_video_timestamps(frame, completed, status);
  });
  device->queue().submit(follow->finish());
  // The mapping callback needs the device to be polled again, so the polling thread is woken for
  // this second job.
  send(*frame.channel);
}

// Used when the frame has no query pair: the records are complete as soon as the work is, with no
// second submission.
void on_video_work_done_untimed(std::vector<InFlightSurface>& entries) {
  const MonotonicTime completed = std::chrono::steady_clock::now();
  for (auto& e : entries) e.record.completed = completed;
  deliver_all(entries);
}

}  // namespace

// Submits the frame's commands and follows the videos drawn in it. Each gets a submission record
// now and a completion record from the callback, both built from the same shared entries. With
// nothing drawn it is a plain submit and the polling thread stays asleep.
gpu::SubmissionIndex submit_with_video_completion(SurfaceRenderer& s, gpu::Device& device,
                                                  std::unique_ptr<gpu::CommandEncoder> encoder) {
  const MonotonicTime now = std::chrono::steady_clock::now();
  auto entries = std::make_shared<std::vector<InFlightSurface>>();
  for (const PreparedSurface& p : s.prepared) {
    if (!p.drawn) continue;
    InFlightSurface e;
    e.surface = p.surface;
    e.upload = p.upload;
    e.record.submitted = now;
    e.record.value = p.upload->frame->value;
    entries->push_back(std::move(e));
  }
  if (entries->empty()) return device.queue().submit(encoder->finish());
  deliver_all(*entries);
  // Both conditions are needed: a pair may be held although no pass wrote to it, and its queries
  // would then have nothing to resolve.
  if (s.held && s.timestamps_written) {
    TimedFrame frame;
    frame.entries = entries;
    frame.pair = s.held;
    frame.queries = s.timestamps->queries;
    frame.resolve = device.create_buffer(
        {"video timestamps", 16, gpu::BufferUsage::QueryResolve | gpu::BufferUsage::CopySrc});
    frame.readback = device.create_buffer(
        {"video timestamp readback", 16, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    // The period is given in nanoseconds, so a period of 1 becomes 1e-9 seconds per tick.
    frame.period = device.queue().timestamp_period() * 1e-9;
    frame.channel = s.channel;
    frame.device = s.device;
    encoder->on_submitted_work_done([frame] { on_video_work_done(frame); });
  } else {
    encoder->on_submitted_work_done([entries] { on_video_work_done_untimed(*entries); });
  }
  const gpu::SubmissionIndex index = device.queue().submit(encoder->finish());
  // Sent only after the submit. An earlier wake could find the device idle, and the thread would
  // go back to sleep before the work existed.
  send(*s.channel);
  return index;
}

}  // namespace oskel
