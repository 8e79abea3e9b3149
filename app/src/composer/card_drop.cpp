/*
 * Gives a card the shared file drop under the key "well", which attach_files reads as the selected
 * note, and builds the pill that hints at it.
 */
#include "kiv-app/card_drop.h"

#include "kiv-ui/element_style.h"

namespace kiv::app {

void attach_card_drop_target(oskel::Element& card, const std::filesystem::path& vault_root) {
  add_files_drop_target(card, vault_root, "well");
}

oskel::Element drop_hint_pill(std::string_view text, const ui::Palette& palette) {
  return oskel::Element()
      .absolute(0, std::nullopt, 0, 12)
      .height(26)
      .padding_x(12)
      .radius(13)
      .background(palette.accent)
      .centred()
      .child(ui::text_line(text, 12, 500, 16, palette.on_accent));
}

}  // namespace kiv::app
