#pragma once
// The frame's programmatic scrolling, after its main commit: scroll to the
// end, page scrolls and scroll-to requests that handlers left in the
// frame's requests, each followed by settle passes that realise rows of
// virtual lists the new offsets bring into view. Also the direct entry
// points keyboard and caret code use on a known viewport.

#include <cstdint>
#include <string>
#include <string_view>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The reveal key of row `target` inside the list at `container_path`: the
// path without its unkeyed ("#") positions, then the target; the target
// alone when nothing of the path remains. "/#0/main/#2/list" and "row-5"
// give "/main/list/row-5".
std::string keyed_target_path(std::string_view container_path, std::string_view target);

// Scrolling asked for outright lets go of the elements sticky entries held.
inline void clear_sticky_entries(WindowRuntimeCore& runtime) {
  runtime.scroll.sticky.clear();
}

// Takes the rows views named for their lists to show as reveals, then
// applies and consumes the frame's reveal requests, shows the caret when it
// asks to be shown, and applies the scroll-to-end, page and scroll-to
// requests. True when there was any of these, a caret already in view
// aside.
bool apply_frame_scrolling(WindowRuntimeCore& runtime, WindowRequests& requests);

// Scrolls viewport `index` by `count` pages (0.9 of its height each) at once.
void scroll_viewport_by_pages(WindowRuntimeCore& runtime, uint32_t index, int count);

// Scrolls viewport `index` on one axis the least that shows the
// window-space rectangle `rect` (x, y, width, height, points) with `margin`
// around it (less when the viewport is too small for it). True when the
// offset changed.
bool scroll_axis_into_view(WindowRuntimeCore& runtime, uint32_t index, bool vertical,
                           const std::array<float, 4>& rect, float margin);

// One settle pass: when a virtual list lacks rows for its viewport's offset,
// a commit realises them and a motion step of no time applies the offsets.
// True when it committed.
bool scroll_settle_pass(WindowRuntimeCore& runtime);

}  // namespace oskel
