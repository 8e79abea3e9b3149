#pragma once
// A picture of the screen for annotation, left in a PNG file whose path is
// returned. X11: one GetImage of the monitor under the pointer (RandR
// monitors; the whole root without them), written owner-only into the
// temporary folder. Wayland: the portal's Screenshot, never interactive;
// the portal writes the file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kiv::os {

struct ScreenshotFile {
  std::filesystem::path file_path;
  bool whole_screen = true;  // a whole monitor, not a region the user picked
};

// A file, nothing when the user cancelled in the portal, or an error text.
std::expected<std::optional<ScreenshotFile>, std::string> capture_screenshot();

// The portal way alone (blocking; opens its own connection): a local path.
std::expected<std::filesystem::path, std::string> portal_screenshot();

// ---- pieces, exposed for their tests ------------------------------------------

// `portal` on a fresh thread (its connection and loop live there), joined
// at once; a thread that ends abnormally gives "desktop portal: stopped".
std::expected<std::filesystem::path, std::string> run_on_own_thread(
    const std::function<std::expected<std::filesystem::path, std::string>()>& portal);

struct ScreenArea {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool operator==(const ScreenArea&) const = default;
};

// The first area that holds the point (right and bottom edges belong to the
// next one).
std::optional<ScreenArea> area_under_pointer(std::span<const ScreenArea> monitors, std::int16_t x,
                                             std::int16_t y);
// 32-bit little-endian pixels (b, g, r, unused) to RGBA with alpha 255,
// stopping after width × height pixels or at the end of the data.
std::vector<std::uint8_t> bgrx_to_rgba(std::span<const std::uint8_t> data, std::uint32_t width,
                                       std::uint32_t height);
// The local path of a file URL (host empty or "localhost", percent-decoded);
// none for any other URL.
std::optional<std::filesystem::path> file_url_to_path(std::string_view url);

}  // namespace kiv::os
