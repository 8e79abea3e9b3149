#pragma once
// Strike lines over a text box's text (done tasks, `~~text~~`): the box's own
// tables are rebuilt from its marks whenever its style changes, so the lines
// are added last, mapped from the model's bytes to the shown text.

#include <vector>

#include "oskel/element.h"
#include "oskel/text_records.h"

namespace kiv::ui {

// Call after every other styling call on `box`; a secure box shows none.
void add_edit_strikes(oskel::Element& box, const std::vector<oskel::StrikeSpan>& strikes);

}  // namespace kiv::ui
