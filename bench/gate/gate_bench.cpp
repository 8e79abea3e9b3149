// The motion gate's costs. Goals: the check pass over a 10-second run
// (600 frames) of a window with 500 elements stays under 2 s; a frame whose
// paint list repeats the previous one costs a hash, not a raster.

#include <benchmark/benchmark.h>

#include <cmath>

#include "oskel-gate/checks.h"
#include "oskel-gate/recording.h"

namespace {

using namespace oskel;

// 500 elements in 50 rows of 10; the rows slide in, settle and one in ten
// fades, so the checks have real motion to look at.
GateRecording busy_recording(std::uint64_t frames, std::uint64_t rows) {
  GateRecording rec;
  rec.viewport = {1200, 800};
  rec.fps = 60;
  for (std::uint64_t f = 0; f < frames; ++f) {
    std::vector<NodeSnapshot> snapshots;
    for (std::uint64_t r = 0; r < rows; ++r) {
      const float t = std::min(1.0f, static_cast<float>(f) / 30.0f);
      NodeSnapshot row;
      row.path = "root/list/row" + std::to_string(r);
      row.rect = row.visible_rect = {40 * (1 - t), 16.0f * static_cast<float>(r), 1000, 16};
      row.fill = {0.2f, 0.2f, 0.2f, 1};
      row.opacity = r % 10 == 0 ? 0.5f + 0.5f * std::cos(static_cast<float>(f) * 0.05f) : 1;
      const std::uint64_t parent = snapshots.size();
      snapshots.push_back(row);
      for (std::uint64_t c = 0; c < 9; ++c) {
        NodeSnapshot cell;
        cell.parent = parent;
        cell.path = row.path + "/cell" + std::to_string(c);
        cell.text = "cell " + std::to_string(c);
        cell.rect =
            cell.visible_rect = {row.rect[0] + 100.0f * static_cast<float>(c), row.rect[1], 90, 16};
        snapshots.push_back(cell);
      }
    }
    gate_record_frame(rec, snapshots, {});
    rec.frame_reasons.push_back({});
    rec.instant.push_back(0);
  }
  return rec;
}

void CheckPass600Frames500Nodes(benchmark::State& state) {
  const GateRecording rec = busy_recording(600, 50);
  for (auto _ : state) benchmark::DoNotOptimize(motion_gate_check_all(rec));
}
BENCHMARK(CheckPass600Frames500Nodes)->Unit(benchmark::kMillisecond);

std::vector<Instance> paint_list(std::size_t count) {
  std::vector<Instance> list;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t column = i % 40, row = i / 40;  // 40 boxes a row
    list.push_back(Instance::rounded_rect(
        {static_cast<float>(column) * 60, static_cast<float>(row) * 40, 50, 30}, {},
        {0.3f, 0.3f, 0.3f, 1}));
  }
  return list;
}

// A frame with a new paint list is rasterised.
void RasterNewPaintList(benchmark::State& state) {
  const std::vector<Instance> list = paint_list(600);
  for (auto _ : state) benchmark::DoNotOptimize(rasterize_frame(list, {}, 1200, 800, 2));
}
BENCHMARK(RasterNewPaintList)->Unit(benchmark::kMicrosecond);

// A repeated paint list shares the previous frame's raster: a hash of the
// list and the filing, against a full raster above.
void RasterRepeatedPaintList(benchmark::State& state) {
  const std::vector<Instance> list = paint_list(600);
  GateRecording rec;
  rec.viewport = {1200, 800};
  for (auto _ : state) {
    gate_record_frame(rec, {}, {});
    gate_record_raster(rec, gate_frame_raster(rec, list, {}, 2));
  }
}
BENCHMARK(RasterRepeatedPaintList)->Unit(benchmark::kMicrosecond);

}  // namespace
