#pragma once
// What the window host hands the renderer after a frame: the text system's
// glyph atlas pages as upload views (the renderer uploads their dirty rows
// and clears them); and what it hands back: the cached layers it holds.

#include <vector>

#include "oskel-render/renderer.h"
#include "oskel-text/text_system.h"

namespace oskel {

std::vector<GlyphPageUpload> glyph_page_uploads(TextSystem& text);

struct WindowRuntimeCore;

// After the renderer drew the window's frame: the cached layer pictures it
// still holds. The next paint build leaves out a cached subtree only when
// its picture is among them; a host that never reports keeps the pictures
// it was handed last.
void note_held_layers(WindowRuntimeCore& runtime, const Renderer& renderer);

}  // namespace oskel
