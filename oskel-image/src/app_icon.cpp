/*
 * Resolves an icon request to one file on disk and loads it. load_app_icon takes a plain path as
 * it is; for a desktop entry it reads the Icon value, which is either an absolute path or a name
 * to search for through find_theme_icon in the XDG data folders. Every route ends in
 * load_icon_file, which applies the size limits and chooses between SVG rendering and raster
 * decoding. Nothing is kept between calls.
 */
#include "oskel-image/app_icon.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/utf8.h"
#include "decode_formats.h"
#include "oskel-image/decode.h"
#include "oskel-image/image_file.h"
#include "oskel-image/svg.h"

namespace oskel {
namespace {

namespace fs = std::filesystem;

// 16 MiB, the limit on the file's bytes as read; the decoded picture has its own limit of 1024
// pixels a side.
constexpr std::uintmax_t kMaxIconFile = 16'777'216;

// The result is a view into the argument and must not outlive it.
std::string_view trim(std::string_view s) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character that is not a digit, so comparing the end rejects
  // "32px"; ec covers overflow and texts without digits.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool regular_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The size means something only when `scalable` is false; the path stays empty until a file has
// been found.
struct Candidate {
  bool scalable = false;
  std::uint32_t size = 0;
  fs::path path;
};

// The size a theme folder holds ("32x32" 32, "48x48@2" 96), "scalable", or
// nothing for folders that are neither.
std::optional<Candidate> theme_folder(std::string_view name) {
  if (name == "scalable") return Candidate{true, 0, {}};
  const std::size_t at = name.find('@');
  const std::string_view dims = name.substr(0, at);
  // For "48x48@2" the dimensions are "48x48" and the scale is 2, giving 96. Without "@" the scale
  // is 1, and a scale of 0 also counts as 1.
  const auto scale = parse_u32(at == std::string_view::npos ? "1" : name.substr(at + 1));
  const std::size_t x = dims.find('x');
  if (!scale || x == std::string_view::npos) return std::nullopt;
  // Only the width is read; the text after "x" is not checked.
  const auto width = parse_u32(dims.substr(0, x));
  if (!width) return std::nullopt;
  return Candidate{false, std::uint32_t(std::uint64_t(*width) * std::max(*scale, 1u)), {}};
}

std::optional<std::string> desktop_entry_icon(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line, section;
  while (std::getline(in, line)) {
    const std::string_view t = trim(line);
    if (t.starts_with('[')) {
      // This has to be a copy, because `t` points into `line`, which the next getline overwrites.
      section = t;
      continue;
    }
    if (section != "[Desktop Entry]") continue;
    const std::size_t eq = t.find('=');
    // The whole key must match, so a localized key such as "Icon[de]" is passed over.
    if (eq == std::string_view::npos || trim(t.substr(0, eq)) != "Icon") continue;
    const std::string_view value = trim(t.substr(eq + 1));
    // The first Icon key decides: an empty value ends the search rather than letting a later line
    // supply one.
    if (value.empty()) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

bool is_desktop_entry(std::string_view path) {
  const std::string name = fs::path(path).filename().string();
  // Only the last component is examined, so a dot in a folder name does not count. A file named
  // just ".desktop" is not an entry, and the comparison is case-sensitive.
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "desktop";
}

kiv::Result<RgbaImage> load_icon_file(const fs::path& file, std::uint32_t size) {
  const std::string name = file.string();
  const auto bytes = KIV_TRY(read_image_bytes(name, kMaxIconFile, " is too large for an icon"));
  // The extension, not the content, selects SVG, and only this branch uses `size`.
  if (path_has_svg_extension(name)) return rasterize_svg(bytes, size);
  auto image = decode_raster(bytes);
  if (!image) return kiv::fail(image.error().kind, name + ": " + image.error().message);
  if (image->width > 1024 || image->height > 1024)
    return kiv::fail(kiv::ErrorKind::invalid_input, name + " is too large for an icon");
  return image;
}

}  // namespace

std::vector<fs::path> xdg_data_folders() {
  std::vector<fs::path> folders;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_DATA_HOME counts as unset. With HOME unset too, the list starts with the shared
  // folders.
  if (data_home && *data_home)
    folders.emplace_back(data_home);
  else if (home)
    folders.push_back(fs::path(home) / ".local/share");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // A list that is not valid UTF-8 is replaced by the default as a whole.
  std::string_view list = dirs && *dirs && kiv::is_valid_utf8(dirs) ? std::string_view(dirs)
                                                                    : "/usr/local/share:/usr/share";
  // Splits at colons and drops empty pieces: "/a::/b" gives "/a" and "/b".
  while (true) {
    const std::size_t colon = list.find(':');
    const std::string_view piece = list.substr(0, colon);
    if (!piece.empty()) folders.emplace_back(piece);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return folders;
}

fs::path find_theme_icon(const std::vector<fs::path>& folders, std::string_view name,
                         std::uint32_t size) {
  std::vector<Candidate> found;
  for (const fs::path& d : folders) {
    std::error_code ec;
    fs::directory_iterator it(d / "icons" / "hicolor", ec);
    // A data folder without a hicolor theme is normal and is skipped.
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      auto folder = theme_folder(kiv::decode_utf8_lossy(it->path().filename().string()));
      if (!folder) continue;
      for (const char* ext : {".png", ".svg"}) {
        fs::path file = it->path() / "apps" / (std::string(name) + ext);
        if (!regular_file(file)) continue;
        folder->path = std::move(file);
        found.push_back(*folder);
      }
    }
  }
  const Candidate* pick = nullptr;
  // `pick` points into `found`, which must not change from here on. With sizes 32, 48 and 128, a
  // request for 40 takes 48; among equal sizes the first found stays.
  for (const Candidate& c : found)
    if (!c.scalable && c.size >= size && (!pick || c.size < pick->size)) pick = &c;
  for (const Candidate& c : found)
    if (!pick && c.scalable) pick = &c;
  // Reached only when all candidates are fixed and too small. Here `>=` lets the last of equal
  // sizes win.
  if (!pick)
    for (const Candidate& c : found)
      if (!pick || c.size >= pick->size) pick = &c;
  if (pick) return pick->path;
  // Pixmaps are consulted only when the theme gave nothing, in folder order and with PNG before
  // SVG.
  for (const fs::path& d : folders)
    for (const char* ext : {".png", ".svg"})
      if (fs::path p = d / "pixmaps" / (std::string(name) + ext); regular_file(p)) return p;
  return {};
}

kiv::Result<RgbaImage> load_app_icon(std::string_view path, std::uint32_t size) {
  if (size < 1 || size > 1024)
    return kiv::fail(kiv::ErrorKind::invalid_input, "app icon size must be 1..=1024 pixels");
  if (!is_desktop_entry(path)) return load_icon_file(fs::path(path), size);
  const auto none = [&] {
    return kiv::fail(kiv::ErrorKind::not_found, "no icon for " + std::string(path));
  };
  auto value = desktop_entry_icon(fs::path(path));
  if (!value) return none();
  // An absolute path is final: if the file is missing, there is no search by name.
  if (value->starts_with('/')) {
    if (!regular_file(*value)) return none();
    return load_icon_file(*value, size);
  }
  std::string_view name = *value;
  // find_theme_icon appends the extension itself, so "editor.png" has to be looked up as "editor".
  if (name.ends_with(".png") || name.ends_with(".svg")) name.remove_suffix(4);
  const fs::path file = find_theme_icon(xdg_data_folders(), name, size);
  if (file.empty()) return none();
  return load_icon_file(file, size);
}

}  // namespace oskel
