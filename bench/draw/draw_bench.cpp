// The drawing's hot paths: the view's frame when nothing changed (one
// comparison) against a frame after an edit, rasterising 200 strokes at
// 1600 × 1200, and a 4096 × 4096 PNG export as the save thread runs it.

#include <benchmark/benchmark.h>

#include <cmath>

#include "kiv-draw/render.h"
#include "kiv-draw/view.h"

namespace {

using namespace kiv::draw;

// Each benchmark fills a document through add_strokes and then times one way of drawing it:
// render_view for the window, render_item into a pixmap, or render_png for the export. The two
// view benchmarks share their setup and differ only in the revision bump before each frame.
const ViewPalette kPalette{{0.9f, 0.9f, 0.9f, 1}, {0, 0, 0, 1}};

// Wavy strokes of 40 points spread over the area.
void add_strokes(DrawDoc& doc, int count, float width, float height) {
  // The phase depends on i, so neighbouring strokes have different shapes.
  for (int i = 0; i < count; ++i) {
    Pen pen;
    for (int k = 0; k < 40; ++k) {
      const float t = float(k) / 39;
      pen.points.push_back({t * 160, 20 * std::sin(t * 9 + float(i)), 0.5f});
    }
    DrawItem item;
    item.shape = std::move(pen);
    item.id = ++doc.next_id;
    // The offsets keep each stroke, 160 wide and swinging 20 up and down, inside the area. For i =
    // 10 at 800 x 600, x is 970 mod 620 = 350 and y is 610 mod 560 + 20 = 70.
    item.offset.x = std::fmod(float(i) * 97, width - 180);
    item.offset.y = std::fmod(float(i) * 61, height - 40) + 20;
    item.z = float(item.id);
    item.color = static_cast<InkColor>(i % 6);
    item.size = static_cast<InkSize>(i % 3);
    doc_put_item(doc, std::move(item));
  }
}

void BM_UnchangedFrame(benchmark::State& state) {
  DrawDoc doc = draw_new_doc(false);
  set_view_size(doc, 800, 600);
  add_strokes(doc, 50, 800, 600);
  // Drawn once before timing, so the first timed frame already has an earlier one to match.
  render_view(doc, kPalette, 2);
  for (auto _ : state) render_view(doc, kPalette, 2);
}
BENCHMARK(BM_UnchangedFrame);

void BM_FrameAfterAnEdit(benchmark::State& state) {
  DrawDoc doc = draw_new_doc(false);
  set_view_size(doc, 800, 600);
  add_strokes(doc, 50, 800, 600);
  render_view(doc, kPalette, 2);
  for (auto _ : state) {
    // Only the revision changes, so the strokes, and with them the work, stay the same in every
    // iteration.
    doc.revision += 1;
    render_view(doc, kPalette, 2);
  }
}
BENCHMARK(BM_FrameAfterAnEdit)->Unit(benchmark::kMillisecond);

void BM_Rasterise200Strokes(benchmark::State& state) {
  DrawDoc doc = draw_new_doc(false);
  add_strokes(doc, 200, 1600, 1200);
  auto pixmap = Pixmap::create(1600, 1200);
  // These are pointers to the items, so the document must not change while the loop uses them.
  const auto order = doc_items_in_paint_order(doc);
  for (auto _ : state) {
    // Repainting the paper first keeps strokes from building up over those of the last iteration.
    pixmap->fill(rgb_paint(paper_rgb(false), 1));
    for (const DrawItem* item : order) render_item(*pixmap, *item, {}, false, nullptr, 1);
  }
}
BENCHMARK(BM_Rasterise200Strokes)->Unit(benchmark::kMillisecond);

void BM_Export4096(benchmark::State& state) {
  DrawDoc doc = draw_new_doc(false);
  add_strokes(doc, 400, 3000, 3000);
  DrawItem frame;
  frame.shape = Box{3000, 3000};
  frame.id = ++doc.next_id;
  doc_put_item(doc, frame);
  for (auto _ : state) benchmark::DoNotOptimize(render_png(doc));
}
BENCHMARK(BM_Export4096)->Unit(benchmark::kMillisecond);

}  // namespace
