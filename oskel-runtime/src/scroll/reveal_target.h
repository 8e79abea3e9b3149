#pragma once
// What a reveal aims at, shared by the reveal itself and by the hold that
// keeps a reveal in flight on its target: the keyed node or keyed text span,
// the viewport around it and that viewport's margin.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Whether a node's full path equal to the key names it too (the hold keeps
// targets recorded by path); otherwise only its key, alone or as a key path.
enum class TargetMatch : uint8_t { key, key_or_path };

// The first live node in tree order that `key` names and whose parent path
// has `scope` as a segment when both are present.
std::optional<uint32_t> reveal_target_node(const WindowRuntimeCore& runtime, std::string_view key,
                                           const std::optional<std::string>& scope,
                                           TargetMatch match);

// A target's place as laid out, in window points: the node, else a keyed
// span of a text (`span` set, `node` the text).
struct RevealTarget {
  uint32_t node = 0;
  float top = 0, height = 0;
  bool span = false;
  float left = 0, width = 0;
};

std::optional<RevealTarget> find_reveal_target(const WindowRuntimeCore& runtime,
                                               std::string_view key,
                                               const std::optional<std::string>& scope,
                                               TargetMatch match);

// The nearest scrolling ancestor on the axis.
std::optional<uint32_t> enclosing_viewport(const WindowRuntimeCore& runtime, uint32_t index,
                                           bool horizontal);

float scroll_margin_of(const RetainedNode& viewport);

}  // namespace oskel
