/*
 * Works out which nodes are leaving, which accept input and which cannot be seen, mostly as byte
 * masks with one entry per node index. The input mask follows from the topmost modal node and what
 * is attached to it. The unseen masks come from the results of the last paint and are left empty
 * when those do not fit the current tree. The closing functions use them to end exits and entries
 * that nobody can see.
 */
#include "oskel-runtime/exit_mask.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "motion/fold_hold.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/store.h"

namespace oskel {
namespace {

bool exiting_itself(const WindowRuntimeCore& runtime, const RetainedNode& node) {
  const auto index = scene_node_index(runtime.motion, node.node_id);
  return index && runtime.motion.scene.nodes[*index].phase == kExiting;
}

// The bytes are indexed by node, so they hold only for the tree generation and node count they
// were built with.
bool cache_valid(const WindowRuntimeCore& runtime) {
  const ExitCache& c = runtime.paint.exit_cache;
  return c.present && c.generation == runtime.tree.tree_generation &&
         c.exiting.size() == runtime.tree.nodes.size();
}

}  // namespace

// Reads the cache when it is valid and otherwise climbs the parents, one scene lookup per step. A
// node counts as leaving when it or any ancestor is.
bool is_in_exiting_subtree(const WindowRuntimeCore& runtime, uint32_t index) {
  if (index >= runtime.tree.nodes.size())
    render_stop("runtime/paint/exit_mask: node index at or beyond the node count");
  if (cache_valid(runtime)) return runtime.paint.exit_cache.exiting[index] != 0;
  for (std::optional<uint32_t> i = index; i; i = runtime.tree.nodes[*i].parent) {
    if (exiting_itself(runtime, runtime.tree.nodes[*i])) return true;
  }
  return false;
}

void rebuild_exit_cache(WindowRuntimeCore& runtime) {
  ExitCache& c = runtime.paint.exit_cache;
  // Cleared first, so that is_in_exiting_subtree climbs the parents when called during the build
  // instead of reading half-built bytes.
  c.present = false;
  std::vector<uint8_t> bytes = std::move(c.exiting);
  bytes.clear();
  bytes.reserve(runtime.tree.nodes.size());
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    bool exiting = false;
    if (node.parent) {
      // A parent earlier in the list already has its byte, which stands for its whole chain: node
      // 5 with parent 2 reads bytes[2]. A parent later in the list has none yet, so its chain is
      // climbed.
      exiting = *node.parent < i ? bytes[*node.parent] != 0
                                 : is_in_exiting_subtree(runtime, *node.parent);
    }
    if (!exiting) exiting = exiting_itself(runtime, node);
    bytes.push_back(exiting ? 1 : 0);
  }
  c.exiting = std::move(bytes);
  c.generation = runtime.tree.tree_generation;
  c.present = true;
}

// Picks the last modal node in the list that is not leaving and whose whole ancestor chain is in
// the scene, then closes input for the nodes before it. With 6 nodes and the modal at 4 the mask
// starts as 0 0 0 0 1 1, after which attached nodes are opened again. Without such a modal every
// node stays open.
void build_exit_mask(WindowRuntimeCore& runtime) {
  const NodeList& nodes = runtime.tree.nodes;
  const auto n = static_cast<uint32_t>(nodes.size());
  const auto in_scene_to_root = [&](uint32_t i) {
    for (std::optional<uint32_t> at = i; at; at = nodes[*at].parent) {
      if (!scene_node_index(runtime.motion, nodes[*at].node_id)) return false;
    }
    return true;
  };
  runtime.focus.modal_root.reset();
  for (uint32_t i = n; i-- > 0;) {
    const RetainedNode& node = nodes[i];
    if (!node.props || !node.props->modal() || is_in_exiting_subtree(runtime, i)) continue;
    if (!in_scene_to_root(i)) continue;
    runtime.focus.modal_root = i;
    break;
  }
  std::vector<uint8_t>& mask = runtime.focus.interactive_mask;
  mask.assign(n, 1);
  if (!runtime.focus.modal_root) return;
  std::fill(mask.begin(), mask.begin() + *runtime.focus.modal_root, 0);
  mark_attached_nodes(runtime, mask);
}

