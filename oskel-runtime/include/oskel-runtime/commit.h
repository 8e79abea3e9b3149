#pragma once
// The commit of one window: the view builds its element tree, flatten turns
// it into retained nodes with layout nodes, the layout pass lays them out,
// and apply installs the new list, brings the motion scene and the window's
// tables in line with it and repairs focus. Motion is not animated here:
// every property goes to the scene through its *_now setters.
//
//   WindowRuntimeCore window = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
//   auto view = [&](Cx& cx) { return Element().key("main").child(...); };
//   run_commit(window, view, requests);

#include <optional>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/view_context.h"
#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// One commit pass; afterwards the window holds the node list of its view.
void run_commit(WindowRuntimeCore& runtime, ViewRef view, WindowRequests& requests);

// A relayout of the current tree for the window's present size, without
// asking the view: every node is carried over and laid out again. None when
// the tree cannot be relaid alone (nothing committed yet, the scale changed,
// a hosted stage, nodes that need a fresh build, a virtual list whose rows no
// longer fill its viewport); then the commit builds the view.
std::optional<CommitInput> relayout_commit_input(WindowRuntimeCore& runtime);

// The layout context of the window's commits.
LayoutCx commit_layout_cx(WindowRuntimeCore& runtime);

// Whether a node's layout needs its element again (an aspect box, a fitted
// anchor, an image ratio): such a tree is never laid out nor scrolled
// without the view.
bool node_layout_bound(const RetainedNode& node);

// Whether a node's text is still moving without the view: a live text, or
// one whose words are still being revealed. A list row holding one is built
// again rather than remounted.
bool node_text_bound(const WindowRuntimeCore& runtime, const RetainedNode& node);

// Whether the last commit's view still stands for the window: built at the
// scale and in the appearance the window has now, and no playground stage,
// which may swap its content at any frame. A commit that only relays or
// only scrolls needs it.
bool commit_same_view(const WindowRuntimeCore& runtime);

// The context a view build receives, made from the window for each build;
// it takes the window's pending reset. The wide one serves the layout of a
// window that fits its content, laid out to its own height.
Cx view_context_new(WindowRuntimeCore& runtime);
Cx view_context_new_wide(WindowRuntimeCore& runtime);

// What a view build does with the text layouts the last tree showed for
// texts it edits: a build that settles layout reads lets them go before its
// layout, so that the edited text is laid out alone and its old cached
// layouts are dropped at the next upkeep.
enum class EditedTextLayouts : uint8_t { keep, release };

// The view build: runs the view, checks sibling keys, flattens and lays out.
CommitInput build_commit_input(WindowRuntimeCore& runtime, ViewRef view,
                               EditedTextLayouts edited = EditedTextLayouts::keep);

// Hands a built input that will not be applied back to the runtime: its
// layout store and buffers serve the next build.
void return_commit_input(WindowRuntimeCore& runtime, CommitInput input);

// Whether the window needs another frame for work it has queued.
bool runtime_has_pending_work(const WindowRuntimeCore& runtime);

// Installs a built input: carries motion state, swaps the lists, upkeep.
void apply_commit(WindowRuntimeCore& runtime, CommitInput input, const WindowRequests& requests);

// Gives back what a discarded build borrowed from the window: path texts to
// the current list, storage to the spare list, the store to the window.
void commit_swap_nodes(WindowRuntimeCore& runtime, CommitInput input);

}  // namespace oskel
