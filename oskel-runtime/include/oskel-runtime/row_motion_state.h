#pragma once
// What a window keeps for the row motion of its virtual stacks: per row its
// animated extent (a row unfolds from nothing, folds away when removed,
// springs to a new height), per stack the merged row order of the last
// commit with the rows still folding, the reorder offsets of rows that
// changed places and the settle window after a width change. row_motion.h
// runs it.

#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oskel-motion/growth_follower.h"
#include "oskel-runtime/node_id_map.h"

namespace oskel {

struct RowMotion {
  // value: the extent shown, goal: the extent laid out. A row with a
  // transition of its own moves by it (the track's own spring); any other
  // moves by the spring it inherits from its stack, below.
  GrowthFollower track;
  float spring_duration = 0.3f;
  float spring_bounce = 0;
  // The extent above which the value is held while shrinking.
  float limit = std::numeric_limits<float>::infinity();
  float fold_start = 0;  // the extent a removed row folds away from
  // While set, the row folds at `fold_scale` of its pace: the share of the
  // fold its viewport has no room left to take up.
  uint8_t fold_on = 0;
  float fold_scale = 1;
  uint8_t grow_only = 0;
  uint8_t fold_reveal = 0;
  uint8_t was_grow_only = 0;
};

// Where a row paints while its stack moves: `shift` points below its
// layout place, clipped to `extent` points from its painted top.
struct RowPlace {
  float shift = 0;
  float extent = 0;
};

// A content slide held back because the row's extent still moves against it.
struct RowHold {
  NodeId node = 0;  // the node that did not slide
  NodeId row = 0;
  float value = 0;  // the row's extent when the hold began
  float slide = 0;
};

struct StackMotion {
  std::vector<NodeId> order;  // current rows and rows folding away
  std::vector<RowHold> row_holds;
  std::unordered_map<NodeId, double> exit_deadlines;  // when a folding row was first kept
  std::unordered_map<NodeId, float> row_tops;         // from the stack's top
  std::unordered_map<NodeId, float> deferred;         // extents held during a settle window
  std::unordered_map<NodeId, float> reorder_offsets;  // old position less new one
  std::unordered_map<NodeId, RowPlace> places;        // empty while nothing moves
  std::array<double, 2> settle_until{};               // short and long end; 0 none
  std::array<float, 2> window_size{};
  float lead = 0;  // the stack's top to its first row
  float trail = 0;
  float gap = 0;
  float stack_width = 0;
  bool growing = false;
  bool moving = false;
};

// A row that folds away while its element leaves: the extent it showed
// when its fold began and the frame clock then. While the hold lasts the
// element is not taken out early for being unseen, so the row keeps its
// place in the fold instead of dropping out of it.
struct FoldHold {
  NodeId node = 0;
  double extent = 0;
  double since = 0;
};

// The stack a held row folds in.
struct FoldHoldLink {
  NodeId node = 0;
  NodeId stack = 0;
};

struct FoldHolds {
  std::vector<FoldHold> list;
  std::vector<FoldHoldLink> links;
};

struct RowMotionState {
  std::unordered_map<NodeId, RowMotion> rows;
  std::unordered_map<NodeId, StackMotion> stacks;
  float remainder = 0;  // seconds short of a whole track step
  // A commit's scratch: where each node of the list the last paint was
  // built from stood in it, filled once per commit when that paint's
  // records are still those of the list.
  NodeIdMap previous_index;
  FoldHolds fold_holds;
};

}  // namespace oskel
