/*
 * Remembers layout results per node: one final layout and a set of measured sizes, looked up by
 * the bits of the request. keys_of folds a request into two 64-bit keys, an axis kind and a stamp,
 * and both node_cache_get and node_cache_store rely on it so that their keys agree. A stamp that
 * differs is a miss when reading and empties the cache when storing. cache.word packs the held,
 * referenced and axis bits with the stamp and the replacement hand, while later slots and rarer
 * output values live in an extension allocated on first need.
 */
#include "oskel-layout/node_cache.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace oskel {
namespace {

using kiv::flex::AvailableSpace;
using kiv::flex::LayoutInput;
using kiv::flex::LayoutOutput;
using kiv::flex::RunMode;

constexpr std::uint32_t kPlusInfinity = 0x7F800000;
constexpr std::uint32_t kMinusInfinity = 0xFF800000;
// Bits 63 and 31 are the sign bits of the two floats in a parent key. Parent sizes give up their
// signs so that these bits can carry the requested axes.
constexpr std::uint64_t kHorizontalMark = 1ull << 63;
constexpr std::uint64_t kVerticalMark = 1ull << 31;
constexpr std::uint64_t kMarks = kHorizontalMark | kVerticalMark;
constexpr std::uint64_t kParentWidthBits = 0x7FFFFFFF00000000ull;  // bits 32-62

// Both key parts are folded without branches on the request's optionals:
// every layout request of every node goes through here twice.
inline std::uint32_t size_component(const std::optional<float>& known, AvailableSpace space) {
  // A known size wins over the available space. Flipping the sign of a definite space keeps the
  // two apart: known 100 gives 0x42C80000 and available 100 gives 0xC2C80000. The content-based
  // kinds use the infinities.
  if (known) return std::bit_cast<std::uint32_t>(*known);
  if (space.kind == AvailableSpace::Kind::definite)
    return std::bit_cast<std::uint32_t>(space.value) ^ 0x80000000u;
  return space.kind == AvailableSpace::Kind::min_content ? kMinusInfinity : kPlusInfinity;
}

inline std::uint32_t parent_component(const std::optional<float>& v) {
  return v ? std::bit_cast<std::uint32_t>(*v) : kPlusInfinity;
}

// Indexed by the request's axis value, so the order must follow that enumeration.
constexpr std::uint64_t kAxisMarks[3] = {kHorizontalMark, kVerticalMark, kMarks};

inline CacheKeys keys_of(const LayoutInput& r) {
  CacheKeys k;
  k.size_key =
      (std::uint64_t{size_component(r.known_dimensions.width, r.available_space.width)} << 32) |
      size_component(r.known_dimensions.height, r.available_space.height);
  const std::uint64_t parent = (std::uint64_t{parent_component(r.parent_size.width)} << 32) |
                               parent_component(r.parent_size.height);
  k.parent_key = (parent & ~kMarks) | kAxisMarks[static_cast<unsigned>(r.axis) % 3];
  // This engine's requests carry no per-axis flags; the axis kind says which
  // dimensions were left for the node to find.
  k.axis_kind = static_cast<std::uint32_t>(!r.known_dimensions.width.has_value()) |
                static_cast<std::uint32_t>(!r.known_dimensions.height.has_value()) << 1;
  // Three bits: content sizing, then collapsible start and end margins. Content sizing with a
  // collapsible end margin gives 1 | 4 = 5. The cache holds results for one stamp at a time.
  k.stamp = static_cast<std::uint32_t>(r.sizing_mode == kiv::flex::SizingMode::content_size) |
            static_cast<std::uint32_t>(r.vertical_margins_are_collapsible.start) << 1 |
            static_cast<std::uint32_t>(r.vertical_margins_are_collapsible.end) << 2;
  return k;
}

// The parent key of a final layout. Such a request always asks for both
// axes, so its axis marks say nothing; they carry instead whether a known
// dimension came with an indefinite available space (a size the parent
// found, which percentages inside must not resolve against).
inline std::uint64_t final_parent_key(const CacheKeys& k, const LayoutInput& r) {
  const bool found_width =
      r.known_dimensions.width && r.available_space.width.kind != AvailableSpace::Kind::definite;
  const bool found_height =
      r.known_dimensions.height && r.available_space.height.kind != AvailableSpace::Kind::definite;
  // Flipping rather than setting works because both marks are already on in such a request.
  // Storing and reading must both derive the key here.
  return k.parent_key ^ (found_width ? kHorizontalMark : 0) ^ (found_height ? kVerticalMark : 0);
}

// Whether an output carries any value a measurement slot cannot hold.
inline bool has_margin_values(const LayoutOutput& o) {
  return o.top_margin.positive != 0 || o.top_margin.negative != 0 ||
         o.bottom_margin.positive != 0 || o.bottom_margin.negative != 0 ||
         o.margins_can_collapse_through;
}

[[noreturn]] void slot_out_of_range(int slot) {
  std::fprintf(stderr, "oskel: layout cache slot %d out of range\n", slot);
  std::abort();
}

// Axis kinds take two bits each: slot 0 in bits 26-27 of the word, slot 1 in 28-29, later slots in
// the extension. Slot 5 is read at shift 6.
std::uint32_t slot_axis_kind(const NodeCache& c, int k) {
  if (k == 0) return (c.word >> 26) & 3;
  if (k == 1) return (c.word >> 28) & 3;
  if (!c.extension) return 0;
  return (c.extension->axis_kinds >> (2 * (k - 2))) & 3;
}

// Null means that the slot lies in an extension not yet allocated.
MeasureSlot* slot_if_any(NodeCache& c, int k) {
  if (k < 2) return &c.slots[k];
  return c.extension ? &c.extension->slots[k - 2] : nullptr;
}

// NaN stands for no baseline, so a plain float can hold the optional.
std::optional<float> baseline_of(float v) {
  return std::isnan(v) ? std::nullopt : std::optional<float>(v);
}

}  // namespace

