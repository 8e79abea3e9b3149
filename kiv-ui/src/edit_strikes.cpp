/*
 * Paints strikes over an edit field by turning ranges of its text into ranges of its displayed
 * text; a secure field gets none.
 */
#include "kiv-ui/edit_strikes.h"

#include "oskel/edit_binding.h"
#include "oskel/edit_model.h"

namespace kiv::ui {

void add_edit_strikes(oskel::Element& box, const std::vector<oskel::StrikeSpan>& strikes) {
  if (!box.edit_binding || !box.text || strikes.empty()) return;
  const oskel::EditStateSnapshot& snapshot = box.edit_binding->snapshot;
  if (snapshot.secure) return;
  oskel::ElementText& text = oskel::element_text_make_mut(box.text);
  for (const oskel::StrikeSpan& strike : strikes) {
    if (strike.start >= strike.end) continue;
    // One strike can yield several display ranges, and those left empty are dropped.
    for (const oskel::ByteRange r : oskel::edit_display_ranges(snapshot, strike.start, strike.end))
      if (r.start < r.end) text.strike_spans.push_back({r.start, r.end, strike.color});
  }
}

}  // namespace kiv::ui
