#pragma once
// Which TextLayout a text node holds at its content width: its plain layout,
// its segment of a shared source, the text cut to the width with an ellipsis
// (at its end, middle or start), or clamped to its line limit with an
// ellipsis after the last line. Cut and clamped layouts are cached in the
// window's TextLayoutCache under the truncation key.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-text/text_layout_cache.h"
#include "oskel-text/text_measure.h"
#include "oskel-text/text_pieces.h"
#include "oskel-text/text_system.h"

namespace oskel {

struct ViewportScroll;

struct TextCx {
  TextSystem* text = nullptr;
  TextLayoutCache* cache = nullptr;
};

// The band of a text node's layout (layout pixels from its top) that its
// scroll viewport shows, with a viewport's height more on either side; none
// outside a viewport.
struct ShownBand {
  float top = 0, bottom = 0;
};
std::optional<ShownBand> text_shown_band(
    const NodeList& nodes, uint32_t node,
    const std::unordered_map<NodeId, ViewportScroll>& viewports, float scale);

// What a long text box's layout must shape now: the pieces at its selection
// and in the band its viewport shows; the rest of its text is estimated
// until it is needed. None for other texts, which are shaped whole.
std::optional<PieceFocus> text_piece_focus(const RetainedNode& node,
                                           std::optional<ShownBand> band = std::nullopt);

// Whether a long text box scrolled into text its layout has not shaped:
// the next commit shapes it.
bool long_texts_need_pieces(const NodeList& nodes, uint32_t count,
                            const std::unordered_map<NodeId, ViewportScroll>& viewports,
                            float scale);

// Gives `node` its text_layout at a content width in points, shaping the
// pieces of a long text that `band` shows.
void layout_element_text(TextCx& cx, RetainedNode& node, float width, float scale,
                         std::optional<ShownBand> band);

// Gives `node` its text_layout, text_truncated and text_cut for a content
// width in points; nothing for a node without text.
void layout_element_text(TextCx& cx, RetainedNode& node, float width, float scale);

// The width in points a text node's layout has inside its box: its
// rectangle less its insets, never below 0 (nor NaN).
float text_box_width(const RetainedNode& node);

// Lays a node's text out again, at once, in the box the last layout gave it:
// for a text that changed without a commit. Its old layout, cut and fit go.
void relayout_text_in_box(TextCx& cx, RetainedNode& node, float scale);

// Lays a live text out again in its box after a new value came, without
// keeping it in the text caches, which would otherwise hold an entry for
// every value a live text has shown.
void relayout_live_text(TextSystem& text, RetainedNode& node, float scale);

// Shows an edit field's display text in its record: the bytes shown before
// are wiped, and the record's precomputed layout key no longer holds.
void set_element_display_text(ElementText& text, std::string shown);

struct TruncatedLayout {
  TextLayout layout;
  uint64_t cut_start = 0, cut_end = 0;
};

// Cuts the text to `width` physical pixels with an ellipsis: at the end
// (mode 0), in the middle (1, the head keeps the odd cluster) or at the start
// (2); white space next to the cut goes.
TruncatedLayout truncate_text_to_width(TextCx& cx, const ElementText& text, float scale,
                                       float width);

struct TruncationKey {
  uint64_t shaping_key = 0;
  uint64_t key = 0;
};
// None for secure text, which is never cached under its content.
std::optional<TruncationKey> truncation_key(const ElementText& text, uint8_t kind, uint64_t count,
                                            uint8_t mode, float scale, float width);

// The runs of text[0, a) + "…" + text[b, end).
void remap_text_runs(uint64_t a, uint64_t b, const std::vector<StyleRun>& runs,
                     std::vector<StyleRun>& out);

// Before the layout of a commit: the previous nodes' layouts of long texts
// the new nodes edit are let go, so the new layout is the only holder and an
// edit changes it in place instead of copying the whole text's layout.
// `old_index` maps a NodeId to its index in `old_nodes`; the nodes of
// `memo_ranges` that kept their paths carry their texts unchanged.
void release_replaced_long_text_layouts(NodeList& old_nodes, const NodeList& new_nodes,
                                        const NodeIdMap& old_index,
                                        std::span<const ReusedRange> memo_ranges);

// After a rebuild: releases the old nodes' text layouts that the new tree
// replaces, and marks the cached layouts of texts that were edited (a small
// change of a long text, not a new text) for eviction at the next upkeep.
// `new_index` maps a NodeId to its index in `new_nodes`.
void release_edited_text_layouts(NodeList& old_nodes, const NodeList& new_nodes,
                                 const NodeIdMap& new_index, TextLayoutCache& cache,
                                 std::span<const ReusedRange> memo_ranges);

}  // namespace oskel
