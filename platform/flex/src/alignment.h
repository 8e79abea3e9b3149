#pragma once
// Distributing free space by alignment keywords, shared by flex and grid.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "flex/style.h"

namespace kiv::flex {

// Folds the keywords that behave alike here into one.
inline Alignment normalized(Alignment a) {
  switch (a.keyword) {
    case AlignKeyword::normal:
      a.keyword = AlignKeyword::stretch;
      break;
    case AlignKeyword::self_start:
      a.keyword = AlignKeyword::start;
      break;
    case AlignKeyword::self_end:
      a.keyword = AlignKeyword::end;
      break;
    default:
      break;
  }
  return a;
}

// In a reversed axis the flow runs from the physical end, so the
// writing-mode keywords start/end trade places with the flow-relative ones.
inline AlignKeyword swap_start_end(AlignKeyword k) {
  if (k == AlignKeyword::start) return AlignKeyword::flex_end;
  if (k == AlignKeyword::end) return AlignKeyword::flex_start;
  return k;
}

// A share of free space in Chromium's 1/64 px steps, cut toward zero as
// its fixed-point division cuts it.
inline float share_of(float free, float parts) {
  return std::trunc(free * 64.0f / parts) / 64.0f;
}

struct Distribution {
  float leading = 0;       // before the first box
  float between = 0;       // added between neighbours
  std::size_t bumped = 0;  // how many first spaces between take one 1/64 px step more

  float between_after(std::size_t k) const { return k < bumped ? between + 1.0f / 64.0f : between; }
};

// With `steps`, shares come in Chromium's 1/64 px steps, cut toward zero;
// the steps space-between leaves over go one each to the first spaces.
inline Distribution distribute(Alignment a, float free, std::size_t n, bool steps = false) {
  if (a.modifier == AlignModifier::safe && free < 0) return {};
  const float count = static_cast<float>(n);
  auto part = [steps](float f, float parts) { return steps ? share_of(f, parts) : f / parts; };
  switch (a.keyword) {
    case AlignKeyword::end:
    case AlignKeyword::flex_end:
      return {free, 0};
    case AlignKeyword::center:
      return {part(free, 2), 0};
    case AlignKeyword::space_between:
      if (n > 1 && free > 0) {
        Distribution d{0, part(free, count - 1)};
        if (steps)
          d.bumped = static_cast<std::size_t>(
              std::max(0.0f, std::round((free - d.between * (count - 1)) * 64.0f)));
        return d;
      }
      return {};
    // Spreading falls back to safe centring: overflow goes past the end.
    case AlignKeyword::space_around:
      if (n > 0 && free > 0) return {part(part(free, count), 2), part(free, count)};
      return {free > 0 ? part(free, 2) : 0.0f, 0};
    case AlignKeyword::space_evenly:
      if (n > 0 && free > 0) return {part(free, count + 1), part(free, count + 1)};
      return {free > 0 ? part(free, 2) : 0.0f, 0};
    default:
      return {};
  }
}

// The same for flex lines and items: in Chromium's 1/64 px steps along a
// flow that runs from the physical start. A reversed flow keeps exact
// shares, which agree with Chromium more often than shares cut the same
// way would.
inline Distribution distribute_in_steps(Alignment a, float free, std::size_t n, bool reversed) {
  return distribute(a, free, n, !reversed);
}

// Whether an overflowing (negative) free space puts the boxes at the start
// of the writing mode rather than of the flow: safe alignment does, and so
// do space-around and space-evenly, whose fallback is safe centring.
// (space-between falls back to flex-start, overflowing or not.)
inline bool overflows_to_start(Alignment a, float free) {
  if (free >= 0) return false;
  return a.modifier == AlignModifier::safe || a.keyword == AlignKeyword::space_around ||
         a.keyword == AlignKeyword::space_evenly;
}

inline float align_offset(Alignment a, float free) {
  if (a.modifier == AlignModifier::safe && free < 0) return 0;
  switch (a.keyword) {
    case AlignKeyword::end:
    case AlignKeyword::flex_end:
      return free;
    case AlignKeyword::center:
      return free / 2;
    default:
      return 0;
  }
}

}  // namespace kiv::flex
