#pragma once
// Per-node cache of layout results: nine size measurements with a clock
// (second chance) replacement and one final layout. All bookkeeping lives in
// one 32-bit word; slots beyond the first two and the rare output values live
// in an extension allocated on first need.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "flex/layout.h"

namespace oskel {

inline constexpr float kNoBaseline = std::numeric_limits<float>::quiet_NaN();

struct MeasureSlot {
  std::uint64_t size_key = 0;
  std::uint64_t parent_key = 0;
  float width = 0;
  float height = 0;
};

struct CacheExtension {
  // The final layout's values that are usually zero or absent.
  bool output_present = false;
  float second_baseline = kNoBaseline;  // the horizontal first baseline
  float top_margin_positive = 0;
  float top_margin_negative = 0;
  float bottom_margin_positive = 0;
  float bottom_margin_negative = 0;
  bool collapse_through = false;
  MeasureSlot slots[7];          // measurement slots 2 to 8
  std::uint16_t axis_kinds = 0;  // slot k in bits 2(k-2) and 2(k-2)+1
};

struct NodeCache {
  MeasureSlot slots[2];
  std::uint64_t final_size_key = 0;
  std::uint64_t final_parent_key = 0;
  float final_values[4] = {0, 0, 0, 0};  // size width, height; content width, height
  float first_baseline = kNoBaseline;
  std::uint32_t word = 0;
  std::unique_ptr<CacheExtension> extension;
};

// Bits of the cache word.
inline constexpr std::uint32_t kSlotHeldMask = 0x1FF;  // bits 0-8
inline constexpr std::uint32_t kFinalHeld = 1u << 9;
inline constexpr std::uint32_t kAnyEntry = kSlotHeldMask | kFinalHeld;
inline constexpr int kRefShift = 10;    // bits 10-18
inline constexpr int kHandShift = 19;   // bits 19-22
inline constexpr int kStampShift = 23;  // bits 23-25
inline constexpr std::uint32_t kStampMask = 7u << kStampShift;
inline constexpr int kSlotCount = 9;

// What a request is filed under.
struct CacheKeys {
  std::uint64_t size_key = 0;
  std::uint64_t parent_key = 0;
  std::uint32_t axis_kind = 0;  // two bits
  std::uint32_t stamp = 0;      // three bits
};

CacheKeys cache_keys(const kiv::flex::LayoutInput& request);

std::optional<kiv::flex::LayoutOutput> node_cache_get(NodeCache& cache,
                                                      const kiv::flex::LayoutInput& request);
void node_cache_store(NodeCache& cache, const kiv::flex::LayoutInput& request,
                      const kiv::flex::LayoutOutput& output);
CacheExtension& cache_extension_ensure(NodeCache& cache);
// Drops every entry (keeping the mode stamp); a cache with no entry is left alone.
void node_cache_clear(NodeCache& cache);
inline bool node_cache_is_empty(const NodeCache& cache) {
  return (cache.word & kAnyEntry) == 0;
}

}  // namespace oskel