CacheKeys cache_keys(const LayoutInput& r) {
  return keys_of(r);
}

CacheExtension& cache_extension_ensure(NodeCache& cache) {
  if (!cache.extension) cache.extension = std::make_unique<CacheExtension>();
  return *cache.extension;
}

void node_cache_clear(NodeCache& cache) {
  if ((cache.word & kAnyEntry) == 0) return;
  // Keeping only the stamp also resets the held and referenced bits, the axis kinds and the hand.
  // Old keys and sizes stay in memory but are not read without their held bits, and the extension
  // is kept for reuse.
  cache.word &= kStampMask;
  if (cache.extension) {
    cache.extension->axis_kinds = 0;
    cache.extension->output_present = false;
  }
}

std::optional<LayoutOutput> node_cache_get(NodeCache& cache, const LayoutInput& request) {
  if (request.run_mode == RunMode::hidden_layout) return std::nullopt;
  if ((cache.word & kAnyEntry) == 0) return std::nullopt;
  const CacheKeys k = keys_of(request);
  if (((cache.word & kStampMask) >> kStampShift) != k.stamp) return std::nullopt;

  if (request.run_mode == RunMode::perform_layout) {
    if (!(cache.word & kFinalHeld) || cache.final_size_key != k.size_key ||
        cache.final_parent_key != final_parent_key(k, request) ||
        ((cache.word >> 30) & 3) != k.axis_kind)
      return std::nullopt;
    LayoutOutput out;
    out.size = {cache.final_values[0], cache.final_values[1]};
    out.content_size = {cache.final_values[2], cache.final_values[3]};
    out.first_baselines.y = baseline_of(cache.first_baseline);
    // Without this flag the extension's values may belong to an earlier final layout, so the
    // output keeps its defaults.
    if (cache.extension && cache.extension->output_present) {
      const CacheExtension& e = *cache.extension;
      out.first_baselines.x = baseline_of(e.second_baseline);
      out.top_margin = {e.top_margin_positive, e.top_margin_negative};
      out.bottom_margin = {e.bottom_margin_positive, e.bottom_margin_negative};
      out.margins_can_collapse_through = e.collapse_through;
    }
    return out;
  }

  const std::uint64_t request_mark = k.parent_key & kMarks;
  // Only the held slots, lowest first.
  for (std::uint32_t held = cache.word & kSlotHeldMask; held; held &= held - 1) {
    const int s = std::countr_zero(held);
    const MeasureSlot* m = slot_if_any(cache, s);
    if (!m || m->size_key != k.size_key || slot_axis_kind(cache, s) != k.axis_kind) continue;
    // Only the parent's width has to match. The parent's height is part of the stored key but is
    // ignored when reading.
    if ((m->parent_key & kParentWidthBits) != (k.parent_key & kParentWidthBits)) continue;
    const std::uint64_t mark = m->parent_key & kMarks;
    // A slot measured for both axes answers any request; one measured for a single axis answers
    // only that axis.
    if (mark != kMarks && mark != request_mark) continue;
    // A hit marks the slot as referenced, which spares it in the next replacement sweep.
    cache.word |= 1u << (kRefShift + s);
    return LayoutOutput::from_size({m->width, m->height});
  }
  return std::nullopt;
}

