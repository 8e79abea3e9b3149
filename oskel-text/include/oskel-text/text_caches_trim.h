#pragma once
// The once-per-frame upkeep of a text system's glyph caches, run before any
// glyph of the frame is drawn: how many atlas pages to keep (recycling and
// dropping the rest), the pages' use flags, the prepared-run cache's frame
// counter and its trim by age and size, and the colour-glyph trim by use.

#include <cstdint>

namespace oskel {

struct TextSystem;

// `retained_pages` has bit min(page, 31) set for every atlas page that
// retained content still shows; such pages are never reset or dropped here
// and start the frame marked used.
void text_caches_trim(TextSystem& ts, uint32_t retained_pages);

}  // namespace oskel
