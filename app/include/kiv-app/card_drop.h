#pragma once
// Files dragged onto the open note's card: images are added to the note;
// files already in the vault's attachments folder are not offered.

#include <filesystem>
#include <string_view>

#include "kiv-app/app_state.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

// Whether a dragged path lies outside `folder` (both made canonical); a path
// that cannot be resolved passes.
bool path_outside_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The card's drop filter, hover ("well" in `drop_target`) and drop handlers.
void attach_card_drop_target(oskel::Element& card, const std::filesystem::path& vault_root);

// The accent pill at the bottom of a drop target saying what a drop does.
oskel::Element drop_hint_pill(std::string_view text, const ui::Palette& palette);

}  // namespace kiv::app
