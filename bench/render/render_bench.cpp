// CPU time of one frame on our side: a paint list of 10,000 mixed records
// (rounded rects, glyphs, images, two blurred layers) is uploaded by
// difference, planned, encoded and submitted. Waiting for the driver's
// rasterisation is excluded (timing pauses while the GPU finishes).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "oskel-render/image_atlas.h"
#include "oskel-render/pass.h"
#include "oskel-render/pixels.h"
#include "oskel-render/renderer.h"

namespace {

namespace gpu = kiv::gpu;
using namespace oskel;

// Builds one large paint list once, then times frames drawn from it. scene() sets up the device,
// renderer, atlases, list and offscreen target, and both benchmarks share that one object. frame()
// takes the list from upload to submission, and each benchmark decides whether records change
// between frames. The device stays null when no instance or adapter is found, so it has to be
// tested before frame() is called.
struct Scene {
  std::shared_ptr<gpu::Instance> instance;
  std::shared_ptr<gpu::Device> device;
  std::unique_ptr<Renderer> renderer;
  std::vector<std::uint8_t> glyph_page;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> glyph_dirty;
  std::vector<GlyphPageUpload> glyphs;
  ImageAtlas images;
  std::vector<Instance> list;
  std::shared_ptr<gpu::Texture> target;
  std::shared_ptr<gpu::TextureView> view;
};

constexpr Vec4 kFill{0.2f, 0.4f, 0.6f, 1};

Instance layer(float x, float y, float w, float h, float sigma) {
  return Instance::layer_composite({x, y, w, h}, 0.9f, false, sigma);
}

// The pointer is filled on the first call and never deleted, so set-up stays outside the timed
// loops and later callers get the same scene.
Scene* scene() {
  static Scene* s = [] {
    auto* s = new Scene();
    auto instance = gpu::Instance::create();
    if (!instance) return s;
    s->instance = *instance;
    auto adapter = s->instance->request_adapter(gpu::PowerPreference::LowPower);
    if (!adapter) return s;
    s->device = *(*adapter)->request_device({"bench", {}, {}});
    s->renderer = Renderer::create(s->device, gpu::TextureFormat::Rgba8UnormSrgb, false);
    s->glyph_page.assign(std::size_t{kGlyphAtlasSide} * kGlyphAtlasSide, 200);
    s->glyph_dirty = std::pair{0u, kGlyphAtlasSide};
    s->glyphs = {{s->glyph_page, &s->glyph_dirty}};
    Pixels p = pixels_new();
    pixels_set_rgba(p, 64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 180));
    const auto choice = *pixels_pick_level(s->images, p, 32, 32);
    // Each pass appends exactly one record, so i is also the record's index. The multipliers
    // scatter positions: i = 40 gives x = 1480 % 1200 = 280 and y = 2120 % 760 = 600.
    for (int i = 0; s->list.size() < 10'000; ++i) {
      const float x = static_cast<float>((i * 37) % 1200);
      const float y = static_cast<float>((i * 53) % 760);
      // Two blurred layers of 2,000 records each.
      if (s->list.size() == 1000 || s->list.size() == 6000) {
        s->list.push_back(layer(x, y, 300, 200, 6));
        continue;
      }
      // Closes the layer opened at index 1000 or 6000. All four marker indices are multiples of 4,
      // so each replaces a rounded rect.
      if (s->list.size() == 3000 || s->list.size() == 8000) {
        s->list.push_back(Instance::scope_end());
        continue;
      }
      switch (i % 4) {
        case 0: {
          s->list.push_back(Instance::rounded_rect({x, y, 40, 24}, {6, 6, 6, 6}, kFill));
          break;
        }
        case 1:
        case 2: {
          s->list.push_back(
              Instance::glyph({x, y, 8, 12}, kFill, 0, static_cast<float>(i % 200) * 8, 0));
          break;
        }
        default: {
          s->list.push_back(Instance::image(
              {x, y, 32, 32}, {}, 1, static_cast<std::uint32_t>(choice.page),
              {static_cast<float>(choice.x), static_cast<float>(choice.y), 64, 64}, false));
        }
      }
    }
    s->target =
        s->device->create_texture({"target", 1280, 800, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                                   gpu::TextureUsage::RenderAttachment});
    s->view = s->target->create_view();
    return s;
  }();
  return s;
}

// The size passed here has to match the target made in scene(). The encoder is moved away on
// submission, so every frame creates its own.
void frame(Scene& s) {
  s.renderer->upload_images(s.images);
  s.renderer->render_layers(s.glyphs, s.list, 1280, 800);
  auto encoder = s.device->create_command_encoder("frame");
  s.renderer->render_frame(*encoder, s.view, {0, 0, 0, 1});
  s.renderer->submit_frame(std::move(encoder));
}

// An animated frame: a tenth of the records move, nothing changes kind.
void BM_RenderFrame10k(benchmark::State& state) {
  Scene* s = scene();
  if (!s->device) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  // Draws the full list once before timing, so the loop measures updates rather than the first
  // upload.
  frame(*s);
  s->device->poll(true);
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    for (std::size_t i = 0; i < s->list.size(); i += 10) {
      const std::optional<InstanceKind> kind = s->list[i].kind();
      // Indices 1000, 3000, 6000 and 8000 are also multiples of 10; skipping these markers leaves
      // 996 moving records.
      if (kind != InstanceKind::layer_composite && kind != InstanceKind::scope_end) {
        // Odd ticks add 1 and even ticks take it back, so x = 280 alternates between 281 and 280
        // without drifting.
        s->list[i].rect.x += (tick & 1) ? 1.0f : -1.0f;
      }
    }
    frame(*s);
    state.PauseTiming();
    s->device->poll(true);
    state.ResumeTiming();
  }
  state.counters["instances"] = static_cast<double>(s->list.size());
}
BENCHMARK(BM_RenderFrame10k)->Unit(benchmark::kMicrosecond)->Iterations(300);

// An unchanged frame: only the planning and encoding remain.
void BM_RenderFrame10kUnchanged(benchmark::State& state) {
  Scene* s = scene();
  if (!s->device) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  // The list is left untouched here, so after the benchmark above it still matches the last frame
  // drawn.
  for (auto _ : state) {
    frame(*s);
    state.PauseTiming();
    s->device->poll(true);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RenderFrame10kUnchanged)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
