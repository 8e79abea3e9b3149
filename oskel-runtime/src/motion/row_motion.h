#pragma once
// Row motion of virtual stacks. Each commit keeps every stack's row order
// and animated row extents: a new row unfolds from nothing, a removed row
// stays in the order and folds away, a resized row springs to its height,
// and rows that changed places get reorder offsets the commit's motion
// slides them by. A stack in an unpinned scroll viewport lets its rows jump
// to their extents: the viewport's anchor keeps what the user reads still.
// Where sticky entries hold the viewport's content instead, a fold that
// covers held content gives up at once what the viewport can scroll back
// (fold hold), and a row growing along its approach line holds the row
// below it where it was painted.
// The frame steps the extents; the paint build places rows by them.

#include <cstdint>
#include <optional>

#include "oskel-runtime/row_motion_state.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// How long a removed row counts as just removed, seconds.
inline constexpr double kRowFoldDelay = 0.15;

// A row is moving while its extent is off its goal by more than 1/128, or
// moves faster than 0.5 pt/s, or has residue left.
bool row_motion_moving(const RowMotion& row);

// The part of a revealing text's last line a growing row does not show yet:
// `fill` (0..1) of the line is written, the line is `line_height` points
// high; a single line hides 0.52 of the unfilled part, more lines 0.82.
// On a 1/64 point grid, halves away from zero.
float row_reveal_trim(float fill, float line_height, bool single_line);

// The commit's row pass: runs over the new node list before its motion.
// `instant` is the commit's own (first commit or asked for).
void apply_row_motion(WindowRuntimeCore& runtime, const NodeList& next,
                      const WindowRequests& requests, bool instant, bool first);

// Advances the row extents by `dt` seconds; true while some row moves.
bool step_row_motion(WindowRuntimeCore& runtime, float dt);

// Where row `index` of the current list paints while its stack moves; none
// for a node that is no such row or rests on its layout place.
std::optional<RowPlace> row_paint_place(const WindowRuntimeCore& runtime, uint32_t index);

}  // namespace oskel
