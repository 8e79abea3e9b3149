/*
 * Reads big-endian sfnt tables straight from font file bytes and turns them into letter spacing
 * and axis settings. The readers take a face index for collections and return nullopt when a
 * needed table is missing or too short. read_tracking_curve reduces the trak table to one curve,
 * tracking_at samples it, and tracking_letter_spacing converts the samples to a spacing. read_fvar
 * supplies the axes and named instances from which hidden_axes_at_weight interpolates. Nothing is
 * kept between calls.
 */
#include "oskel-text/font_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace oskel {

namespace {

// Differences below this count as zero before a division by them.
constexpr float kEpsilon = 1.1920929e-7f;

// Total-order key of an f32, as IEEE totalOrder compares.
int32_t total_order_key(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, 4);
  // For negative floats this flips all bits but the sign, so a larger magnitude gives a smaller
  // key. -0.0 maps to -1, just below +0.0 at 0.
  return bits ^ int32_t(uint32_t(bits >> 31) >> 1);
}

}  // namespace

std::optional<uint16_t> read_units_per_em(std::span<const uint8_t> bytes, uint32_t index) {
  ByteView file{bytes};
  auto offset = sfnt_font_offset(file, index);
  if (!offset) return std::nullopt;
  auto head = sfnt_table(file, *offset, font_tag("head"));
  if (!head) return std::nullopt;
  auto upem = head->u16(18);
  // Zero is rejected because tracking_letter_spacing divides by this value.
  if (!upem || *upem == 0) return std::nullopt;
  return upem;
}

// Needs a STAT table as well as trak; without either there is no curve. The result holds one point
// per size in the table, with tracking in font units.
std::optional<TrackingCurve> read_tracking_curve(std::span<const uint8_t> bytes, uint32_t index) {
  ByteView file{bytes};
  if (bytes.size() < 4) return std::nullopt;
  auto offset = sfnt_font_offset(file, index);
  if (!offset) return std::nullopt;
  if (!sfnt_table(file, *offset, font_tag("STAT"))) return std::nullopt;
  auto trak = sfnt_table(file, *offset, font_tag("trak"));
  if (!trak) return std::nullopt;
  auto upem = read_units_per_em(bytes, index);
  if (!upem) return std::nullopt;
  if (!trak->has(0, 8)) return std::nullopt;
  // Offset of the horizontal track data from the start of trak; zero means there is none.
  uint16_t horiz = *trak->u16(6);
  if (horiz == 0) return std::nullopt;
  auto track_count = trak->u16(horiz), size_count = trak->u16(horiz + 2ull);
  auto size_table = trak->u32(horiz + 4ull);
  if (!track_count || !size_count || !size_table || *track_count == 0 || *size_count == 0)
    return std::nullopt;
  // This check and the one on the track entries let the code below dereference reads of sizes and
  // entries without testing each one.
  if (!trak->has(*size_table, 4ull * *size_count)) return std::nullopt;
  // Entries are 8 bytes each: the track value as a 16.16 number, a name id, then the 16-bit offset
  // of its per-size values.
  uint64_t entries = horiz + 8ull;
  if (!trak->has(entries, 8ull * *track_count)) return std::nullopt;

  auto track_value = [&](uint32_t i) { return *trak->fixed(entries + 8ull * i); };
  uint32_t n = *track_count;
  // hi is the first track above zero, or the last track if there is none. lo is found by walking
  // down from the last track while the one before is not negative. Tracks -1, 0, 1 give hi = 2 and
  // lo = 1.
  uint32_t hi = n - 1;
  for (uint32_t i = 0; i + 1 < n; ++i)
    if (track_value(i) > 0) {
      hi = i;
      break;
    }
  uint32_t lo = n - 1;
  while (lo > 0 && track_value(lo - 1) >= 0) --lo;

  // A track whose values run past the table counts as all zeros instead of failing the whole
  // curve.
  auto values_of = [&](uint32_t i) {
    uint16_t at = *trak->u16(entries + 8ull * i + 6);
    std::vector<float> v(*size_count, 0.0f);
    if (!trak->has(at, 2ull * *size_count)) return v;
    for (uint32_t k = 0; k < *size_count; ++k) v[k] = float(*trak->i16(at + 2ull * k));
    return v;
  };
  std::vector<float> hi_values = values_of(hi);
  std::vector<float> lo_values;
  if (lo != hi) lo_values = values_of(lo);
  // t is the point between hi and lo where the track value reaches zero. For values 1 at hi and 0
  // at lo it is -1 / (0 - 1) = 1, which selects the lo values outright. It stays 0, selecting hi,
  // when both are the same track or nearly equal in value.
  float t = 0;
  if (lo != hi && std::fabs(track_value(lo) - track_value(hi)) >= kEpsilon)
    t = -track_value(hi) / (track_value(lo) - track_value(hi));

  TrackingCurve curve;
  curve.units_per_em = float(*upem);
  for (uint32_t i = 0; i < *size_count && i < hi_values.size(); ++i) {
    float size = *trak->fixed(*size_table + 4ull * i);
    float tracking = hi_values[i];
    if (i < lo_values.size()) tracking = hi_values[i] + (lo_values[i] - hi_values[i]) * t;
    curve.points.emplace_back(size, tracking);
  }
  return curve;
}

