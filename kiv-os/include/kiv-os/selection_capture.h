#pragma once
// A capture of whatever the user has selected in another application, with
// no copy keystroke: the PRIMARY selection's text and HTML, the window it
// came from and, when asked, the pictures of its HTML saved as files.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kiv-os/active_window.h"
#include "kiv-os/selection_images.h"

namespace kiv::os {

struct SelectionCapture {
  CaptureContext context;
  std::string text;  // trimmed, never empty
  std::string html;  // empty when there is none
  std::vector<std::filesystem::path> image_paths;
  std::vector<std::optional<std::size_t>> image_anchors;  // one per path
};
struct NothingSelected {};
struct CaptureBusy {};  // another capture was reading the selection
using CaptureOutcome = std::variant<SelectionCapture, NothingSelected, CaptureBusy>;

// Blocks until done, picture fetches included. While the selection is read
// the global key watch drops key events.
CaptureOutcome capture_selection(const std::vector<std::string>& exclusions,
                                 const std::optional<std::filesystem::path>& image_folder,
                                 const ImageFetcher& fetcher = default_image_fetcher());
std::optional<std::string> read_selected_text();

}  // namespace kiv::os
