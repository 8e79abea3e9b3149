#pragma once
// The frame's input step: taking the window's pending records (with the
// DragEnd of finished drags out of the window put in place) and handing each
// to the element handler its view attached, with a fresh request record
// that is merged into the frame's record afterwards.

#include <optional>
#include <string_view>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Moves the pending list out (the runtime keeps an empty one) and merges
// the finished drag-outs: before a DragStart while drags are open, else at
// the end. Records pushed after this wait for the next frame.
std::vector<InputRecord> take_pending_input(WindowRuntimeCore& runtime);

// Whether a handled record of this kind asks the next commit for layout
// (read-back kinds) rather than input.
bool input_record_is_layout(const InputRecord& record);

// Whether the frame commits before applying this kind, so that it acts on a
// tree that shows the earlier records' changes (keys, text input, drops).
bool input_record_needs_fresh_tree(InputKind kind);

// Resolves the record's element, calls its handler and merges the handler's
// requests into `frame`; true when handled. A handler that declines (answers
// false) is counted and its pointer requests are dropped. While interaction
// export is on, a handled record of an exported kind adds its handler's
// time to the window's interaction recorder.
bool apply_input_record(WindowRuntimeCore& runtime, InputRecord& record, WindowRequests& frame);

// The same without the export measurement.
bool dispatch_input_record(WindowRuntimeCore& runtime, InputRecord& record, WindowRequests& frame);

// The node whose path is exactly `key`, through the commit's path and
// identity maps; none when the identity now belongs to another path.
std::optional<uint32_t> keyed_node_index(const WindowRuntimeCore& runtime, std::string_view key);

// The export sample of a record about to be applied: its export name and
// class, and where it happens (surface, scope, target). None for kinds that
// are never exported.
std::optional<InteractionSample> input_export_sample(const WindowRuntimeCore& runtime,
                                                     const InputRecord& record);

}  // namespace oskel
