#pragma once
// Layout read-back: views read element rectangles of the last commit by key
// (`read_layout`, view_context.h); after each build the commit computes the
// fresh answers, publishes them, and builds the view again while one
// changed by more than half a point, at most twice.
//
// Keys: a key or key path ("list/row"); "\x01window:" and a key for the
// rectangle in window coordinates; "\x01selection" for the rectangles of
// the selected text and the box around them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/view_context.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The rectangle a view sees for node `index`: its layout origin and size;
// with `window_coords` moved by the offsets of the viewports scrolling it,
// where it paints.
std::array<float, 4> node_view_rect(const WindowRuntimeCore& runtime, const NodeList& nodes,
                                    uint32_t index, bool window_coords);

// Whether a read's fresh answer differs from the one published: an answer
// that came or went; between two answers, the read's comparer, or else a
// move or resize of more than half a point.
bool layout_read_changed(const KeyedEntry& entry, const LayoutAnswer& old,
                         const LayoutAnswer& fresh);

// The text node holding a span (a link) that carries `key`, and the box
// around that span's shown text in window-rectangle coordinates (x0, y0, x1,
// y1); through the window's key index when `use_index`, else by a scan.
std::optional<std::pair<uint32_t, std::array<float, 4>>> layout_node_links(
    const WindowRuntimeCore& runtime, const NodeList& nodes, bool use_index, std::string_view key);

// The fresh answer for one layout read key: an element's rectangle, else
// that of a keyed span inside a text.
LayoutAnswer read_node_rect(WindowRuntimeCore& runtime, const NodeList& nodes, bool use_index,
                            std::string_view key);

// Computes every published layout read again against the window's current
// list (through the key index when the rule allows one), before a build.
void refresh_layout_reads(WindowRuntimeCore& runtime);

// Whether a layout read of the build now answers differently from what the
// window published (then the view must be built again); only then are the
// fresh answers published.
bool resolve_layout_reads(WindowRuntimeCore& runtime, const CommitInput& input);

// A rebuild pass: discards a built input and builds the view again against
// the window's tree, its rows too (what made the pass may change any row).
CommitInput rebuild_commit_input(WindowRuntimeCore& runtime, CommitInput input, ViewRef view);

// The settle loop after a build: while a layout read answers differently,
// discard the build and build again, at most twice; then forget the answers
// no read asks for any more.
CommitInput settle_layout_reads(WindowRuntimeCore& runtime, CommitInput input, ViewRef view);
// The same loop with the caller's rebuild: a commit of several layout
// passes builds again against its own last pass, not the window's tree.
CommitInput settle_layout_reads_by(WindowRuntimeCore& runtime, CommitInput input,
                                   const std::function<CommitInput(CommitInput)>& rebuild);

// Layout callbacks: kind 0 reports an element's rectangle in the window,
// kind 1 with the window's screen origin added.
enum class LayoutCallbackKind : uint8_t { window = 0, screen = 1 };

// Whether the node's element asked for layout callbacks of this kind
// (`on_rect`, `on_offset_rect`).
bool node_has_layout_callback(const RetainedNode& node, LayoutCallbackKind kind);

// The frame's layout-callback pass: queues an ElementRect (window) or
// ElementOffsetRect (screen) record for each element whose rectangle was
// never reported or moved by more than half a point since; small drifts add
// up until they pass that. A quiet pass records the rectangles and queues
// nothing. Returns whether it queued a record.
bool layout_read_pass(WindowRuntimeCore& runtime, bool quiet, LayoutCallbackKind kind);

// Records the window's screen origin; a change runs the screen pass and
// ends the window's quiet streak, so that the next frames report again.
bool set_window_origin(WindowRuntimeCore& runtime, float x, float y);

}  // namespace oskel
