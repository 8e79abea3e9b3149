// One window's frame on our side, for a view of 1,000 nodes of which 200
// show text (800 x 600 points at scale 1). Goals:
// - BM_PaintBuild1000: the paint build under 1 ms;
// - BM_FrameWithoutReason: a frame with no reason runs no commit (counter
//   commits stays 0);
// - BM_FrameRenderEncode: run_frame + render_layers + encoding and submit
//   under 4 ms of CPU (the driver's rasterising is waited for outside the
//   timing);
// - BM_UnchangedFrameSnapshot: an unchanged frame matches the snapshot, so the
//   host skips all GPU work (counter matched = 1);
// - BM_LavapipeRaster800x600: the software driver's rasterising of that
//   frame, wall time, so that the frame budget on this machine is known;
// - BM_FrameWhileEverythingMoves: a frame (motion step, paint) while all
//   1,000 nodes slide to a new place, half of them fading, within the same
//   1 ms paint budget plus the scene's step (counter moving = frames that
//   still moved).
// - BM_CachedCard/0 and /1: a card of 40 lines of text and 40 bars that asks
//   for a cache layer, painted with its picture forgotten (0: built) and
//   unchanged (1: its stored picture holds); repainting the unchanged card
//   costs at most 10% of building it (counter elided = 1 for /1).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "gpu/gpu.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/frame_snapshot.h"
#include "oskel-runtime/paint_build.h"
#include "oskel/constructors.h"
#include "process_cpu.h"

namespace {

namespace gpu = kiv::gpu;
using namespace oskel;

Element grid_view(float shift = 0) {
  Element root = Element().key("root").fill().background({0.95f, 0.95f, 0.95f, 1}).row();
  root = std::move(root).child(Element().key("shift").size(shift, 1));
  for (int c = 0; c < 20; ++c) {
    Element column = Element().key("c" + std::to_string(c)).width(40).column();
    for (int r = 0; r < 49; ++r) {
      const int n = c * 49 + r;
      Element cell = Element().key("n" + std::to_string(r)).size(38, 12).radius(3);
      if (n % 5 == 0) {
        cell = std::move(cell).child(text_element("cell " + std::to_string(n)).font_size(9));
      } else {
        cell = std::move(cell).background({0.2f, 0.4f, 0.6f, n % 2 ? 0.5f : 1.0f});
      }
      column = std::move(column).child(std::move(cell));
    }
    root = std::move(root).child(std::move(column));
  }
  return root;
}

struct Window {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);

  Window() {
    runtime.frame.view = [](Cx&) { return grid_view(); };
    runtime.pending_input.push_back({input::WindowFocus{true}, {}});
    frame_tick(runtime, 0, 1.0 / 120);
  }
};

Window& window() {
  static Window* w = new Window();
  return *w;
}

struct Gpu {
  std::shared_ptr<gpu::Instance> instance;
  std::shared_ptr<gpu::Device> device;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<gpu::Texture> target;
  std::shared_ptr<gpu::TextureView> view;
};

Gpu* gpu_window() {
  static Gpu* g = [] {
    auto* g = new Gpu();
    auto instance = gpu::Instance::create();
    if (!instance) return g;
    g->instance = *instance;
    auto adapter = g->instance->request_adapter(gpu::PowerPreference::LowPower);
    if (!adapter) return g;
    g->device = *(*adapter)->request_device({"bench", {}, {}});
    g->renderer = Renderer::create(g->device, gpu::TextureFormat::Rgba8UnormSrgb, false);
    g->target =
        g->device->create_texture({"target", 800, 600, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                                   gpu::TextureUsage::RenderAttachment});
    g->view = g->target->create_view();
    return g;
  }();
  return g;
}

void render(Gpu& g, WindowRuntimeCore& runtime) {
  g.renderer->render_layers(glyph_page_uploads(*runtime.text), runtime.paint.list.instances, 800,
                            600);
  auto encoder = g.device->create_command_encoder("frame");
  g.renderer->render_frame(*encoder, g.view, window_clear_color(runtime));
  g.renderer->submit_frame(std::move(encoder));
}

void BM_PaintBuild1000(benchmark::State& state) {
  WindowRuntimeCore& runtime = window().runtime;
  for (auto _ : state) benchmark::DoNotOptimize(build_paint(runtime));
  state.counters["nodes"] = static_cast<double>(runtime.tree.nodes.size());
  state.counters["records"] = static_cast<double>(runtime.paint.list.instances.size());
  state.counters["glyphs"] = static_cast<double>(runtime.paint.glyphs);
}
BENCHMARK(BM_PaintBuild1000)->Unit(benchmark::kMicrosecond);

