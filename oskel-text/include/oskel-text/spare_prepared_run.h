#pragma once
// The prepared-run cache keeps one emptied run whose buffers the next new
// entry takes over, so that entries dropped by a re-break or a trim do not
// cost their allocations again.

#include <cstddef>

#include "oskel-text/prepared_runs.h"

namespace oskel {

// A run whose glyph memos took more than this is freed, never kept.
inline constexpr size_t kSpareGlyphBytes = 2'097'152;

// Keeps `run`, emptied, as the spare when it is small enough and holds more
// glyph room than the present spare; otherwise frees it.
void keep_spare_prepared_run(PreparedRunCache& cache, PreparedRun run);

// Removes every entry prepared for `layout` (a layout about to be re-broken
// in place), offering each to the spare; the estimate follows.
void drop_prepared_runs_of(PreparedRunCache& cache, const Layout* layout);

}  // namespace oskel
