/*
 * Turns a theme id, an accent id, a dark flag and a contrast into the colours the interface draws
 * with. settings_palette decides between dark and light, palette_by_theme_name converts codes to
 * colours, and palette_codes does the work in between on 24-bit RGB codes: a table lookup, then a
 * contrast shift. The tables are constant and nothing is cached, so a palette is a plain value
 * that has to be built again after a settings change. Its components are sRGB-encoded;
 * accent_hover decodes them just for mixing.
 */
#include "kiv-ui/palette.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/color.h"

namespace kiv::ui {

namespace {

// palette_codes unpacks both arrays by position, so light and dark must keep the same order of
// codes.
struct ThemeEntry {
  std::string_view id;
  // background, border, surface, text, fill, muted
  std::array<std::uint32_t, 6> light;
  std::array<std::uint32_t, 6> dark;
};

// The first row is the fallback for an unknown id, so moving it changes what such an id shows.
constexpr std::array<ThemeEntry, 6> kThemes = {{
    {"paper",
     {0xf7f4ee, 0xddd4c6, 0xfffdf8, 0x1c1915, 0xf1ece4, 0x5c564f},
     {0x141210, 0x413a32, 0x211d19, 0xf7f4ee, 0x2b261f, 0xcfc6ba}},
    {"ink",
     {0xf2f2f0, 0xc6c6c4, 0xffffff, 0x111111, 0xe8e8e6, 0x5a5a58},
     {0x090909, 0x3a3a3a, 0x161616, 0xf4f4f2, 0x222222, 0xc2c2be}},
    {"midnight",
     {0xe7eef8, 0xc5d3e6, 0xf7faff, 0x152033, 0xdce7f4, 0x3d5270},
     {0x0a1020, 0x31456e, 0x141c30, 0xe8eef8, 0x1b2740, 0xb9c6dc}},
    {"moss",
     {0xe7f0e0, 0xc3d4b4, 0xf7faf3, 0x1a2618, 0xdce8d2, 0x3f5640},
     {0x0c140f, 0x34543e, 0x15241b, 0xe9f3e7, 0x1d2e24, 0xb7cbb8}},
    {"rose",
     {0xf8eeeb, 0xe5d1cb, 0xfffaf8, 0x2a181c, 0xf4e4e0, 0x6b4a50},
     {0x160c10, 0x5c3846, 0x27161c, 0xf8eeef, 0x351f27, 0xe2bfc6}},
    {"mono",
     {0xefefef, 0xd0d0d0, 0xf8f8f8, 0x1a1a1a, 0xe4e4e4, 0x5c5c5c},
     {0x1b1b1b, 0x4c4c4c, 0x2a2a2a, 0xf4f4f4, 0x363636, 0xc2c2c2}},
}};

struct AccentEntry {
  std::string_view id;
  std::array<std::uint32_t, 2> light;  // accent, on accent
  std::array<std::uint32_t, 2> dark;
};

constexpr std::array<AccentEntry, 5> kAccents = {{
    {"amber", {0x934800, 0xfff6ea}, {0xf0b429, 0x2c1604}},
    {"ink", {0x161616, 0xf6f6f4}, {0xf4f1ea, 0x171614}},
    {"moss", {0x1a6b32, 0xf3fbf4}, {0x74d392, 0x0c1c12}},
    {"cobalt", {0x1d4ed8, 0xf4f7ff}, {0x8eb4ff, 0x0c1830}},
    {"rose", {0xb4234a, 0xfff5f6}, {0xf2a3b2, 0x2c1218}},
}};

int channel(std::uint32_t code, int shift) {
  return static_cast<int>((code >> shift) & 0xFF);
}

// Each channel moves from a towards b by t, computed in 32-bit floats and
// rounded half away from zero.
std::uint32_t mix_rgb(std::uint32_t a, std::uint32_t b, float t) {
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const int from = channel(a, shift), to = channel(b, shift);
    // With from 221, to 0 and t 0.45 this gives 121.55, which rounds to 122.
    const float moved = static_cast<float>(to - from) * t + static_cast<float>(from);
    const long rounded = std::lround(moved);
    // The clamp keeps a channel within its eight bits, so it cannot spill into its neighbour.
    out |= static_cast<std::uint32_t>(std::clamp(rounded, 0L, 255L)) << shift;
  }
  return out;
}

}  // namespace

