#pragma once
// Nodes whose exit animation runs stay in the node list; everything that
// looks for live nodes skips them and their descendants. The paint phase
// rebuilds a per-node cache of that answer once per frame. A modal element
// limits input to itself and what belongs to it.

#include <cstdint>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Whether node `index` or an ancestor is exiting (scene presence phase 2).
bool is_in_exiting_subtree(const WindowRuntimeCore& runtime, uint32_t index);

// One pass over the list (parents precede children), stamped with the tree
// generation; valid until the list changes.
void rebuild_exit_cache(WindowRuntimeCore& runtime);

// The modal root (the last shown node whose element is modal, with every
// ancestor in the scene) and the interactive mask: without a modal root
// every node may take input; with one, the nodes from it on, and earlier
// ones whose parent or anchor target may. Leaving nodes never may.
void build_exit_mask(WindowRuntimeCore& runtime);

// Widens a scope's mask (one byte per node, 1 inside) by the nodes attached
// to it: those anchored to a node inside, and their descendants. Leaving
// nodes are never attached.
void mark_attached_nodes(const WindowRuntimeCore& runtime, std::vector<uint8_t>& mask);

// One byte per node from the last paint: 1 when nobody can see the node
// (drawn at an opacity below 1/512, or neither it nor a descendant reached
// the window), else 0. Empty when the paint is older than the list.
std::vector<uint8_t> motion_cull_mask(const WindowRuntimeCore& runtime);
void motion_cull_mask_into(const WindowRuntimeCore& runtime, std::vector<uint8_t>& mask);

// The same mask, made at most once from one build's arrays and shared by
// the passes that ask before and after the build: the next build, or a
// new list, makes it stale.
const std::vector<uint8_t>& frame_cull_mask(WindowRuntimeCore& runtime);

// The same mask for the list a commit is replacing, made once in the
// commit and shared by its passes; asked only before the new list goes in.
const std::vector<uint8_t>& commit_hidden_mask(WindowRuntimeCore& runtime);

// Leaving nodes nobody can see finish their exit at once: an exiting node
// masked above, and not the landing place of a pending flight, leaves the
// scene with its subtree. Returns whether any did.
bool finish_unseen_exits(WindowRuntimeCore& runtime);

// Entering nodes nobody can see show at once: a node this frame's paint drew
// while it entered, of which neither it nor a descendant reached the window,
// and not the landing place of a pending flight, skips its entrance, so that
// no frames are drawn for it. Returns whether any did.
bool enter_unseen_entries(WindowRuntimeCore& runtime);

// Whether node `index` may take input, by the last interactive mask (every
// node may when the mask was not built for this list).
bool node_accepts_input(const WindowRuntimeCore& runtime, uint32_t index);

}  // namespace oskel
