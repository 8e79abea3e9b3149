#pragma once
// The layout step of a commit: the engine lays the window's layout store out
// for the window size, aspect boxes and anchored elements that fit on neither
// side of their target get a second, incremental computation, the results go
// into the retained nodes (with NodeIds and anchored positions), and every
// text node gets its text laid out at its final width.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "oskel-layout/layout_store.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/path_id_map.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-text/text_layout_cache.h"
#include "oskel-text/text_system.h"

namespace oskel {

struct MotionWorld;

struct ViewportScroll;

// The commit's layout context for one layout pass of a window.
struct LayoutCx {
  float window_width = 0, window_height = 0;  // points
  bool unbounded_height = false;              // the height follows the content
  float scale = 1.0f;
  TextSystem* text = nullptr;
  TextLayoutCache* text_layouts = nullptr;
  PathIdMap* path_ids = nullptr;
  NodeId* id_counter = nullptr;
  NodeIdMap* id_to_index = nullptr;
  // Where the window's viewports are scrolled: a long text is shaped where
  // its viewport shows it.
  const std::unordered_map<NodeId, ViewportScroll>* viewports = nullptr;
  // Receives the number of nodes laid out.
  uint32_t* node_count = nullptr;
};

// Lays the tree out from the root's layout node; `nodes` must have their
// layout indices. Returns nothing: store and nodes are changed in place.
void run_layout(LayoutCx& cx, LayoutStore& store, uint32_t root, NodeList& nodes);

// After the window's fonts changed: every node's text is laid out afresh at
// the next commit, and every measured size is computed again.
void forget_text_layouts(NodeList& nodes, LayoutStore& store);

// Lays the tree out without correction passes, write-back or text: the
// engine's computation for the window's available space.
void compute_store_layout(LayoutCx& cx, LayoutStore& store, uint32_t root, NodeList& nodes);

// Copies the layout results into the nodes, gives nodes without an id their
// NodeId, places anchored nodes and rebuilds the NodeId-to-index map.
void write_back_layout(LayoutCx& cx, const LayoutStore& store, NodeList& nodes);

// Where an anchored node of size (w, h) goes beside the target rect
// (x0, y0, x1, y1): on its side unless only the other side fits, aligned
// along the target's edge, kept 8 points inside the viewport.
std::array<float, 2> anchored_position(const AnchorSpec& spec, const std::array<float, 4>& target,
                                       float w, float h, float viewport_width,
                                       float viewport_height);

// The scale an anchored node takes over from its target's ancestors: as
// they were built, or, for the paint, as their scale tracks show them now.
float anchor_inherited_scale(const NodeList& nodes, uint32_t index);
float anchor_inherited_scale(const MotionWorld& world, const NodeList& nodes, uint32_t index);

// A rectangle (x0, y0, x1, y1) of node `index` as it shows under the scales
// of its ancestors: each scaled ancestor scales it about its transform
// origin (its centre unless set; an anchored ancestor's top left) where the
// ancestor shows, scrolled and stuck (as laid out without `viewports`), and
// an anchored ancestor starts the chain afresh.
std::array<float, 4> ancestor_scaled_rect(
    const NodeList& nodes, const std::unordered_map<NodeId, ViewportScroll>* viewports,
    uint32_t index, const std::array<float, 4>& rect, float window_width, float window_height);

// The first node before `index` whose key is `key`.
std::optional<uint32_t> anchor_target(const NodeList& nodes, uint32_t index, std::string_view key);

}  // namespace oskel
