#pragma once
// Files dragged onto the open note's card go to that note; files already in
// the vault's attachments folder are not offered.

#include <filesystem>
#include <string_view>

#include "kiv-app/app_state.h"
#include "kiv-app/attach_files.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

// The card's drop filter, hover ("well" in `drop_target`) and drop handlers.
void attach_card_drop_target(oskel::Element& card, const std::filesystem::path& vault_root);

// The accent pill at the bottom of a drop target saying what a drop does.
oskel::Element drop_hint_pill(std::string_view text, const ui::Palette& palette);

}  // namespace kiv::app
