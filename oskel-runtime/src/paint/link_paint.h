#pragma once
// Links inside painted text: where each link's pieces lie as drawn, which
// link the pointer is over or holds pressed, and the paints a link in one of
// those states takes instead of its own (glyph colour, background,
// underline, outline).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "oskel-runtime/hit_regions.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-text/decorations.h"

namespace oskel {

struct WindowRuntimeCore;

// The pieces of every link of the node's text laid out from `origin`
// (device pixels), links in order, pieces in line order. A cut text maps
// each link onto what it shows; a link cut away entirely has no piece.
void link_pieces(const RetainedNode& node, std::array<float, 2> origin,
                 std::vector<LinkPiece>& out);

// The pieces where they are drawn when their text is drawn `zoom` times as
// big about `origin` (device pixels).
void zoom_link_pieces(std::vector<LinkPiece>& pieces, std::array<float, 2> origin, float zoom);

struct LinkStates {
  std::optional<uint32_t> hovered = std::nullopt;
  bool pressed = false;  // the hovered link is held pressed
  std::optional<uint32_t> focused = std::nullopt;
  bool operator==(const LinkStates&) const = default;
};

// The node's link states this frame: the link under the pointer while the
// node is the hover target, pressed while a held press on the node began on
// that same link, and focused when it is the focused text's current link
// while the focus ring shows.
LinkStates node_link_states(const WindowRuntimeCore& runtime, const RetainedNode& node,
                            const std::vector<LinkPiece>& pieces);

// What a link in a state paints instead of its own look, over the shown
// byte range [start, end).
struct LinkPaintOverride {
  LinkStyle paints;
  uint32_t link = 0;
  uint32_t start = 0, end = 0;
};

// One override per link in a state: pressed takes the pressed paints with
// the hover paints where those are unset, hovered the hover paints, focused
// the focus paints over the hover ones, and a focused link with no paint at
// all an outline in `fallback_color` (the colour of the text at the link).
void link_paint_overrides(const ElementText& text, const LinkStates& states,
                          const std::optional<std::pair<uint64_t, uint64_t>>& cut,
                          std::vector<LinkPaintOverride>& out);

// Backgrounds, underlines and outlines of the overridden links as text
// boxes, one per piece (pieces of one link within 1.5 pixels on a line are
// merged); an underline lies where the text's own underlines do. `scale`
// turns points into pixels.
void link_override_boxes(const std::vector<LinkPaintOverride>& overrides,
                         const std::vector<LinkPiece>& pieces, float scale,
                         std::vector<DecorationBox>& out);

// The glyph colour of the first override over byte `offset` that sets one.
std::optional<Color> link_glyph_color(const std::vector<LinkPaintOverride>& overrides,
                                      uint32_t offset);

}  // namespace oskel
