#pragma once
// Files dragged in from other programs: which element under the pointer is
// the drop target, the hover notifications while the drag moves (separately
// for a target that accepts and one that refuses what is dragged), and the
// drop, which hands the accepted items and the refused ones to the target.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

struct DropTargetHit {
  std::vector<std::string> accepted;
  std::vector<std::string> refused;
  uint32_t index = 0;
};

// Items in order, split by the target's filter; a target without
// on_drop_files refuses everything.
std::pair<std::vector<std::string>, std::vector<std::string>> partition_items(
    const DropTarget& target, const std::vector<std::string>& items);

std::optional<DropTargetHit> drop_target_search(const WindowRuntimeCore& runtime,
                                                std::optional<std::array<float, 2>> position,
                                                const std::vector<std::string>& items);
// The search reduced to the target's key and whether it accepts anything.
std::optional<std::pair<std::string, bool>> drop_target_at(
    const WindowRuntimeCore& runtime, std::optional<std::array<float, 2>> position,
    const std::vector<std::string>& items);

// The host's side: the drag moved, was dropped or left; each queues the
// DropFiles record the next frame applies.
void file_drag_moved(WindowRuntimeCore& runtime, std::array<float, 2> position,
                     std::vector<std::string> items);
void file_dropped(WindowRuntimeCore& runtime, std::optional<std::array<float, 2>> position,
                  std::vector<std::string> items);
void file_drag_left(WindowRuntimeCore& runtime);
// The host's look in a step without drag events, with the drag's place
// worked out again from the last event: what lies under a resting drag can
// change. A new target (or a change between accepting and refusing) queues
// a move; over the same accepting target with a move handler, a changed
// place queues one re-evaluation at a time. True when a record was queued.
bool file_drag_reevaluate(WindowRuntimeCore& runtime, std::array<float, 2> position);

// The frame's arm for a DropFiles record; true when a callback ran.
bool dispatch_drop_files(WindowRuntimeCore& runtime, DropFilesPhase& record,
                         WindowRequests& requests);

}  // namespace oskel
