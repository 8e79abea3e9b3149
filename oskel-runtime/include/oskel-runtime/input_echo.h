#pragma once
// The input echo of the tooling's overlay runtime: the keys and text a
// scripted run typed lately, as short labels, and where the pointer was
// pressed. The labels are rebuilt every frame; a frame whose labels, marks
// and appearance did not change commits nothing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oskel-text/key_caption_log.h"

namespace oskel {

// One label the overlay shows.
struct EchoItem {
  uint64_t id = 0;  // the caption's sequence number
  std::string label;
  bool operator==(const EchoItem&) const = default;
};

// A pointer press the overlay marks.
struct PressMark {
  uint64_t mark = 0;          // identifies the press
  std::array<float, 2> at{};  // points
  double time = 0;            // seconds
  // Equal marks draw the same: the time only decides when one goes.
  bool operator==(const PressMark& other) const { return mark == other.mark && at == other.at; }
};

inline constexpr double kEchoSeconds = 1.5;
inline constexpr size_t kEchoShown = 3;
inline constexpr double kPressMarkSeconds = 0.12;

// The caption's label: blank text as "␣" per character (at most 24), text
// over 24 characters as "…" and its last 23, a repeated key with " ×N".
std::string echo_label(const KeyCaption& caption);

// Drops captions at least 1.5 s old at `now`, keeps the last three, and
// labels the rest in order.
std::vector<EchoItem> echo_items_at(KeyCaptionLog& log, double now);

// Drops marks at least 0.12 s old at `now`; the rest, in order.
std::vector<PressMark> press_marks_at(std::vector<PressMark>& marks, double now);

}  // namespace oskel
