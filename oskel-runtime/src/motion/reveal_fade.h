#pragma once
// Word-by-word text reveal as painted: each word of a revealing text fades in
// from the time the commit gave it, easing out over the reveal's duration;
// text before the first waiting word is fully shown.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

struct RevealFade {
  // (byte offset, arrival time) of each word, by offset.
  std::span<const std::pair<uint32_t, double>> arrivals;
  double now = 0;
  float duration = 0;
};

// The fade of a node's text this frame: none when nothing of it is waiting.
// Times are on the node's own clock while motion rates are in use, else on
// the frame clock, as the commit stamped them.
std::optional<RevealFade> node_reveal_fade(const WindowRuntimeCore& runtime,
                                           const RetainedNode& node);

// The alpha of the text at byte `index`: that of the last word starting at or
// before it (1 when none does). Without a duration a word shows from its
// arrival on; otherwise it rises as 1 − (1 − u)³ with u the elapsed part.
float reveal_alpha(const RevealFade& fade, uint32_t index);

// The key a reveal record keeps of the text it queued words for.
uint64_t reveal_text_key(const ElementText& text);

// Whether a text node can be taken over unchanged as far as its reveal goes:
// it asks for no reveal, or every word of this very text has faded in.
bool reveal_idle(const WindowRuntimeCore& runtime, NodeId node, const ElementText* text);

// Once a frame: forgets the words of texts whose every word has faded in;
// true while some word is still on its way (the window keeps drawing).
bool reveal_upkeep(WindowRuntimeCore& runtime);

}  // namespace oskel