// Relies on points sorted by ascending size and clamps outside them. With points (12, 0) and (24,
// -12), size 18 gives 0 + -12 * 6 / 12 = -6.
float tracking_at(const TrackingCurve& curve, float x) {
  const auto& p = curve.points;
  if (p.empty()) return 0;
  for (size_t i = 0; i < p.size(); ++i) {
    // Written as a negation so that a NaN size passes over all points and ends with the last
    // value.
    if (!(p[i].first >= x)) continue;
    if (i == 0) return p[0].second;
    auto [s0, t0] = p[i - 1];
    auto [s1, t1] = p[i];
    // Two nearly equal sizes would make the division below blow up, so their average is used.
    if (std::fabs(s1 - s0) < kEpsilon) return (t0 + t1) * 0.5f;
    return t0 + (t1 - t0) * (x - s0) / (s1 - s0);
  }
  return p.back().second;
}

// Adds b, the tracking at the unscaled or optical size, and takes away c, the tracking at the
// scaled size. With 1000 units per em, size 20, scale 2, no optical size, and samples of -4.6 at
// 40 and -10.7 at 20, c = -5 and b = -10, so the spacing changes by 40 * -5 / 1000 / 2 = -0.1.
float tracking_letter_spacing(const TrackingParams& params, const TrackingCurve* curve,
                              float size) {
  float s = params.scale;
  float P = size * s;
  float L = P / s;
  float Lp = L;
  if (params.optical_size) {
    float g = *params.optical_size, f = params.font_size;
    // At the font's own size the optical size is used exactly, free of rounding error; other sizes
    // scale in proportion. Font size 14 with optical size 28 turns 7 into 14.
    Lp = std::fabs(L - f) <= 1e-6f * f ? g : L * g / f;
  }
  if (!curve) return params.letter_spacing;
  float c = std::round(tracking_at(*curve, P));
  float b = params.tracking_on ? std::trunc(tracking_at(*curve, Lp)) : 0.0f;
  // The division by s brings the scaled result back to unscaled units.
  return params.letter_spacing + P * (b - c) / curve->units_per_em / s;
}

std::optional<FvarTable> read_fvar(std::span<const uint8_t> bytes, uint32_t index) {
  ByteView file{bytes};
  auto offset = sfnt_font_offset(file, index);
  if (!offset) return std::nullopt;
  auto fvar = sfnt_table(file, *offset, font_tag("fvar"));
  if (!fvar || !fvar->has(0, 16)) return std::nullopt;
  uint16_t axes_at = *fvar->u16(4), axis_count = *fvar->u16(8), axis_size = *fvar->u16(10);
  uint16_t instance_count = *fvar->u16(12), instance_size = *fvar->u16(14);
  // The fields read below lie within 20 bytes of each record. Larger records are accepted because
  // the loop steps by the stated size.
  if (axis_size < 20 || !fvar->has(axes_at, uint64_t(axis_size) * axis_count)) return std::nullopt;
  FvarTable table;
  for (uint32_t i = 0; i < axis_count; ++i) {
    uint64_t at = axes_at + uint64_t(axis_size) * i;
    FontAxis axis;
    axis.tag = *fvar->u32(at);
    axis.min = *fvar->fixed(at + 4);
    axis.default_value = *fvar->fixed(at + 8);
    axis.max = *fvar->fixed(at + 12);
    // Bit 0 of the axis flags marks an axis that should not be shown to users.
    axis.hidden = (*fvar->u16(at + 16) & 1) != 0;
    table.axes.push_back(axis);
  }
  uint64_t instances_at = axes_at + uint64_t(axis_size) * axis_count;
  // An instance holds its name id, flags, one coordinate per axis and maybe
  // a PostScript name id; any other size does not match the axis count.
  bool sized = instance_size == 4 + 4 * axis_count || instance_size == 6 + 4 * axis_count;
  for (uint32_t i = 0; sized && i < instance_count; ++i) {
    uint64_t at = instances_at + uint64_t(instance_size) * i;
    if (!fvar->has(at, instance_size)) {
      table.instances_cut = true;
      break;
    }
    FontInstance inst;
    for (uint32_t k = 0; k < axis_count; ++k)
      inst.coordinates.push_back(*fvar->fixed(at + 4 + 4ull * k));
    table.instances.push_back(std::move(inst));
  }
  return table;
}

