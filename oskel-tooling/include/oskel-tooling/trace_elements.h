#pragma once
// The window's elements as the tooling sees them: one entry per retained
// node in node order, with where it is drawn this frame, its animated paint
// values and the state the tree dump and the motion trace report.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "oskel/geometry.h"

namespace oskel {

struct WindowRuntimeCore;

struct TraceElement {
  std::string path;
  std::optional<std::string> key;
  std::optional<std::string> name;
  std::optional<std::pair<std::string, std::string>> class_host;
  std::string role;
  std::optional<std::uint32_t> parent;      // index into the same list
  std::optional<std::uint32_t> node_index;  // the retained node it shows
  std::array<float, 4> rect{};              // x, y, width, height in points
  std::array<float, 4> previous_rect{};
  std::array<float, 4> target{};  // where layout puts it
  std::array<float, 2> scroll{};  // how far its own content is scrolled
  float opacity = 1, scale = 1, blur = 0, turn = 0;
  std::uint32_t motion_bits = 0;
  bool moving = false;
  std::uint8_t status_a = 0, status_b = 0, status_c = 0;
  bool hidden = false;

  std::optional<std::string> label, text, help, selected;
  std::optional<std::string> link_target;  // where a link of a text leads
  std::optional<std::uint32_t> level;
  std::optional<bool> expanded;
  bool item_selected = false;
  std::optional<Color> color;       // the text colour or icon tint, linear
  std::optional<std::string> icon;  // the built-in icon's name
  Color fill;                       // linear
  bool focusable = false, focused = false, focus_visible = false, inert = false;
  bool exiting = false, drag_out = false;
  float hover = 0, press = 0;
  std::optional<double> loop_phase;
  bool secure = false;
};

// Tombstones left by memo reuse are not elements and are left out; a
// parent index always points at an earlier entry.
std::vector<TraceElement> collect_trace_elements(const WindowRuntimeCore& runtime);

// Appends to `elements` (made by collect_trace_elements) one entry per link
// and per named mark of each text on show, copied from the text's entry:
// path P + "#link-N" or P + "#mark-N" (N its index in the text's links or
// marks), the link's kind name or "mark", the mark's name, the link's
// target, the text of its range (none for a secure text), where it lies,
// and a link's hover and press (1 or 0) and keyboard focus.
void append_text_part_elements(const WindowRuntimeCore& runtime,
                               std::vector<TraceElement>& elements);

}  // namespace oskel
