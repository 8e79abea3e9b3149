#pragma once
// Maps keyed by an element's key path that a plain string view can look up
// without building a string: the commit's path-to-NodeId map, and any other
// per-path table of the window.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "oskel-motion/store.h"

namespace oskel {

struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using PathIdMap = std::unordered_map<std::string, NodeId, PathHash, std::equal_to<>>;

}  // namespace oskel
