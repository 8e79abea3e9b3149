#include "kiv-app/memo_link_bubble.h"

#include <filesystem>
#include <system_error>

#include "app-jobs/favicons.h"
#include "kiv-app/link_bubble.h"
#include "kiv-app/main_post.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/press_handlers.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/md_spans.h"
#include "kiv-win-panels/file_window.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::Element;

// Hosts are fetched at most once per run of the program, whatever the
// outcome, from every window that asks.
Favicons& process_favicons() {
  static Favicons favicons;
  return favicons;
}

}  // namespace

std::optional<ImageRef> favicon_for(const AppState& state, std::string_view host) {
  if (!state.thumbnails) return std::nullopt;
  // A tooling run writes nothing to the configuration folder and fetches
  // nothing: it shows what is there.
  if (state.tooling) {
    const std::filesystem::path file = favicon_folder() / (std::string(host) + ".ico");
    std::error_code error;
    if (std::filesystem::file_size(file, error) == 0 || error) return std::nullopt;
    return note_thumbnail(state, file, 14);
  }
  oskel::ImageCache* pool = state.image_pool ? &state.image_pool->cache : nullptr;
  // Only the UI thread reads the folder; the fetches get their file paths.
  Favicons& favicons = process_favicons();
  favicons.folder = favicon_folder();
  return app::favicon_for(
      favicons, state.thumbnails->cache, host, pool, thumbnail_request_sender(state),
      [app = state.app] { post_to_main(app, [](AppState&, oskel::WindowRequests&) {}); });
}

std::optional<Element> memo_link_bubble(oskel::Cx& cx, const AppState& state,
                                        const ui::Palette& palette,
                                        std::optional<float> root_width) {
  const oskel::EditModel& memo = state.note_editor;
  if (!root_width || !memo.focused || memo.caret != memo.anchor) return std::nullopt;
  const std::optional<ui::MdLink> link = ui::md_link_at(memo.text, memo.caret);
  if (!link) return std::nullopt;
  // Read only for a caret in a link: a view that reads the caret is built
  // again whenever it moves, which would make every typed key two commits.
  const auto caret = oskel::caret_within(cx, "memo");
  if (!caret) return std::nullopt;
  const panels::LinkLabel label = panels::link_bubble_label(link->target);

  Element icon = link_kind_icon(label.file, palette);
  if (!label.file)
    if (const std::optional<std::string> host = url_host(link->target))
      if (auto image = favicon_for(state, *host); image && thumbnail_pixel_size(*image))
        icon = Element().size(14, 14).radius(3).image_fit(oskel::pixels_content((*image)->pixels()),
                                                          oskel::ImageFit::cover);

  return link_bubble_frame(palette, panels::link_bubble_left((*caret)[0], *root_width),
                           (*caret)[1] + (*caret)[3] + 6, std::move(icon), label.text,
                           text_weight(state.settings),
                           link_open_button(palette).on_press(open_link_press(link->target)))
      .on_press(swallow_press());
}

}  // namespace kiv::app
