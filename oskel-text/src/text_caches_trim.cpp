/*
 * Trims the glyph atlas, the prepared runs and the colour glyphs of a TextSystem, one after
 * another and independently. Caches that have outgrown their limits give up old or unused
 * contents, and the marks of use are moved on so that the next trim judges by what happened since
 * this one. Atlas pages named in the caller's mask keep their contents.
 */
#include "oskel-text/text_caches_trim.h"

#include <algorithm>
#include <vector>

#include "oskel-text/spare_prepared_run.h"
#include "oskel-text/text_system.h"

namespace oskel {

namespace {

constexpr uint64_t kKeepAreaUnit = uint64_t(1) << 21;
constexpr size_t kPreparedEntryLimit = 4096;
constexpr uint64_t kPreparedByteLimit = 8'388'608;
constexpr size_t kPreparedEntryTarget = 3072;
constexpr uint64_t kPreparedByteTarget = 6'291'456;
constexpr uint64_t kColorByteLimit = 16'777'216;

bool retained(uint32_t mask, uint32_t page) {
  // Pages from 31 up share the top bit, since shifting a 32-bit value by 32 or more is undefined.
  return mask & (1u << std::min(page, 31u));
}

void trim_atlas(GlyphAtlas& atlas, uint32_t mask) {
  uint64_t used = 0;
  uint32_t full = 0;
  for (uint32_t p = 0; p < atlas.page_count(); ++p) {
    used += atlas.page(uint16_t(p)).used_area;
    full += atlas.page(uint16_t(p)).full ? 1 : 0;
  }
  // Between 2 and 8 pages, by the area counted since the last trim: 5,000,000 divided by 2,097,152
  // gives 2, so 4 pages are kept.
  const uint32_t keep = 2 + uint32_t(std::min<uint64_t>(used / kKeepAreaUnit, 6));
  const auto n = uint32_t(atlas.pages.size());

  if (n >= keep || full >= keep) {
    // At most one full page in the kept range is reset per trim: the one with the lowest stamp
    // that is not retained.
    std::optional<uint16_t> oldest;
    for (uint32_t p = 0; p < std::min(keep, n + 1); ++p) {
      const AtlasPage& page = atlas.page(uint16_t(p));
      if (!page.full || retained(mask, p)) continue;
      if (!oldest || page.stamp < atlas.page(*oldest).stamp) oldest = uint16_t(p);
    }
    if (oldest) atlas_reset_page(atlas, *oldest);
  }
  if (n >= keep) {
    for (uint32_t p = keep; p <= n; ++p) {
      if (!retained(mask, p) && !atlas.page(uint16_t(p)).empty())
        atlas_reset_page(atlas, uint16_t(p));
    }
    // Pages leave from the end alone, so the indices of the others hold. A retained or non-empty
    // last page stops the loop.
    while (atlas.page_count() > keep) {
      const uint32_t last = atlas.page_count() - 1;
      if (retained(mask, last) || !atlas.page(uint16_t(last)).empty()) break;
      atlas.pages.pop_back();
    }
  }
  for (uint32_t p = 0; p < atlas.page_count(); ++p) {
    AtlasPage& page = atlas.page(uint16_t(p));
    page.used_last_frame = page.used_this_frame;
    page.used_this_frame = retained(mask, p);
    page.used_area = 0;
  }
}

void trim_prepared_runs(PreparedRunCache& cache) {
  ++cache.frame;
  cache.spare.reset();
  // What goes may leave its buffers to the spare.
  bool removed = false;
  for (auto it = cache.entries.begin(); it != cache.entries.end();) {
    if (!it->second.layout.expired()) {
      ++it;
      continue;
    }
    // it++ steps on before extract() takes the node out, after which the old iterator could not be
    // advanced.
    keep_spare_prepared_run(cache, std::move(cache.entries.extract(it++).mapped()));
    removed = true;
  }
  if (removed) {
    cache.estimated_bytes = 0;
    for (const auto& [key, run] : cache.entries)
      cache.estimated_bytes += prepared_run_estimate(run);
  }
  if (cache.entries.empty() ||
      (cache.entries.size() <= kPreparedEntryLimit && cache.estimated_bytes <= kPreparedByteLimit))
    return;
  std::vector<std::pair<uint64_t, PreparedRunKey>> by_age;
  by_age.reserve(cache.entries.size());
  for (const auto& [key, run] : cache.entries) by_age.emplace_back(run.last_used, key);
  std::sort(by_age.begin(), by_age.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Once over a limit, the least recently used runs go until both lower targets are met: 4097
  // entries shrink to 3072 or fewer, which leaves room before the next eviction.
  for (const auto& [age, key] : by_age) {
    if (cache.estimated_bytes <= kPreparedByteTarget &&
        cache.entries.size() <= kPreparedEntryTarget)
      break;
    auto it = cache.entries.find(key);
    cache.estimated_bytes -= std::min(cache.estimated_bytes, prepared_run_estimate(it->second));
    keep_spare_prepared_run(cache, std::move(cache.entries.extract(it).mapped()));
  }
}

void trim_color_glyphs(ColorGlyphCache& cache) {
  if (cache.bytes > kColorByteLimit &&
      std::erase_if(cache.entries, [](const auto& e) { return !e.second.used; }) > 0) {
    // entry.image counts from 1, so the surviving images are packed anew and the entries
    // renumbered to match.
    std::vector<std::shared_ptr<const GlyphImage>> images;
    images.reserve(cache.entries.size());
    uint64_t bytes = 0;
    for (auto& [key, entry] : cache.entries) {
      images.push_back(cache.images[entry.image - 1]);
      entry.image = uint32_t(images.size());
      bytes += uint64_t(entry.width) * entry.height * 4;
    }
    cache.images = std::move(images);
    cache.bytes = bytes;
  }
  for (auto& [key, entry] : cache.entries) entry.used = false;
}

}  // namespace

void text_caches_trim(TextSystem& ts, uint32_t retained_pages) {
  trim_atlas(ts.glyph_atlas, retained_pages);
  trim_prepared_runs(ts.prepared_runs);
  trim_color_glyphs(ts.color_glyphs);
}

}  // namespace oskel
