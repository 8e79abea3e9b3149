/*
 * Recycles the buffers of removed cache entries: drop_prepared_runs_of takes out a layout's
 * entries and offers each to keep_spare_prepared_run, which holds at most one.
 */
#include "oskel-text/spare_prepared_run.h"

namespace oskel {

void keep_spare_prepared_run(PreparedRunCache& cache, PreparedRun run) {
  const size_t room = run.glyphs.capacity();
  if (room * sizeof(GlyphMemo) > kSpareGlyphBytes) return;
  // Of two candidates the one with more glyph room stays.
  if (cache.spare && cache.spare->glyphs.capacity() >= room) return;
  // Clearing drops the contents but keeps the capacity, which is the point of a spare.
  run.levels.clear();
  run.line_slots.clear();
  run.line_origins.clear();
  run.glyphs.clear();
  run.fonts.clear();
  run.coords.clear();
  run.layout = Weak<Layout>{};
  cache.spare = std::move(run);
}

void drop_prepared_runs_of(PreparedRunCache& cache, const Layout* layout) {
  bool removed = false;
  for (auto it = cache.entries.begin(); it != cache.entries.end();) {
    if (it->first.layout != layout) {
      ++it;
      continue;
    }
    // The iterator steps on before extract invalidates the element it pointed to.
    auto node = cache.entries.extract(it++);
    keep_spare_prepared_run(cache, std::move(node.mapped()));
    removed = true;
  }
  if (!removed) return;
  cache.estimated_bytes = 0;
  for (const auto& [key, run] : cache.entries) cache.estimated_bytes += prepared_run_estimate(run);
}

}  // namespace oskel
