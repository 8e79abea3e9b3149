#pragma once
// The detail pane's second row: where the note came from and when, its
// section chip (which opens the section picker), its tags with a field to
// add one, and the tags suggested for it; and the origin card that shows
// the page and address while the pointer rests on the origin label.

#include <optional>
#include <string>

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"

namespace kiv::app {

oskel::Element links_tags_row(const AppState& state, const core::NoteRecord& note,
                              const ui::Palette& palette);

// The tag field's text as a tag: trimmed, leading "#" removed; empty when
// nothing remains.
std::string typed_tag(std::string_view text);

// The tag edits of the open note, each saved at once with an undo entry
// and no toast.
void on_tag_field_submit(AppState& state, oskel::WindowRequests& requests);
void on_tag_chip_pressed(AppState& state, const std::string& tag, oskel::WindowRequests& requests);
void on_suggested_tag_pressed(AppState& state, const std::string& tag,
                              oskel::WindowRequests& requests);
void on_dismiss_suggestions_pressed(AppState& state, oskel::WindowRequests& requests);

// Whether a press on an address may open it: "http://" or "https://" only.
bool is_web_address(std::string_view url);

// The floating card with the open note's page and address; none unless the
// pointer is over the origin label or the card.
std::optional<oskel::Element> origin_card(const AppState& state, const ui::Palette& palette);

}  // namespace kiv::app
