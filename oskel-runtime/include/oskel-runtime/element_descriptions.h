#pragma once
// Plain descriptions of the elements a window shows, for the developer
// tooling (tree dumps, motion traces, headless snapshots): what each is,
// what it says, where it is and what state it is in. Produced one at a time
// in node-list order; producing them changes nothing in the window.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "oskel-runtime/paint_state.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

struct ElementDescription {
  std::optional<double> progress;  // of the node's looping motion
  std::optional<uint32_t> parent;  // node index
  uint32_t node = 0;               // the described node's index
  std::string path;
  std::optional<std::string> key;
  std::optional<std::string> label;
  std::optional<std::string> text;      // none for secure elements
  std::optional<std::string> selected;  // the node's text within the selection
  std::optional<std::string> tooltip;
  std::string kind;
  std::array<float, 4> frame{};    // the visual frame as last painted: x, y, width, height
  std::array<float, 4> rect{};     // the window rect: x, y, width, height
  std::array<float, 4> visible{};  // the part of `frame` inside the node's clip
  std::array<float, 2> scroll{};   // offsets of the scroll viewports around the node
  std::array<float, 4> animated_rect{};
  bool ink_present = false;
  std::array<float, 4> ink{};  // the animated text colour or tint
  std::optional<std::array<float, 4>> caret;
  float opacity = 1;  // as painted
  bool focusable = false, focused = false, focus_ring_shown = false;
  bool inert = false, exiting = false, moving = false, revealing = false;
};

// The descriptions of a window's nodes, produced on demand.
class ElementDescriptions {
 public:
  ElementDescriptions(const WindowRuntimeCore& runtime, const MotionWorld& motion,
                      std::span<const SelectedRange> selected, double now);
  // The next described node, none after the last.
  std::optional<ElementDescription> next();

 private:
  ElementDescription describe(uint32_t index) const;

  const WindowRuntimeCore& m_runtime;
  const MotionWorld& m_motion;
  std::span<const SelectedRange> m_selected;
  double m_now = 0;
  uint32_t m_at = 0;
};

// Only the nodes the motion scene holds are described; a window whose scene
// tracks no node describes none.
ElementDescriptions describe_elements(const WindowRuntimeCore& runtime, const MotionWorld& motion,
                                      std::span<const SelectedRange> selected, double now);

}  // namespace oskel