// Opens a node whose anchor key names an open node or whose parent is open, and repeats until a
// pass changes nothing, since a node opened late in the list can open one before it. Bytes only go
// from 0 to 1, so the passes come to an end. Leaving nodes are not opened here.
void mark_attached_nodes(const WindowRuntimeCore& runtime, std::vector<uint8_t>& mask) {
  const NodeList& nodes = runtime.tree.nodes;
  const auto n = static_cast<uint32_t>(std::min(nodes.size(), mask.size()));
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t k = 0; k < n; ++k) {
      if (mask[k] || is_in_exiting_subtree(runtime, k)) continue;
      const RetainedNode& node = nodes[k];
      const NodeRare& rare = node.rare_or_empty();
      bool reach = false;
      if (rare.anchor && rare.anchor->anchor_key) {
        const std::string& target = *rare.anchor->anchor_key;
        for (uint32_t t = 0; t < n && !reach; ++t) {
          reach = mask[t] && nodes[t].key && *nodes[t].key == target;
        }
      }
      if (!reach && node.parent) reach = mask[*node.parent] != 0;
      if (reach) {
        mask[k] = 1;
        changed = true;
      }
    }
  }
}

bool node_accepts_input(const WindowRuntimeCore& runtime, uint32_t index) {
  const std::vector<uint8_t>& mask = runtime.focus.interactive_mask;
  // A mask whose length does not fit the tree says nothing about its nodes, so each then accepts
  // input.
  return mask.size() != runtime.tree.nodes.size() || index >= mask.size() || mask[index] != 0;
}

namespace {

bool paint_matches_list(const WindowRuntimeCore& runtime) {
  const PaintFrame& paint = runtime.paint;
  const size_t n = runtime.tree.nodes.size();
  // The paint's arrays are read by node index, so their lengths must fit as well as the
  // generation.
  return paint.painted_generation == runtime.tree.tree_generation && paint.on_screen.size() == n &&
         paint.states.size() == n && paint.painted.size() == n;
}

// A node shows when it or anything below it reaches the window; each
// ancestor is marked once.
std::vector<uint8_t> shown_with_descendants(const WindowRuntimeCore& runtime) {
  const NodeList& nodes = runtime.tree.nodes;
  const PaintFrame& paint = runtime.paint;
  const size_t n = nodes.size();
  std::vector<uint8_t> shown = paint.on_screen;
  for (size_t i = 0; i < n; ++i) {
    if (paint.on_screen[i] != 1) continue;
    // The climb may stop at a marked ancestor: either an earlier climb marked it and dealt with
    // those above, or the paint did and its own turn in the outer loop does so.
    for (auto p = nodes[i].parent; p && *p < n && shown[*p] != 1; p = nodes[*p].parent) {
      shown[*p] = 1;
    }
  }
  return shown;
}

bool awaits_flight(const WindowRuntimeCore& runtime, NodeId id) {
  const std::vector<PendingFlight>& flights = runtime.moves.flights;
  return std::any_of(flights.begin(), flights.end(),
                     [&](const PendingFlight& f) { return f.node == id; });
}

}  // namespace

// Writes 1 for a node that cannot be seen and 0 for the others. An empty mask means the last paint
// does not describe this tree, so callers must test their index against the size.
void motion_cull_mask_into(const WindowRuntimeCore& runtime, std::vector<uint8_t>& mask) {
  constexpr float kUnseen = 1.0f / 512;
  const PaintFrame& paint = runtime.paint;
  const size_t n = runtime.tree.nodes.size();
  mask.clear();
  if (!paint_matches_list(runtime)) return;
  const std::vector<uint8_t> shown = shown_with_descendants(runtime);
  mask.resize(n, 0);
  for (size_t i = 0; i < n; ++i) {
    // The negated comparison also counts an opacity that is not a number as unseen. An opacity of
    // 0.001 is below the limit, 0.002 is above it.
    mask[i] = !(paint.states[i].seen_opacity >= kUnseen) || shown[i] == 0 ? 1 : 0;
  }
}

