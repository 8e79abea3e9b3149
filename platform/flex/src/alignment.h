#pragma once
// Distributing free space by alignment keywords, shared by flex and grid.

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

struct Distribution {
  float leading = 0;  // before the first box
  float between = 0;  // added between neighbours
};

inline Distribution distribute(Alignment a, float free, std::size_t n) {
  if (a.modifier == AlignModifier::safe && free < 0) return {};
  const float count = static_cast<float>(n);
  switch (a.keyword) {
    case AlignKeyword::end:
    case AlignKeyword::flex_end:
      return {free, 0};
    case AlignKeyword::center:
      return {free / 2, 0};
    case AlignKeyword::space_between:
      if (n > 1 && free > 0) return {0, free / (count - 1)};
      return {};
    // Spreading falls back to safe centring: overflow goes past the end.
    case AlignKeyword::space_around:
      if (n > 0 && free > 0) return {free / count / 2, free / count};
      return {free > 0 ? free / 2 : 0.0f, 0};
    case AlignKeyword::space_evenly:
      if (n > 0 && free > 0) return {free / (count + 1), free / (count + 1)};
      return {free > 0 ? free / 2 : 0.0f, 0};
    default:
      return {};
  }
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
