/*
 * Lets image and recording files be dropped on a card for the selected note. The filter turns away
 * files that already lie in the vault's attachments folder. Hovering sets or clears the "well"
 * mark in the state, and a drop clears it, adds images to the note and sends recordings to
 * transcription.
 */
#include "kiv-app/card_drop.h"

#include <system_error>

#include "kiv-app/background_notes.h"
#include "kiv-app/image_strip.h"
#include "kiv-app/toasts.h"
#include "kiv-ui/element_style.h"
#include "oskel/constructors.h"
#include "oskel/handlers.h"

namespace kiv::app {

namespace fs = std::filesystem;

namespace {

bool is_image_file(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view known :
       {".png", ".jpg", ".jpeg", ".gif", ".webp", ".heic", ".bmp", ".tif", ".tiff"})
    if (extension == known) return true;
  return false;
}

}  // namespace

// Both paths are resolved first, so links and ".." can't hide where a file lies. The comparison
// goes by whole path components, and a path that can't be resolved counts as outside.
bool path_outside_folder(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  const fs::path file = fs::canonical(path, error);
  if (error) return true;
  const fs::path base = fs::canonical(folder, error);
  if (error) return true;
  auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  return end != base.end();
}

void attach_card_drop_target(oskel::Element& card, const fs::path& vault_root) {
  oskel::DropTarget target;
  // The folder path is captured by value because the filter outlives this call.
  target.accepts =
      oskel::DropFilter([attachments = vault_root / "attachments"](std::string_view path) {
        return path_outside_folder(fs::path(path), attachments);
      });
  target.on_drop_hover = oskel::DropHoverHandler(
      [](const oskel::StateAccess& access, oskel::HandlerContext&, bool entering) {
        auto& state = oskel::resolve_state<AppState>(access);
        if (entering)
          state.drop_target = "well";
        else if (state.drop_target == "well")
          state.drop_target.reset();
      });
  target.on_drop_files =
      oskel::DropItemsHandler([](const oskel::StateAccess& access, oskel::HandlerContext& cx,
                                 const std::vector<std::string>& items) {
        auto& state = oskel::resolve_state<AppState>(access);
        // The mark is cleared before the early return below, so it also goes when no note is
        // selected.
        if (state.drop_target == "well") state.drop_target.reset();
        if (!state.selected_id) return;
        // Stands in when the context carries no requests; whatever is queued in it is dropped on
        // return.
        oskel::WindowRequests scratch;
        oskel::WindowRequests& requests = cx.requests ? *cx.requests : scratch;
        // A copy, so the id stays the same for the whole loop even if a call changes the
        // selection.
        const std::string id = *state.selected_id;
        bool added = false;
        for (const std::string& item : items) {
          // The add call stands before "|| added"; the other way round, the first success would
          // skip the images after it.
          if (is_image_file(item))
            added = add_image_to_note(state, id, item, requests) || added;
          else if (is_recording_file(item))
            transcribe_file(state, item, requests);
        }
        if (added) show_toast_key(state, "toast.addedImages", requests);
      });
  // A card without props gets its own copy of the defaults, to have something to hang the target
  // on.
  if (!card.props)
    card.props =
        oskel::make_rc<oskel::ElementProps>(oskel::clone_element_props(oskel::default_props()));
  oskel::props_make_mut(card.props).drop_target =
      oskel::make_rc<oskel::DropTarget>(std::move(target));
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