std::vector<uint8_t> motion_cull_mask(const WindowRuntimeCore& runtime) {
  std::vector<uint8_t> mask;
  motion_cull_mask_into(runtime, mask);
  return mask;
}

const std::vector<uint8_t>& frame_cull_mask(WindowRuntimeCore& runtime) {
  CullMaskCache& cache = runtime.paint.cull_mask;
  // Made at most once per tree generation; the returned reference shows the new contents after the
  // next rebuild.
  if (cache.generation != runtime.tree.tree_generation) {
    motion_cull_mask_into(runtime, cache.unseen);
    cache.generation = runtime.tree.tree_generation;
  }
  return cache.unseen;
}

const std::vector<uint8_t>& commit_hidden_mask(WindowRuntimeCore& runtime) {
  CommitScratch& scratch = runtime.tree.commit_scratch;
  // The exchange sets the flag and reports its old value, so only the first call makes the mask
  // until the flag is cleared again.
  if (!std::exchange(scratch.hidden_made, true)) motion_cull_mask_into(runtime, scratch.hidden);
  return scratch.hidden;
}

// Removes the scene subtree of each leaving node that is out of sight, rather than let its exit
// play out. Returns whether anything was removed.
bool finish_unseen_exits(WindowRuntimeCore& runtime) {
  MotionWorld& world = runtime.motion;
  const std::vector<uint8_t>* mask = nullptr;  // asked for when a leaving node needs it
  bool removed = false;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const NodeId id = runtime.tree.nodes[i].node_id;
    if (scene_presence_state(world, id).phase != kExiting) continue;
    // A flight about to land here may still bring the node into view.
    if (awaits_flight(runtime, id)) continue;
    // A row folding away keeps its place in the fold until its exit ends.
    if (fold_hold_lists(runtime.moves.row_motion.fold_holds, id)) continue;
    if (!mask) mask = &frame_cull_mask(runtime);
    // With an empty mask nothing is known to be unseen, so the exit goes on.
    if (i >= mask->size() || !(*mask)[i]) continue;
    // Looked up anew for each node, because a removal earlier in this loop can have taken this one
    // out of the scene.
    if (const auto index = scene_node_index(world, id)) {
      scene_remove_subtree(world, *index);
      removed = true;
    }
  }
  return removed;
}

bool enter_unseen_entries(WindowRuntimeCore& runtime) {
  MotionWorld& world = runtime.motion;
  if (!paint_matches_list(runtime)) return false;
  // An entering node's presence track runs, so only the running tracks are
  // looked at.
  std::vector<NodeId> unseen;
  std::optional<std::vector<uint8_t>> shown;  // made once, when an entering node needs it
  for (const std::uint32_t slot : world.store.active) {
    const TrackRecord& track = world.store.tracks[slot];
    if (track.prop != prop::kPresence) continue;
    if (scene_presence_state(world, track.node).phase != kEntering) continue;
    const std::optional<uint32_t> index = runtime.tree.id_to_index.find(track.node);
    // A node the last paint did not reach has no verdict on its visibility yet and is left alone.
    if (!index || *index >= runtime.paint.painted.size() || !runtime.paint.painted[*index])
      continue;
    if (awaits_flight(runtime, track.node)) continue;
    if (!shown) shown = shown_with_descendants(runtime);
    if ((*shown)[*index] == 0) unseen.push_back(track.node);
  }
  // Done after the loop so that the active track list is not altered while it is being walked.
  for (const NodeId id : unseen) scene_enter_on_first_paint(world, id);
  return !unseen.empty();
}

}  // namespace oskel