// Ids match exactly; an unknown theme gives "paper" and an unknown accent "amber". The accent pair
// comes last in the result and is not shifted by contrast.
PaletteCodes palette_codes(std::string_view theme, std::string_view accent, bool dark,
                           float contrast) {
  const ThemeEntry* theme_entry = &kThemes[0];
  for (const ThemeEntry& entry : kThemes)
    if (entry.id == theme) theme_entry = &entry;
  const AccentEntry* accent_entry = &kAccents[0];
  for (const AccentEntry& entry : kAccents)
    if (entry.id == accent) accent_entry = &entry;

  // The array is copied here, so the shifts below change locals and leave the table alone.
  auto [background, border, surface, text, fill, muted] =
      dark ? theme_entry->dark : theme_entry->light;
  const auto& pair = dark ? accent_entry->dark : accent_entry->light;

  // NaN contrast counts as unchanged.
  const float x = std::isnan(contrast) ? 50.0f : std::round(std::clamp(contrast, 0.0f, 100.0f));
  // Maps 0..100 to -1..1: 75 gives 0.5, and 50 gives 0, where neither branch runs and the table's
  // codes pass through unchanged.
  const float g = (x - 50.0f) / 50.0f;
  // The background moves to light_target, which is black in a dark palette, and text to
  // dark_target, so high contrast drives the two apart.
  const std::uint32_t light_target = dark ? 0x000000 : 0xffffff;
  const std::uint32_t dark_target = dark ? 0xffffff : 0x000000;
  if (g > 0) {
    background = mix_rgb(background, light_target, 0.22f * g);
    border = mix_rgb(border, dark_target, 0.45f * g);
    text = mix_rgb(text, dark_target, 0.9f * g);
    muted = mix_rgb(muted, dark_target, 0.55f * g);
  } else if (g < 0) {
    // Low contrast pulls the others towards the background, which this branch leaves as it is; -g
    // makes the share positive.
    border = mix_rgb(border, background, 0.7f * -g);
    surface = mix_rgb(surface, background, 0.55f * -g);
    text = mix_rgb(text, background, 0.42f * -g);
    fill = mix_rgb(fill, background, 0.45f * -g);
    muted = mix_rgb(muted, background, 0.32f * -g);
  }
  return {background, border, surface, text, fill, muted, pair[0], pair[1]};
}

float srgb_to_linear(std::uint8_t channel) {
  const float v = static_cast<float>(channel) / 255.0f;
  // The straight segment covers channels 0 to 10 (10/255 is about 0.0392); the power curve starts
  // at 11.
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

oskel::Color color_from_code(std::uint32_t code) {
  auto channel = [code](int shift) { return static_cast<float>((code >> shift) & 0xFF) / 255.0f; };
  return {channel(16), channel(8), channel(0), 1.0f};
}

oskel::Color warning_red(const Palette& palette) {
  return color_from_code(palette.dark ? 0xff6467 : 0xe7000b);
}

Palette palette_by_theme_name(std::string_view theme, std::string_view accent, bool dark,
                              float contrast) {
  const PaletteCodes codes = palette_codes(theme, accent, dark, contrast);
  return {color_from_code(codes[0]), color_from_code(codes[1]), color_from_code(codes[2]),
          color_from_code(codes[3]), color_from_code(codes[4]), color_from_code(codes[5]),
          color_from_code(codes[6]), color_from_code(codes[7]), dark};
}

Palette settings_palette(const core::Settings& settings, bool system_dark) {
  // A scheme that is neither "dark" nor "light" follows the system.
  const bool dark = settings.scheme == "dark"    ? true
                    : settings.scheme == "light" ? false
                                                 : system_dark;
  return palette_by_theme_name(dark ? settings.dark_theme : settings.light_theme, settings.accent,
                               dark, static_cast<float>(settings.contrast));
}

Palette current_palette(AppModel& model, bool system_dark) {
  // Held until the palette is built, because settings_palette reads the settings by reference.
  const auto locked = model.lock();
  return settings_palette(locked->settings, system_dark);
}

oskel::Color accent_hover(const Palette& palette, oskel::Color backdrop, float share) {
  // Mixed in linear light, as the renderer blends.
  const auto mix = [share](float over, float under) {
    // A share of 1 gives the accent and 0 the backdrop. Half white over black comes out near 0.735
    // encoded, not 0.5.
    return oskel::srgb_encode(share * oskel::srgb_decode(over) +
                              (1 - share) * oskel::srgb_decode(under));
  };
  const oskel::Color a = palette.accent;
  return {mix(a.r, backdrop.r), mix(a.g, backdrop.g), mix(a.b, backdrop.b), 1};
}

}  // namespace kiv::ui
