#pragma once
// One snapshot of everything the system clipboard offers: text, HTML, an
// optional image (handed on as PNG bytes) and a file list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oskel {

inline constexpr std::size_t kMaxClipboardHtml = 4'194'304;
inline constexpr std::uint64_t kMaxClipboardImagePixels = 67'108'864;

struct ClipboardPixels {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The platform clipboard as the snapshot reads it, one flavour per call
// ("text/html" for HTML, "text/uri-list" for files). The windowing layer
// implements it over X11 or Wayland.
class ClipboardReader {
 public:
  virtual ~ClipboardReader() = default;
  virtual std::optional<std::string> read_text() = 0;
  virtual std::optional<std::string> read_html() = 0;
  virtual std::optional<ClipboardPixels> read_image() = 0;
  virtual std::optional<std::vector<std::string>> read_files() = 0;
};

struct ClipboardSnapshot {
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::shared_ptr<const std::vector<std::uint8_t>> image;  // PNG
  std::vector<std::string> files;
};

std::optional<ClipboardSnapshot> read_clipboard_snapshot(ClipboardReader& clipboard,
                                                         bool want_image);

// RGBA rows to PNG bytes; none when encoding fails.
std::optional<std::vector<std::uint8_t>> encode_png(const ClipboardPixels& image);
// PNG bytes to RGBA rows; none when they do not decode or the decoded rows
// would take more than `max_bytes` (by default kMaxClipboardImagePixels).
std::optional<ClipboardPixels> decode_png(const std::vector<std::uint8_t>& png,
                                          std::uint64_t max_bytes = kMaxClipboardImagePixels * 4);

}  // namespace oskel
