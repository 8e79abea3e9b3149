/*
 * Tells whether a node or one of its ancestors is exiting in the motion scene. rebuild_exit_cache
 * stores one byte per node; is_in_exiting_subtree reads it while the cache fits the tree and
 * climbs the parents otherwise, so both ways give the same answer for the phases the cache was
 * built from.
 */
#include "oskel-runtime/exit_mask.h"

#include "oskel-motion/scene.h"

namespace oskel {
namespace {

bool exiting_itself(const WindowRuntimeCore& runtime, const RetainedNode& node) {
  const auto index = scene_node_index(runtime.motion, node.node_id);
  return index && runtime.motion.scene.nodes[*index].phase == kExiting;
}

bool cache_valid(const WindowRuntimeCore& runtime) {
  const ExitCache& c = runtime.paint.exit_cache;
  return c.present && c.generation == runtime.tree_generation &&
         c.exiting.size() == runtime.nodes.size();
}

}  // namespace

bool is_in_exiting_subtree(const WindowRuntimeCore& runtime, uint32_t index) {
  if (index >= runtime.nodes.size()) render_stop("exit mask: node index outside the list");
  if (cache_valid(runtime)) return runtime.paint.exit_cache.exiting[index] != 0;
  for (std::optional<uint32_t> i = index; i; i = runtime.nodes[*i].parent) {
    if (exiting_itself(runtime, runtime.nodes[*i])) return true;
  }
  return false;
}

void rebuild_exit_cache(WindowRuntimeCore& runtime) {
  ExitCache& c = runtime.paint.exit_cache;
  // Must come before the bytes are moved out: the loop below may call is_in_exiting_subtree, which
  // then has to climb the parents.
  c.present = false;
  std::vector<uint8_t> bytes = std::move(c.exiting);
  bytes.clear();
  bytes.reserve(runtime.nodes.size());
  for (uint32_t i = 0; i < runtime.nodes.size(); ++i) {
    const RetainedNode& node = runtime.nodes[i];
    bool exiting = false;
    if (node.parent) {
      // A parent earlier in the list already has its byte; one that comes later does not, so it is
      // asked by walking.
      exiting = *node.parent < i ? bytes[*node.parent] != 0
                                 : is_in_exiting_subtree(runtime, *node.parent);
    }
    if (!exiting) exiting = exiting_itself(runtime, node);
    bytes.push_back(exiting ? 1 : 0);
  }
  c.exiting = std::move(bytes);
  c.generation = runtime.tree_generation;
  c.present = true;
}

}  // namespace oskel
