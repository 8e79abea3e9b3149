#include "kiv-os/selection_capture.h"

#include <future>

#include "kiv-os/display_session.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "window/clipboard.h"

namespace kiv::os {
namespace {

struct ReadSelection {
  std::string text;
  std::string html;
};

std::optional<ReadSelection> read_primary() {
  auto clipboard = window::SystemClipboard::open();
  if (!clipboard) return std::nullopt;
  auto text = (*clipboard)->read_text(window::Selection::primary);
  if (!text) return std::nullopt;
  const std::string trimmed(unicode::trim(*text, unicode::is_white_space));
  if (trimmed.empty()) return std::nullopt;
  auto html = (*clipboard)->read_html(window::Selection::primary);
  return ReadSelection{trimmed, html ? std::move(*html) : std::string()};
}

}  // namespace

CaptureOutcome capture_selection(const std::vector<std::string>& exclusions,
                                 const std::optional<std::filesystem::path>& image_folder,
                                 const ImageFetcher& fetcher) {
  if (selection_capture_active.exchange(true)) return CaptureBusy{};
  // The window is looked up while the selection is read.
  std::future<CaptureContext> context =
      std::async(std::launch::async, [exclusions] { return capture_context(exclusions); });
  std::optional<ReadSelection> read = read_primary();
  selection_capture_active.store(false);
  CaptureContext where;
  try {
    where = context.get();
  } catch (...) {
    where = {};
  }
  if (!read) return NothingSelected{};

  SelectionCapture capture{std::move(where), std::move(read->text), std::move(read->html), {}, {}};
  if (image_folder) {
    SelectionContent content{{}, capture.html, capture.text, std::nullopt};
    for (SavedImage& image : collect_selection_images(content, *image_folder, fetcher)) {
      capture.image_paths.push_back(std::move(image.path));
      capture.image_anchors.push_back(image.anchor);
    }
  }
  return capture;
}

std::optional<std::string> read_selected_text() {
  CaptureOutcome outcome = capture_selection({}, std::nullopt);
  if (auto* capture = std::get_if<SelectionCapture>(&outcome)) return std::move(capture->text);
  return std::nullopt;
}

}  // namespace kiv::os
