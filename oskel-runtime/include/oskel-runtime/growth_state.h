#pragma once
// What a window keeps for its growth elements: per growth element the rows
// it stacks and their pending changes, and per row the follower whose value
// is the row's animated extent. The commit fills the rows; the frame steps
// the followers (growth_rows.h).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "oskel-motion/growth_follower.h"
#include "oskel-runtime/follower_offset.h"
#include "oskel-runtime/node_id_map.h"

namespace oskel {

// A row's animated extent: a value that follows the row's measured size.
using ScrollFollower = GrowthFollower;

struct GrowthState {
  std::vector<NodeId> member_rows;  // stack order
  // Rows that start collapsing to 0 at a runtime-clock time.
  std::unordered_map<NodeId, double> scheduled_collapses;
  // Goals applied together once the runtime clock reaches retarget_time.
  std::unordered_map<NodeId, float> pending_retargets;
  double retarget_time = 0;
  // The element's extent is base + lead + the row extents + spacing between
  // them; rows start at lead.
  float lead = 0;
  float base = 0;
  float spacing = 0;
  // Row growth not yet taken into a pinned viewport's compensation.
  float consumed_growth = 0;
  bool growing = false;  // some row still has to grow, or retargets wait
  bool busy = false;     // some row moved in the last step
  // The vertical displacement of rows moving in a reorder.
  std::unordered_map<NodeId, float> reorder_offsets;
  // Per-row content slides, keyed by the row's NodeId.
  std::vector<FollowerOffset> slides;
};

struct GrowthRows {
  std::unordered_map<NodeId, GrowthState> states;        // by growth element
  std::unordered_map<NodeId, ScrollFollower> followers;  // by row
  float remainder = 0;                                   // seconds short of a whole follower step
  bool instant = false;                                  // due collapses happen at once
  bool suppress = false;  // growth neither starts tail returns nor compensates
  // Rows collapsing away, with the factor by which their shrinking moves the
  // pending requests that hold their header; cleared once a row rests.
  std::unordered_map<NodeId, float> exit_factors;
  // Per row, the path of the stuck header a pending request holds in it.
  std::unordered_map<NodeId, std::string> row_headers;
};

}  // namespace oskel