void node_cache_store(NodeCache& cache, const LayoutInput& request, const LayoutOutput& output) {
  if (request.run_mode == RunMode::hidden_layout) return;
  const CacheKeys k = keys_of(request);
  if (((cache.word & kStampMask) >> kStampShift) != k.stamp) {
    // Results under the old stamp must go before the new stamp is written, or they would appear to
    // match it.
    node_cache_clear(cache);
    cache.word = (cache.word & ~kStampMask) | (k.stamp << kStampShift);
  }

  if (request.run_mode == RunMode::perform_layout) {
    cache.final_size_key = k.size_key;
    cache.final_parent_key = final_parent_key(k, request);
    cache.final_values[0] = output.size.width;
    cache.final_values[1] = output.size.height;
    cache.final_values[2] = output.content_size.width;
    cache.final_values[3] = output.content_size.height;
    cache.first_baseline = output.first_baselines.y.value_or(kNoBaseline);
    cache.word = (cache.word | kFinalHeld) & ~(3u << 30);
    cache.word |= k.axis_kind << 30;
    const bool rare = output.first_baselines.x ||
                      output.top_margin != kiv::flex::CollapsibleMarginSet{} ||
                      output.bottom_margin != kiv::flex::CollapsibleMarginSet{} ||
                      output.margins_can_collapse_through;
    if (!rare) {
      // Drops the rare values of the previous final layout, which would otherwise be attached to
      // this one.
      if (cache.extension) cache.extension->output_present = false;
      return;
    }
    CacheExtension& e = cache_extension_ensure(cache);
    e.output_present = true;
    e.second_baseline = output.first_baselines.x.value_or(kNoBaseline);
    e.top_margin_positive = output.top_margin.positive;
    e.top_margin_negative = output.top_margin.negative;
    e.bottom_margin_positive = output.bottom_margin.positive;
    e.bottom_margin_negative = output.bottom_margin.negative;
    e.collapse_through = output.margins_can_collapse_through;
    return;
  }

  // A size whose margins collapse depends on its neighbours: never reuse it.
  if (has_margin_values(output)) return;

  // The same request refreshes its slot instead of filling a second one. Unlike reading, this
  // compares the whole parent key.
  for (std::uint32_t held = cache.word & kSlotHeldMask; held; held &= held - 1) {
    const int s = std::countr_zero(held);
    MeasureSlot* m = slot_if_any(cache, s);
    if (m && m->size_key == k.size_key && m->parent_key == k.parent_key &&
        slot_axis_kind(cache, s) == k.axis_kind) {
      m->width = output.size.width;
      m->height = output.size.height;
      cache.word |= 1u << (kRefShift + s);
      return;
    }
  }

  int hand = static_cast<int>((cache.word >> kHandShift) & 0xF);
  if (hand >= kSlotCount) slot_out_of_range(hand);
  // Clock replacement: a referenced slot loses its bit and is passed over, and the first
  // unreferenced one is taken. The loop ends within one turn, since the bits it passes are
  // cleared.
  while (cache.word & (1u << (kRefShift + hand))) {
    cache.word &= ~(1u << (kRefShift + hand));
    hand = (hand + 1) % kSlotCount;
  }
  // Slots 0 and 1 and their axis kinds live in the record, the rest in the
  // extension: find it once for both.
  MeasureSlot* m;
  if (hand < 2) {
    m = &cache.slots[hand];
    const int shift = 26 + 2 * hand;
    cache.word = (cache.word & ~(3u << shift)) | (k.axis_kind << shift);
  } else {
    CacheExtension& e = cache_extension_ensure(cache);
    m = &e.slots[hand - 2];
    const int shift = 2 * (hand - 2);
    e.axis_kinds =
        static_cast<std::uint16_t>((e.axis_kinds & ~(3u << shift)) | (k.axis_kind << shift));
  }
  m->size_key = k.size_key;
  m->parent_key = k.parent_key;
  m->width = output.size.width;
  m->height = output.size.height;
  // The new entry starts out referenced and the hand moves past it, so other slots are considered
  // first.
  cache.word |= (1u << hand) | (1u << (kRefShift + hand));
  const int next = hand + 1 == kSlotCount ? 0 : hand + 1;
  cache.word =
      (cache.word & ~(0xFu << kHandShift)) | (static_cast<std::uint32_t>(next) << kHandShift);
}

}  // namespace oskel
