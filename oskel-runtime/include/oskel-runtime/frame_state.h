#pragma once
// What the frame and the paint phase keep on a window between frames: the
// clocks, the commit flags and counters, and the paint build's list, tables
// and scratch storage (kept so that a steady frame allocates nothing).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "oskel-render/instance.h"
#include "oskel-runtime/cache_layer.h"
#include "oskel-runtime/cache_paint.h"
#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/hit_regions.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/paint_zoom.h"
#include "oskel-runtime/pill_paint.h"
#include "oskel-runtime/pixel_snap.h"
#include "oskel-runtime/turn.h"
#include "oskel-runtime/wake_reasons.h"
#include "oskel-runtime/window_requests.h"
#include "oskel-text/decorations.h"
#include "oskel-text/glyph_cache.h"
#include "oskel/element.h"

namespace oskel {

struct Cx;
struct WindowRuntimeCore;
struct WindowRequests;
struct InputRecord;

// The wall time at which motion next needs a frame, and the frame-clock
// value it then needs.
struct WakeDeadline {
  double wall = 0;
  double clock = 0;
};

// The stall absorber's memory of the previous frame.
struct StallState {
  bool started = false;
  double previous_wall = 0;
  double previous_presented = 0;
  double drift = 0;
};

// The pending deadline of one keyed wake reason (a wall time also in
// `FrameState::wake_times`).
struct KeyedWake {
  WakeKey key = WakeKey::none;
  double at = 0;
};

struct FrameState {
  // The frame clock's origin (none: the fallback time counts), whether the
  // window wants another frame, and why it wakes.
  std::optional<std::chrono::steady_clock::time_point> clock_origin;
  double fallback_frame_time = 0.0;
  std::vector<double> wake_deadlines;
  bool needs_frame = true;
  bool commit_repair = false;
  // A frame applied text input: the host places the input method's
  // candidate area anew once the frame has painted the caret.
  bool text_input_changed = false;
  WakeReasons wake_reasons;

  // The application's view and its optional tick callback, which returns
  // whether it changed the application state.
  std::function<Element(Cx&)> view;
  std::function<bool(WindowRuntimeCore&, WindowRequests&, double)> tick;
  std::function<bool(WindowRuntimeCore&, const InputRecord&, WindowRequests&)> dispatch;
  // Under the virtual clock, called each frame with the new wall time so
  // that players and recorders follow it. The runner that builds the window
  // sets it; the runtime itself knows nothing of media.
  std::function<void(double)> media;

  double wall_time = 0;
  double frame_clock = 0;
  float carried_time = 0;
  double pending_scaled_step = 0;
  double lead = 0;
  std::optional<WakeDeadline> earliest_wake;
  std::vector<double> wake_times;      // ascending
  std::vector<KeyedWake> keyed_wakes;  // at most one per key
  StallState stall;
  // Set by the host when it ran the tick callback outside a full frame (at
  // that wall time); the next frame then skips the tick unless it reached a
  // wake time. The hold is what the frame took, for the host's pacing.
  std::optional<double> pre_tick;
  std::optional<double> pre_tick_hold;

  // 1 while the host shows the window: only then does motion that waits for
  // a later start schedule a wake.
  uint8_t active = 1;
  // Present when the window uses live values; other threads set it.
  std::shared_ptr<std::atomic<uint8_t>> live_flag;

  bool settle_requested = false;
  // A key handled between frames: the next frame commits for input.
  bool input_commit_pending = false;
  bool settling = false;
  bool hold_motion = false;
  bool held_motion = false;
  bool wants_frames = false;
  bool read_flag = false;
  uint64_t commit_count = 0;
  uint32_t read_streak = 0;
  uint32_t fill_streak = 0;
  CommitWhy seen_reasons;
  CommitWhy commit_reasons;
  uint64_t frames = 0;
};

// The paint state one node hands to its children.
struct NodePaintState {
  float opacity = 1;
  Vec4 clip = kUnboundedClip;
  // What the window shows of the subtree: the clips of every enclosing
  // viewport, kept through the layers that reset `clip` (x0, y0, x1, y1).
  Vec4 reach = kUnboundedClip;
  float seen_opacity = 1;       // the node's opacity on screen, through layers too
  std::array<float, 4> fade{};  // edge fades of enclosing scroll viewports
  Vec4 fade_rect = kUnboundedClip;
  std::array<float, 2> scroll{};  // pixels the enclosing viewports moved the node by
  SnapRecord snap;
  uint32_t turn_index = 0;  // 1-based into PaintFrame::turns; 0: not turned
  PaintZoom zoom;           // presence and scale zoom of the subtree
  // The subtree's zoom is animating: by its scale (icons rasterise in
  // quarter octaves), or by an enter or exit (icons keep their resting size).
  bool scaling = false;
  bool presence_scaling = false;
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
  std::vector<NodeId> painted_ids;
  std::vector<HitRegion> hit_regions;  // this frame's, in paint order
  std::vector<LinkRegion> link_regions;
  std::vector<LinkPiece> link_pieces;  // the links of the node being painted
  // Present while the window logs where filtered icons sample the glyph
  // atlas (x, row, page), emptied by every build.
  std::optional<std::vector<std::array<float, 3>>> atlas_samples;
  std::vector<Turn> turns;  // the turned nodes of this paint, in paint order
  PixelSnapState snap;
  ExitCache exit_cache;
  // Cache layers: the window's stored pictures, this frame's decisions and
  // what they came to.
  LayerCache layer_cache;
  CacheFrame cache_frame;
  CacheLayerStats cache_stats;
  std::vector<uint64_t> cache_keys;  // the layers this frame opened
  // The rectangles each paint-read listener last heard (or was given
  // silently while the layout settled), by node.
  std::unordered_map<NodeId, PaintReadPair> paint_reads;
  uint64_t signature = 0;
  bool scale_settle = false;  // an icon was rasterised at a rounded scale
  bool video = false;         // a painted video plays on: the next frame shows its next picture
  bool encode_srgb = false;   // the target does not encode colours itself
};

}  // namespace oskel
