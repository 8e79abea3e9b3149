#include "stand_in_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/app_identity.h"

namespace kiv::app {

namespace {

using oskel::Instance;
using oskel::PaintList;
using oskel::Vec4;

// Linear, premultiplied colours.
constexpr std::array<float, 4> kBackground{0.006f, 0.007f, 0.010f, 1};
constexpr Vec4 kCard{0.018f, 0.020f, 0.027f, 1};
constexpr Vec4 kCardEdge{0.045f, 0.050f, 0.065f, 1};
constexpr Vec4 kInk{0.85f, 0.87f, 0.90f, 1};
constexpr Vec4 kMuted{0.30f, 0.32f, 0.36f, 1};
constexpr Vec4 kAccent{0.0f, 0.194618f, 1.0f, 1};

// 5 by 7 cells for the few characters the stand-in writes.
struct Glyph {
  char c;
  std::array<std::string_view, 7> rows;
};
constexpr Glyph kGlyphs[] = {
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
};

Instance box(float x, float y, float w, float h, Vec4 fill, float radius = 0) {
  return Instance::rounded_rect({x, y, w, h}, {radius, radius, radius, radius}, fill);
}

float text_width(std::string_view text, float cell) {
  return text.empty() ? 0 : (static_cast<float>(text.size()) * 6 - 1) * cell;
}

// One rectangle per run of lit cells in a row, on whole device pixels so
// that neighbouring runs meet without seams.
void write(PaintList& list, std::string_view text, float x, float y, float cell, Vec4 ink) {
  x = std::round(x);
  y = std::round(y);
  cell = std::max(1.0f, std::round(cell));
  for (char c : text) {
    for (const Glyph& glyph : kGlyphs) {
      if (glyph.c != c) continue;
      for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 5;) {
          if (glyph.rows[row][column] != '#') {
            ++column;
            continue;
          }
          int end = column;
          while (end < 5 && glyph.rows[row][end] == '#') ++end;
          list.instances.push_back(
              box(x + column * cell, y + row * cell, (end - column) * cell, cell, ink));
          column = end;
        }
      }
    }
    x += 6 * cell;
  }
}

}  // namespace

PaintList stand_in_layout(const oskel::FrameLayoutInput& input) {
  PaintList list;
  const float s = input.scale;
  const float width = input.width * s;
  const float height = input.height * s;
  // The card keeps its size and stays centred; a small window squeezes it.
  const float card_w = std::min(360.0f * s, width - 32 * s);
  const float card_h = std::min(220.0f * s, height - 32 * s);
  if (card_w <= 0 || card_h <= 0) return list;
  const float card_x = (width - card_w) / 2;
  const float card_y = (height - card_h) / 2;
  const float r = 14 * s;
  list.instances.push_back(
      Instance::rounded_rect({card_x, card_y, card_w, card_h}, {r, r, r, r}, kCard, kCardEdge, s));

  const float title_cell = 9 * s;
  const std::string_view title = "Kiv";
  write(list, title, card_x + (card_w - text_width(title, title_cell)) / 2, card_y + 44 * s,
        title_cell, kInk);
  const float version_cell = 3 * s;
  const std::string_view version = kVersion;
  write(list, version, card_x + (card_w - text_width(version, version_cell)) / 2,
        card_y + 44 * s + 7 * title_cell + 20 * s, version_cell, kMuted);
  list.instances.push_back(
      box(card_x + card_w / 2 - 24 * s, card_y + card_h - 36 * s, 48 * s, 4 * s, kAccent, 2 * s));
  return list;
}

oskel::WindowSlot stand_in_main_window() {
  oskel::WindowSlot slot;
  slot.key = "main";
  slot.spec.title = "Kiv";
  slot.spec.default_size = {800, 600};
  slot.spec.make_frames = [] {
    return std::make_unique<oskel::FixedFrames>(&stand_in_layout, kBackground);
  };
  return slot;
}

}  // namespace kiv::app
