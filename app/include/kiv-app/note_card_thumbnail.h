#pragma once
// The trailing thumbnail of a note card with images: the first image at 28
// points from the thumbnail cache (a placeholder when it cannot be shown),
// a count badge from two images on; a press opens the images.

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

// Only for a note with at least one image.
oskel::Element note_card_thumbnail(const AppState& state, const core::NoteRecord& record,
                                   const ui::Palette& palette);

}  // namespace kiv::app
