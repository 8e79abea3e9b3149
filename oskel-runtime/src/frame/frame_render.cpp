/*
 * Lists the pages of the glyph atlas for upload and passes the renderer the layer cache's
 * fingerprint store.
 */
#include "oskel-runtime/frame_render.h"

#include "oskel-runtime/window_runtime.h"

namespace oskel {

std::vector<GlyphPageUpload> glyph_page_uploads(TextSystem& text) {
  GlyphAtlas& atlas = text.glyph_atlas;
  std::vector<GlyphPageUpload> out;
  out.reserve(atlas.page_count());
  // The main page takes index 0, so atlas.pages[i] lands at i + 1.
  out.push_back({atlas.main.pixels, &atlas.main.dirty_rows});
  for (AtlasPage& page : atlas.pages) out.push_back({page.pixels, &page.dirty_rows});
  return out;
}

void note_held_layers(WindowRuntimeCore& runtime, const Renderer& renderer) {
  renderer.held_cache(runtime.paint.layer_cache.fingerprints);
}

}  // namespace oskel
