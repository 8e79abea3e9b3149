#pragma once
// Replacement for the edit functions that have just normalized the model
// themselves: a long text's lines are not counted twice for one key.

#include <cstdint>
#include <string_view>

#include "oskel/edit_model.h"

namespace oskel {

// edit_replace_range on a model normalized since its last change.
void edit_replace_normalized_range(EditModel& model, uint64_t start, uint64_t end,
                                   std::string_view text, bool typing);

}  // namespace oskel
