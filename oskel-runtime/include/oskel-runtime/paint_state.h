#pragma once
// What the paint phase keeps on a window between frames: the paint build's
// list, its per-node tables and scratch storage (kept so that a steady frame
// allocates nothing), the cache layers and the paint-read listeners' last
// answers.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "oskel-motion/store.h"
#include "oskel-render/image_atlas.h"
#include "oskel-render/instance.h"
#include "oskel-runtime/cache_layer.h"
#include "oskel-runtime/cache_paint.h"
#include "oskel-runtime/color_glyph_pixels.h"
#include "oskel-runtime/hit_regions.h"
#include "oskel-runtime/paint_zoom.h"
#include "oskel-runtime/pill_paint.h"
#include "oskel-runtime/pixel_snap.h"
#include "oskel-runtime/pixels_watch.h"
#include "oskel-runtime/turn.h"
#include "oskel-text/decorations.h"
#include "oskel-text/glyph_cache.h"

namespace oskel {

// A clip with rounded corners (radii tl, tr, br, bl; negative: continuous).
struct RoundedClip {
  Vec4 rect;  // left, top, right, bottom
  Vec4 radii;
  bool operator==(const RoundedClip&) const = default;
};

// The paint state one node hands to its children.
struct NodePaintState {
  float opacity = 1;
  Vec4 clip = kUnboundedClip;
  // The rounded clip in force, when one is: records whose clip is its
  // rectangle carry its corners.
  std::optional<RoundedClip> rounded{};
  // What the window shows of the subtree: the clips of every enclosing
  // viewport, kept through the layers that reset `clip` (x0, y0, x1, y1).
  Vec4 reach = kUnboundedClip;
  float seen_opacity = 1;       // the node's opacity on screen, through layers too
  std::array<float, 4> fade{};  // edge fades of enclosing scroll viewports
  Vec4 fade_rect = kUnboundedClip;
  std::array<float, 2> scroll{};  // pixels the enclosing viewports moved the node by
  // Pixels the node itself was drawn away from where the viewports put it:
  // its stuck distance, or its place as a row of a moving stack.
  std::array<float, 2> own_shift{};
  SnapRecord snap;
  uint32_t turn_index = 0;  // 1-based into PaintFrame::turns; 0: not turned
  PaintZoom zoom;           // presence and scale zoom of the subtree
  // The subtree's zoom is animating: by its scale (icons rasterise in
  // quarter octaves), or by an enter or exit (icons keep their resting size).
  bool scaling = false;
  bool presence_scaling = false;
  // How far the node's and its ancestors' entrances or exits have come
  // (1: present), and whether that lies between gone and present; left at
  // 0 unless some node of the window has a presence of its own.
  float presence = 0;
  bool presence_in_flight = false;
};

struct LayerScopeEntry {
  uint32_t node = 0;
  size_t open_index = 0;
  size_t surfaces_at_open = 0;
  bool cache = false;  // the node's cache layer: closed by submitting it
};

// Per node: 1 when it or an ancestor is exiting; for one tree generation.
struct ExitCache {
  bool present = false;
  uint64_t generation = 0;
  std::vector<uint8_t> exiting;
};

// The cull mask of the last build's per-node arrays, made on first need:
// it holds until the next build rewrites them or the list changes.
struct CullMaskCache {
  std::optional<uint64_t> generation;  // the tree generation it was made for
  std::vector<uint8_t> unseen;
};

// The selected bytes [start, end) of node `node` (an index of the list).
struct SelectedRange {
  uint32_t node = 0;
  uint32_t start = 0, end = 0;
};

// A paint read: the painted rectangle and the rectangle the layout gives
// the node without its motion (x, y, w, h each).
struct PaintReadPair {
  Vec4 painted{};
  Vec4 stable{};
};

struct PaintFrame {
  PaintList list;
  // GPU springs are on for the window: the list's `spring_ids` tie each
  // record to the spring node of the tree node that painted it (see
  // gpu_motion.h); otherwise that list stays empty.
  bool gpu_springs = false;
  // Pixels of image elements, packed by the paint build, uploaded by the host.
  ImageAtlas images;
  PixelsWatch watched_pixels;  // the buffers behind `images`
  ColorGlyphPixels color_glyph_pixels;
  std::vector<NodePaintState> states;
  std::vector<uint8_t> painted;  // 1 for nodes the walk painted
  // 1 for painted nodes whose clipped rectangle reaches the window.
  std::vector<uint8_t> on_screen;
  // The tree generation the per-node arrays were built for; a commit that
  // rebuilds the list leaves them stale.
  std::optional<uint64_t> painted_generation;
  std::vector<Vec4> rects;  // window-space x, y, w, h per node
  // Per node: where its text records start and end in the list (for text
  // flights, which carry a node's glyphs away as they were painted).
  std::vector<std::array<uint32_t, 2>> text_ranges;
  // The window selection's bytes per selectable node, left by the selection
  // code before the build; the build draws their highlights.
  std::vector<SelectedRange> selected;
  std::vector<LayerScopeEntry> scopes;
  std::vector<GlyphQuad> quads;
  std::vector<DecorationBox> boxes;
  std::vector<InlineIcon> inline_icons;  // the icons inside the node's pills
  // How far each text's origin moves left, points, by node index and sorted
  // by it, closed by an entry past the last node; gathered as each build
  // starts.
  std::vector<KeyOffset> text_shifts;
  std::vector<NodeId> painted_ids;
  // The nodes painted outside every layer their ancestors open, keeping the
  // clip they inherit; gathered as each build starts.
  std::vector<NodeId> detached;
  std::vector<HitRegion> hit_regions;  // this frame's, in paint order
  std::vector<LinkRegion> link_regions;
  std::vector<LinkPiece> link_pieces;  // the links of the node being painted
  // Present while the window logs where filtered icons sample the glyph
  // atlas (x, row, page), emptied by every build.
  std::optional<std::vector<std::array<float, 3>>> atlas_samples;
  std::vector<Turn> turns;  // the turned nodes of this paint, in paint order
  PixelSnapState snap;
  ExitCache exit_cache;
  CullMaskCache cull_mask;
  // Cache layers: the window's stored pictures, this frame's decisions and
  // what they came to.
  LayerCache layer_cache;
  CacheFrame cache_frame;
  CacheLayerStats cache_stats;
  uint64_t glyphs = 0;               // text glyphs the last build looked at, drawn or not
  std::vector<uint64_t> cache_keys;  // the layers this frame opened
  // The rectangles each paint-read listener last heard (or was given
  // silently while the layout settled), by node.
  std::unordered_map<NodeId, PaintReadPair> paint_reads;
  // Some element of the last commit takes its live rectangle or listens for
  // paint reads; without one the paint walks the nodes for neither.
  bool layout_observers = false;
  uint64_t signature = 0;
  bool scale_settle = false;  // an icon was rasterised at a rounded scale
  bool video = false;         // a painted video plays on: the next frame shows its next picture
  bool encode_srgb = false;   // the target does not encode colours itself
};

// Records no spring node claimed follow node 0, which rests.
inline void pad_spring_ids(PaintFrame& paint) {
  if (paint.gpu_springs) paint.list.spring_ids.resize(paint.list.instances.size(), 0);
}

}  // namespace oskel
