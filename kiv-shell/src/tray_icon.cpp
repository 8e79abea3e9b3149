/*
 * Builds the tray icon from one of six PNG images linked into the program. A setting name is
 * looked up in a table to give a style, and the style picks the image bytes. These are checked,
 * decoded and painted white before they become an icon image for D-Bus.
 */
#include "kiv-shell/tray_icon.h"

#include <array>
#include <cstring>

#include "oskel-image/decode.h"

// The six glyphs are pulled in by the assembler from data/tray/.
#define KIV_TRAY_GLYPH(name)                               \
  __asm__(                                                 \
      ".section .rodata\n"                                 \
      "kiv_tray_" #name                                    \
      "_start:\n"                                          \
      ".incbin \"" KIV_TRAY_GLYPHS "/" #name               \
      ".png\"\n"                                           \
      "kiv_tray_" #name                                    \
      "_end:\n"                                            \
      ".previous\n");                                      \
  extern "C" const std::uint8_t kiv_tray_##name##_start[]; \
  extern "C" const std::uint8_t kiv_tray_##name##_end[];

// Each use puts one file's bytes between a start and an end label, which is how the length is
// known at run time.
KIV_TRAY_GLYPH(drov)
KIV_TRAY_GLYPH(shift)
KIV_TRAY_GLYPH(inbox)
KIV_TRAY_GLYPH(pin)
KIV_TRAY_GLYPH(dot)
KIV_TRAY_GLYPH(fold)

namespace kiv::shell {
namespace {

struct Glyph {
  std::string_view setting;
  const std::uint8_t* start;
  const std::uint8_t* end;
};

// The position in this table is the numeric value of TrayIconStyle, in both directions, so a new
// or moved row needs the same change in the enum.
const std::array<Glyph, 6> kGlyphs = {{
    {"drov", kiv_tray_drov_start, kiv_tray_drov_end},
    {"shift", kiv_tray_shift_start, kiv_tray_shift_end},
    {"inbox", kiv_tray_inbox_start, kiv_tray_inbox_end},
    {"pin", kiv_tray_pin_start, kiv_tray_pin_end},
    {"dot", kiv_tray_dot_start, kiv_tray_dot_end},
    {"fold", kiv_tray_fold_start, kiv_tray_fold_end},
}};

}  // namespace

std::optional<TrayIconStyle> tray_icon_style(std::string_view setting) {
  for (std::size_t i = 0; i < kGlyphs.size(); ++i)
    if (kGlyphs[i].setting == setting) return TrayIconStyle(i);
  return std::nullopt;
}

Result<dbus::IconImage> white_icon_from_png(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0)
    return fail(ErrorKind::parse, "tray icon PNG");
  auto decoded = oskel::decode_raster(png);
  if (!decoded) return fail(ErrorKind::parse, "tray icon PNG");
  std::vector<std::uint8_t> rgba = std::move(decoded->bytes);
  // Surplus bytes and a partial last pixel are cut: for 2 by 2 pixels, 18 bytes become 16 and 15
  // become 12.
  rgba.resize(
      std::min<std::size_t>(rgba.size(), std::size_t(decoded->width) * decoded->height * 4) / 4 *
      4);
  // The colour goes to white while the fourth byte, alpha, stays and carries the shape.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  return dbus::make_icon_image(std::move(rgba), decoded->width, decoded->height);
}

Result<dbus::IconImage> tray_icon_image(TrayIconStyle style) {
  // A style outside the table wraps around instead of reading past it: 7 picks row 1.
  const Glyph& glyph = kGlyphs[std::size_t(style) % kGlyphs.size()];
  return white_icon_from_png({glyph.start, glyph.end});
}

}  // namespace kiv::shell
