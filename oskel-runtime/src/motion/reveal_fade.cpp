/*
 * Computes how far each word of a revealing text has faded in and retires finished reveals.
 * node_reveal_fade pairs the queued arrival times with the node's clock for reveal_alpha to read
 * by byte offset, while reveal_upkeep empties a queue once all its words are in.
 */
#include "motion/reveal_fade.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "motion/motion_rates.h"
#include "oskel-motion/store.h"

namespace oskel {

std::optional<RevealFade> node_reveal_fade(const WindowRuntimeCore& runtime,
                                           const RetainedNode& node) {
  if (!node.text || node.text->word_reveal_duration < 0 || node.text->no_reveal_fade) {
    return std::nullopt;
  }
  const auto found = runtime.moves.word_reveals.find(node.node_id);
  if (found == runtime.moves.word_reveals.end() || found->second.pending.empty())
    return std::nullopt;
  const WordReveal& reveal = found->second;
  // The fade borrows `pending` as a span, so it must not outlive a change to that list, such as
  // the clear in reveal_upkeep.
  return RevealFade{reveal.pending, node_motion_clock(runtime, node.node_id), reveal.duration};
}

float reveal_alpha(const RevealFade& fade, uint32_t index) {
  const auto after = std::upper_bound(
      fade.arrivals.begin(), fade.arrivals.end(), index,
      [](uint32_t i, const std::pair<uint32_t, double>& arrival) { return i < arrival.first; });
  if (after == fade.arrivals.begin()) return 1.0f;
  const double arrival = std::prev(after)->second;
  if (!(fade.duration > 0)) return arrival <= fade.now ? 1.0f : 0.0f;
  // Clamping keeps a word that has not arrived at 0. With arrival 1.0, duration 0.4 and now 1.2, u
  // is 0.5 and the alpha 1 - 0.125 = 0.875.
  const double u = std::clamp((fade.now - arrival) / fade.duration, 0.0, 1.0);
  const double rest = 1.0 - u;
  return static_cast<float>(1.0 - rest * rest * rest);
}

uint64_t reveal_text_key(const ElementText& text) {
  return std::hash<std::string_view>{}(text.text);
}

bool reveal_idle(const WindowRuntimeCore& runtime, NodeId node, const ElementText* text) {
  if (!text || text->word_reveal_duration < 0) return true;
  const auto found = runtime.moves.word_reveals.find(node);
  return found != runtime.moves.word_reveals.end() && found->second.pending.empty() &&
         found->second.text_key == reveal_text_key(*text);
}

bool reveal_upkeep(WindowRuntimeCore& runtime) {
  bool waiting = false;
  for (auto& [node, reveal] : runtime.moves.word_reveals) {
    if (reveal.pending.empty()) continue;
    const double now = node_motion_clock(runtime, node);
    const bool all_in =
        std::all_of(reveal.pending.begin(), reveal.pending.end(),
                    [&](const auto& w) { return double{reveal.duration} <= now - w.second; });
    if (all_in) {
      // Only the queue is emptied: the record and its text key must stay, because reveal_idle
      // reports a revealing text without a record as not idle.
      reveal.pending.clear();
    } else if (motion_group_rate(runtime.motion.store, node) > 0) {
      // Words of a paused subtree wait without waking the window.
      waiting = true;
    }
  }
  return waiting;
}

}  // namespace oskel
