#pragma once
// The draw window's header row: title, the pill of tools, ink colours,
// sizes and undo/redo, and the Copy and Save buttons.

#include <array>

#include "kiv-app/draw_window.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

// Built from the drawing and the window's content palette.
oskel::Element draw_header_view(const draw::DrawDoc& doc, const ui::Palette& palette);

// The palette by position, as the framework's small controls read it: the
// colours in the order `ui::Palette` declares them.
std::array<oskel::Color, 8> draw_control_palette(const ui::Palette& palette);

// A tool button: the hand stays out of annotations; any text edit ends and
// every tool but select empties the selection.
void choose_draw_tool(draw::DrawDoc& doc, draw::DrawTool tool);

}  // namespace kiv::app