Element card_view() {
  Element card = Element().key("card").width(360).padding(8).gap(2).column().radius(8).background(
      {1, 1, 1, 1});
  for (int i = 0; i < 40; ++i) {
    card = std::move(card)
               .child(text_element("Line " + std::to_string(i) + " of a card that stays the same")
                          .key("t" + std::to_string(i))
                          .font_size(10))
               .child(Element()
                          .key("b" + std::to_string(i))
                          .size(200, 2)
                          .background({0.2f, 0.4f, 0.6f, 1}));
  }
  return Element().key("root").fill().padding(20).child(std::move(card).cache_root());
}

void BM_CachedCard(benchmark::State& state) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  runtime.frame.view = [](Cx&) { return card_view(); };
  runtime.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(runtime, 0, 1.0 / 120);
  build_paint(runtime);
  const bool unchanged = state.range(0) == 1;
  for (auto _ : state) {
    if (!unchanged) {
      state.PauseTiming();
      runtime.paint.layer_cache.entries.clear();
      runtime.paint.layer_cache.fingerprints.clear();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(build_paint(runtime));
  }
  state.counters["elided"] = runtime.paint.cache_stats.elided;
  state.counters["records"] = static_cast<double>(runtime.paint.list.instances.size());
}
BENCHMARK(BM_CachedCard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FrameWithoutReason(benchmark::State& state) {
  WindowRuntimeCore& runtime = window().runtime;
  const uint64_t before = runtime.frame.commit_count;
  for (auto _ : state) benchmark::DoNotOptimize(run_frame(runtime, 1.0 / 120, 0, 1.0 / 120));
  state.counters["commits"] = static_cast<double>(runtime.frame.commit_count - before);
}
BENCHMARK(BM_FrameWithoutReason)->Unit(benchmark::kMicrosecond);

void BM_FrameRenderEncode(benchmark::State& state) {
  Gpu* g = gpu_window();
  if (!g->device) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  WindowRuntimeCore& runtime = window().runtime;
  render(*g, runtime);
  g->device->poll(true);
  const kiv::bench::CpuSpan cpu;
  for (auto _ : state) {
    run_frame(runtime, 1.0 / 120, 0, 1.0 / 120);
    render(*g, runtime);
    state.PauseTiming();
    g->device->poll(true);
    state.ResumeTiming();
  }
  cpu.report(state);
}
BENCHMARK(BM_FrameRenderEncode)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_UnchangedFrameSnapshot(benchmark::State& state) {
  WindowRuntimeCore& runtime = window().runtime;
  run_frame(runtime, 1.0 / 120, 0, 1.0 / 120);
  const FrameSurface surface{800, 600, 1, 1, true, false};
  FrameSnapshot snapshot;
  save_frame_snapshot(snapshot, runtime, surface, false, true, false);
  bool matched = false;
  for (auto _ : state) {
    run_frame(runtime, 1.0 / 120, 0, 1.0 / 120);
    matched = frame_snapshot_matches(runtime, surface, snapshot);
    benchmark::DoNotOptimize(matched);
  }
  state.counters["matched"] = matched ? 1 : 0;
}
BENCHMARK(BM_UnchangedFrameSnapshot)->Unit(benchmark::kMicrosecond);

void BM_LavapipeRaster800x600(benchmark::State& state) {
  Gpu* g = gpu_window();
  if (!g->device) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  WindowRuntimeCore& runtime = window().runtime;
  render(*g, runtime);
  g->device->poll(true);
  // The driver rasterises on its own threads: the "cpu" column misses it.
  const kiv::bench::CpuSpan cpu;
  for (auto _ : state) {
    render(*g, runtime);
    g->device->poll(true);
  }
  cpu.report(state);
}
BENCHMARK(BM_LavapipeRaster800x600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_FrameWhileEverythingMoves(benchmark::State& state) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  float shift = 0;
  runtime.frame.view = [&](Cx&) { return grid_view(shift); };
  runtime.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(runtime, 0, 1.0 / 120);
  uint64_t moving = 0;
  for (auto _ : state) {
    if (!runtime.frame.needs_frame) {
      // Everything starts moving again, in a frame of its own (the commit).
      state.PauseTiming();
      shift = shift == 0 ? 60 : 0;
      runtime.tree.dirty = 1;
      frame_tick(runtime, 0, 1.0 / 120);
      state.ResumeTiming();
    }
    run_frame(runtime, 1.0 / 120, 0, 1.0 / 120);
    moving += runtime.frame.needs_frame ? 1 : 0;
  }
  state.counters["moving"] = static_cast<double>(moving);
  state.counters["records"] = static_cast<double>(runtime.paint.list.instances.size());
}
BENCHMARK(BM_FrameWhileEverythingMoves)->Unit(benchmark::kMicrosecond);

}  // namespace
