#pragma once
// Elements that listen to the text selection hear when their share of it
// changed: one selection-change record for each element whose selected
// texts (its own or its descendants') were added, dropped or changed since
// it was last told.
//
//   for (InputRecord& r : collect_selection_changes(runtime))
//     apply_input_record(runtime, r, requests);

#include <vector>

#include "oskel-runtime/input_record.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Records in tree order; none while the stored selection is unchanged.
// Elements that left the tree are forgotten without a record. When a drag
// that was selecting ends, elements holding the same texts are told again.
std::vector<InputRecord> collect_selection_changes(WindowRuntimeCore& runtime);

}  // namespace oskel
