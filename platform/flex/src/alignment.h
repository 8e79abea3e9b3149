#pragma once
// Distributing free space by alignment keywords, shared by flex and grid.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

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
  float leading = 0;  // before the first box
  float between = 0;  // added between neighbours
};

// Free space spread by the alignment keywords (grid tracks), each share
// cut to whole 1/64 px steps as Chromium's fixed-point division cuts it.
inline Distribution distribute(Alignment a, float free, std::size_t n) {
  if (a.modifier == AlignModifier::safe && free < 0) return {};
  const float count = static_cast<float>(n);
  switch (a.keyword) {
    case AlignKeyword::end:
    case AlignKeyword::flex_end:
      return {free, 0};
    case AlignKeyword::center:
      return {share_of(free, 2), 0};
    case AlignKeyword::space_between:
      if (n > 1 && free > 0) return {0, share_of(free, count - 1)};
      return {};
    // Spreading falls back to safe centring: overflow goes past the end.
    case AlignKeyword::space_around:
      if (n > 0 && free > 0) return {share_of(free, 2 * count), share_of(free, count)};
      return {free > 0 ? share_of(free, 2) : 0.0f, 0};
    case AlignKeyword::space_evenly:
      if (n > 0 && free > 0) return {share_of(free, count + 1), share_of(free, count + 1)};
      return {free > 0 ? share_of(free, 2) : 0.0f, 0};
    default:
      return {};
  }
}

// Equal shares of some space in whole 1/64 px steps, the steps left over
// spread evenly among the shares (as a line is drawn from pixels), as
// Chromium spreads the spaces between flex items and lines: the last box
// then ends flush with the end.
class StepShares {
 public:
  StepShares() = default;
  StepShares(float space, std::size_t shares)
      : base_(share_of(space, static_cast<float>(shares))),
        dx_(2 * (static_cast<std::uint64_t>(std::llround(space * 64.0f)) % shares)),
        dy_(2 * shares),
        y_(shares),
        left_(shares) {}

  float next() {
    if (left_ == 0) return 0;
    --left_;
    x_ += dx_;
    if (x_ < y_) return base_;
    y_ += dy_;
    return base_ + 1.0f / 64.0f;
  }

 private:
  float base_ = 0;
  std::uint64_t dx_ = 0, dy_ = 0, x_ = 0, y_ = 0;
  std::size_t left_ = 0;
};

// Where the first of n boxes goes in free space along an axis laid out
// from its physical start, in Chromium's 1/64 px steps; `reverse` when the
// flow runs from the physical end (flex-start is then that end). Spreading
// keywords fall back as Chromium's do: space-between and stretch to
// flex-start, space-around and space-evenly to safe centring.
inline float initial_offset(Alignment a, float free, std::size_t n, bool reverse) {
  const float count = static_cast<float>(n);
  switch (a.keyword) {
    case AlignKeyword::space_between:
      if (free > 0 && n > 1) return 0;
      return reverse ? free : 0.0f;
    case AlignKeyword::space_around:
      if (free > 0 && n > 0) return share_of(free, 2 * count);
      return std::max(share_of(free, 2), 0.0f);
    case AlignKeyword::space_evenly:
      if (free > 0 && n > 0) return share_of(free, count + 1);
      return std::max(share_of(free, 2), 0.0f);
    case AlignKeyword::stretch:
      return reverse ? free : 0.0f;
    default:
      break;
  }
  if (free <= 0 && a.modifier == AlignModifier::safe) return 0;
  switch (a.keyword) {
    case AlignKeyword::center:
      return share_of(free, 2);
    case AlignKeyword::start:
      return 0;
    case AlignKeyword::end:
      return free;
    case AlignKeyword::flex_end:
      return reverse ? 0.0f : free;
    default:
      return reverse ? free : 0.0f;
  }
}

// The spaces added after each of n boxes by a spreading keyword (nothing
// for the others), in the same steps.
inline StepShares spread_between(Alignment a, float free, std::size_t n) {
  if (free <= 0 || n <= 1) return {};
  switch (a.keyword) {
    case AlignKeyword::space_between:
      return {free, n - 1};
    case AlignKeyword::space_evenly:
      return {free, n + 1};
    case AlignKeyword::space_around:
      return {free, n};
    default:
      return {};
  }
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
