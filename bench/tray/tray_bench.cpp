// The UI thread's share of a tray refresh: the tray model for ten recent
// notes and ten dictations, its conversion into menu entries and native
// items, and the icon decoded again (the tray hands the result to its bus
// thread without waiting). Goal: under 1 ms. In the dev build (ASan, no
// optimisation) the tray model of kiv-core takes most of it.

#include <benchmark/benchmark.h>

#include <chrono>

#include "kiv-core/tray_menu.h"
#include "kiv-shell/menu_entries.h"
#include "kiv-shell/tray_icon.h"

namespace {

kiv::core::TrayState bench_state() {
  kiv::core::TrayState state;
  state.product = "Kiv";
  for (int i = 0; i < 10; ++i) {
    kiv::core::NoteRecord r;
    char id[7];
    std::snprintf(id, sizeof id, "%06d", i);
    r.file_name = std::string("2026-03-14-") + id + ".md";
    r.note.id = id;
    r.note.created = r.note.updated = "2026-03-14T09:00:00.000Z";
    r.body = "Call the plumber about the kitchen tap before the weekend, and ask about the boiler";
    state.notes.push_back(std::make_shared<const kiv::core::NoteRecord>(std::move(r)));
    state.dictations.push_back("A dictated sentence that was typed into another application " +
                               std::to_string(i));
  }
  state.capture.capture = {"Control+Shift+K"};
  state.capture.note = {"Control+Shift+N"};
  state.now =
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  state.autostart = 1;
  return state;
}

void BM_TrayRefreshOnTheUiThread(benchmark::State& bench) {
  const kiv::core::TrayState state = bench_state();
  for (auto _ : bench) {
    auto entries = kiv::shell::tray_menu_entries(kiv::core::tray_menu(state));
    std::vector<kiv::dbus::NativeMenuItem> native;
    kiv::shell::append_menu_entries(entries.entries, "tray0:1.", native);
    auto texts = kiv::core::tray_tooltip(state);
    auto icon = kiv::shell::tray_icon_image(kiv::shell::TrayIconStyle::drov);
    benchmark::DoNotOptimize(native);
    benchmark::DoNotOptimize(texts);
    benchmark::DoNotOptimize(icon);
  }
}
BENCHMARK(BM_TrayRefreshOnTheUiThread)->Unit(benchmark::kMicrosecond);

// Its two largest parts alone.

void BM_TrayModelOnly(benchmark::State& bench) {
  const kiv::core::TrayState state = bench_state();
  for (auto _ : bench) benchmark::DoNotOptimize(kiv::core::tray_menu(state));
}
BENCHMARK(BM_TrayModelOnly)->Unit(benchmark::kMicrosecond);

void BM_TrayIconOnly(benchmark::State& bench) {
  for (auto _ : bench)
    benchmark::DoNotOptimize(kiv::shell::tray_icon_image(kiv::shell::TrayIconStyle::drov));
}
BENCHMARK(BM_TrayIconOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
