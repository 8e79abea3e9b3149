#pragma once
// The heights the commit's walk over a fresh element tree guesses before
// layout has run: what an element's own style makes of the height it was
// given, and what that leaves each of its children. A virtual stack sizes
// its first window of rows by the guess for its viewport, so a list in a
// viewport shorter than the window realises rows for the viewport, not
// for the window.

#include <span>

#include "oskel-layout/layout_style.h"
#include "oskel/element.h"

namespace oskel {

// The element's height from its style against the height it was given: a
// height in points replaces `given`; a maximum and then a minimum in points
// bound it (the minimum wins over the maximum). Not a number or infinite
// when nothing definite is known.
float resolved_height(const LayoutStyle& style, float given);

// What each child of an element gets: infinite below a scroll viewport;
// in a single-line column of several children, the element's content
// height less the gaps and less what its siblings take for certain;
// otherwise the content height; an absolutely placed child the element's
// height less its top and bottom insets (infinite unless both are points).
class ChildHeights {
 public:
  ChildHeights(const LayoutStyle& style, float height, bool scroll_viewport,
               std::span<const Element> children);

  float of(const Element& child) const;

 private:
  float height_ = 0;
  float content_ = 0;
  float available_ = 0;  // in a flow column, before the siblings' share
  float fixed_sum_ = 0;  // what the flow column's children take for certain
  bool scroll_viewport_ = false;
  bool flow_ = false;
};

}  // namespace oskel