// Picks values for the hidden axes at weight w by interpolating between the font's named
// instances. The result is empty when there is no wght axis, no hidden axis or no usable instance.
std::vector<HiddenAxisSetting> hidden_axes_at_weight(std::span<const uint8_t> bytes, uint32_t index,
                                                     float w) {
  auto fvar = read_fvar(bytes, index);
  // Weights read from some of the instances would set the axes wrong.
  if (!fvar || fvar->instances_cut) return {};
  const auto& axes = fvar->axes;
  auto wght = std::find_if(axes.begin(), axes.end(),
                           [](const FontAxis& a) { return a.tag == font_tag("wght"); });
  if (wght == axes.end()) return {};
  size_t wght_index = size_t(wght - axes.begin());
  std::vector<size_t> hidden;
  for (size_t i = 0; i < axes.size(); ++i)
    if (i != wght_index && axes[i].hidden) hidden.push_back(i);
  if (hidden.empty()) return {};

  struct Candidate {
    float weight;
    std::vector<float> coords;
    float distance;
  };
  std::vector<Candidate> candidates;
  for (const FontInstance& inst : fvar->instances) {
    if (inst.coordinates.size() != axes.size()) continue;
    // An instance that moves another visible axis, such as a condensed one, says nothing about
    // weight alone and is left out.
    bool moves_visible = false;
    for (size_t i = 0; i < axes.size(); ++i) {
      if (i == wght_index || axes[i].hidden) continue;
      if (std::fabs(inst.coordinates[i] - axes[i].default_value) >= 0.001f) moves_visible = true;
    }
    if (moves_visible) continue;
    Candidate c{inst.coordinates[wght_index], {}, -0.0f};
    for (size_t h : hidden) {
      c.coords.push_back(inst.coordinates[h]);
      c.distance += std::fabs(inst.coordinates[h] - axes[h].default_value);
    }
    candidates.push_back(std::move(c));
  }
  // Within one weight, the instance closest to the hidden axes' defaults comes first, and the pass
  // below keeps just that one. Distinct weights also keep the interpolation from dividing by zero.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     int32_t ka = total_order_key(a.weight), kb = total_order_key(b.weight);
                     if (ka != kb) return ka < kb;
                     return total_order_key(a.distance) < total_order_key(b.distance);
                   });
  std::vector<Candidate> kept;
  for (Candidate& c : candidates)
    if (kept.empty() || kept.back().weight != c.weight) kept.push_back(std::move(c));
  if (kept.empty()) return {};

  std::vector<float> values;
  // Weights outside the instances' range take the nearest end rather than extrapolating.
  if (w <= kept.front().weight) {
    values = kept.front().coords;
  } else if (w >= kept.back().weight) {
    values = kept.back().coords;
  } else {
    size_t i = 1;
    while (i < kept.size() && !(w <= kept[i].weight)) ++i;
    // A weight that is not a number lies between no two instances.
    if (i == kept.size()) return {};
    const Candidate& a = kept[i - 1];
    const Candidate& b = kept[i];
    // For instances at 400 and 700 with hidden values 0 and 30, w = 500 gives t = 1/3 and a value
    // of 10.
    float t = (w - a.weight) / (b.weight - a.weight);
    for (size_t k = 0; k < std::min(a.coords.size(), b.coords.size()); ++k)
      values.push_back(a.coords[k] + (b.coords[k] - a.coords[k]) * t);
  }
  std::vector<HiddenAxisSetting> out;
  for (size_t k = 0; k < values.size() && k < hidden.size(); ++k) {
    const FontAxis& axis = axes[hidden[k]];
    // Values that match the axis default need no setting.
    if (std::fabs(values[k] - axis.default_value) >= 0.001f) out.push_back({axis.tag, values[k]});
  }
  return out;
}

}  // namespace oskel
