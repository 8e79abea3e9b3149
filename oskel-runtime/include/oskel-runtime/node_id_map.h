#pragma once
// A map from NodeId to a node index that allocates nothing once it has grown
// to the window's size: commits rebuild it every time.

#include <cstdint>
#include <optional>

#include "oskel-motion/detail/flat_map.h"
#include "oskel-motion/store.h"

namespace oskel {

class NodeIdMap {
 public:
  std::optional<uint32_t> find(NodeId id) const { return m_map.find(id, hash(id)); }
  bool contains(NodeId id) const { return find(id).has_value(); }
  void insert_or_assign(NodeId id, uint32_t index) { m_map.insert_or_assign(id, hash(id), index); }
  bool erase(NodeId id) { return m_map.erase(id, hash(id)); }
  void clear() { m_map.clear(); }
  size_t size() const { return m_map.size(); }
  bool empty() const { return m_map.size() == 0; }

 private:
  static uint64_t hash(NodeId id) { return id * detail::kHashMultiplier; }
  detail::FlatMap<NodeId> m_map;
};

}  // namespace oskel
