#pragma once
// A text box's laid-out display text as the edit keys ask it: which visual
// line holds an offset, and where the caret lands one line up or down at the
// same horizontal place. Lines are read left to right. The text is borrowed:
// it must outlive the layout reader.

#include <optional>
#include <string_view>

#include "oskel-text/text_system.h"
#include "oskel/edit_action.h"

namespace oskel {

class FieldLayout final : public EditLayout {
 public:
  FieldLayout(const Layout& layout, std::string_view text) : m_layout(layout), m_text(text) {}
  std::optional<uint64_t> vertical_move(uint64_t offset, bool down) const override;
  std::pair<uint64_t, uint64_t> visual_line(uint64_t offset) const override;
  // The display offset nearest to (x, y), in points from the layout's top
  // left: the line under y (the last one below the text), then the nearest
  // cluster edge on it.
  uint64_t offset_at_point(float x, float y) const;
  // Where a caret before `offset` stands: its x and its line's top and
  // bottom, in layout units; all 0 without lines.
  struct CaretSpot {
    float x = 0, top = 0, bottom = 0;
  };
  CaretSpot caret_at(uint64_t offset) const;

 private:
  size_t line_of(uint64_t offset) const;
  uint64_t line_end(size_t line) const;
  float x_of(size_t line, uint64_t offset) const;
  uint64_t offset_at(size_t line, float x) const;

  const Layout& m_layout;
  std::string_view m_text;
};

struct WindowRuntimeCore;

// The focused text box's layout as its keys need it: the node's text becomes
// what the box's model shows now, laid out the way the commit lays the box
// out, so a key handled before the next commit moves over the text the keys
// before it left. None without a focused text box.
std::optional<TextLayout> focused_field_layout(WindowRuntimeCore& runtime);

}  // namespace oskel
