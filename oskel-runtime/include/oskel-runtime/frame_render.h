#pragma once
// What the window host hands the renderer after a frame: the text system's
// glyph atlas pages as upload views (the renderer uploads their dirty rows
// and clears them).

#include <vector>

#include "oskel-render/renderer.h"
#include "oskel-text/text_system.h"

namespace oskel {

std::vector<GlyphPageUpload> glyph_page_uploads(TextSystem& text);

}  // namespace oskel
