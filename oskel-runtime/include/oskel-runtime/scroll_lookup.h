#pragma once
// Lookups between keyed elements and the scroll viewports around them, and
// the batch write of scroll offsets.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Whether `ancestor` is `index` or lies on its parent chain.
bool is_ancestor_or_self(const NodeList& nodes, uint32_t ancestor, uint32_t index);

// The first live node whose key is `key` or matches it as a key path.
std::optional<uint32_t> find_live_node_by_key(const WindowRuntimeCore& runtime,
                                              std::string_view key);

// Which axes a viewport must scroll on to answer a lookup.
enum class ScrollAxisNeed : uint8_t { vertical, horizontal, either };

// The nearest viewport around the node `key` names (by its own key, as a
// key path or by its whole path, else the text holding a link of that key;
// the node itself included) that scrolls on `axis`; none when the key names
// no live node or no viewport encloses it.
std::optional<uint32_t> find_node_matching_key(const WindowRuntimeCore& runtime,
                                               std::string_view key, ScrollAxisNeed axis);

// The offset that puts the node `key` names `margin` below the top of its
// nearest vertical viewport: (viewport index, offset), offset never below 0.
std::optional<std::pair<uint32_t, float>> scroll_offset_for_key(const WindowRuntimeCore& runtime,
                                                                std::string_view key, float margin);

struct ScrollOffsetUpdate {
  NodeId node = 0;
  bool vertical = true;
  double offset = 0;
};

// Writes offsets into the viewports' scroll records, each kept within
// [0, max] (a maximum that is not a number leaves the offset as asked). A
// vertical offset within half a point of the end pins a pinnable viewport;
// a change above 0.001 starts the record's settle countdown at 2.
void apply_scroll_offsets(WindowRuntimeCore& runtime, std::span<const ScrollOffsetUpdate> updates);

// Once per paint: every settle countdown above 0 goes one down. True when
// one was above 1, so that the window paints the frame that ends it.
bool count_down_scroll_settles(WindowRuntimeCore& runtime);

}  // namespace oskel
