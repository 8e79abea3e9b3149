/*
 * Builds the upload list of the glyph atlas, main page first. The entries point at the atlas's own
 * dirty rows, so the atlas must outlive them.
 */
#include "oskel-runtime/frame_render.h"

namespace oskel {

std::vector<GlyphPageUpload> glyph_page_uploads(TextSystem& text) {
  GlyphAtlas& atlas = text.glyph_atlas;
  std::vector<GlyphPageUpload> out;
  out.reserve(atlas.page_count());
  out.push_back({atlas.main.pixels, &atlas.main.dirty_rows});
  for (AtlasPage& page : atlas.pages) out.push_back({page.pixels, &page.dirty_rows});
  return out;
}

}  // namespace oskel
