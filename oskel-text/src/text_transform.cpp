/*
 * Applies an element's upper or lower casing and moves its byte ranges so that they cover the same
 * characters in the shown text. merge_span_boundaries drives it: it cuts the style runs at border
 * spans, gets the new text and an offset map from case_transform, then passes the tables through
 * move_start and move_end. The map pairs source offsets with shown offsets in ascending order. The
 * original text and the map stay in r.source.
 */
#include "oskel-text/text_transform.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/stringoptions.h>

#include <algorithm>

#include "base/secret_string.h"
#include "oskel-text/unicode_scan.h"

namespace oskel {

std::vector<StyleRun> cut_runs_at_spans(const std::vector<StyleRun>& runs,
                                        const std::vector<BorderSpan>& spans) {
  std::vector<StyleRun> out;
  for (const StyleRun& run : runs) {
    std::vector<uint32_t> cuts{run.start, run.end};
    for (const BorderSpan& s : spans) {
      // Strict comparisons skip boundaries on the run's own edges. A run 0 to 10 with a span 3 to
      // 6 becomes 0 to 3, 3 to 6 and 6 to 10.
      if (run.start < s.start && s.start < run.end) cuts.push_back(s.start);
      if (run.start < s.end && s.end < run.end) cuts.push_back(s.end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      StyleRun piece = run;
      piece.start = cuts[i];
      piece.end = cuts[i + 1];
      out.push_back(piece);
    }
  }
  return out;
}

std::pair<std::string, std::vector<std::pair<uint32_t, uint32_t>>> case_transform(
    const std::string& text, TextTransform transform) {
  std::string shown;
  icu::StringByteSink<std::string> sink(&shown);
  icu::Edits edits;
  UErrorCode st = U_ZERO_ERROR;
  icu::StringPiece piece(text.data(), int32_t(text.size()));
  // Anything but Upper is lowered, so callers must filter out other transforms first.
  if (transform == TextTransform::Upper)
    icu::CaseMap::utf8ToUpper("", 0, piece, sink, &edits, st);
  else
    icu::CaseMap::utf8ToLower("", 0, piece, sink, &edits, st);
  if (U_FAILURE(st)) {
    shown = text;
    edits.reset();
  }
  // Each source character's shown start: walk the edits, which pair source
  // spans with their replacements; inside an unchanged span offsets move by
  // the same amount, inside a change every character maps to its start.
  std::vector<std::pair<uint32_t, uint32_t>> map;
  std::vector<uint32_t> starts;
  for_each_codepoint(text, [&](uint32_t, uint32_t at, uint32_t) { starts.push_back(at); });
  size_t next = 0;
  if (U_SUCCESS(st)) {
    auto it = edits.getFineIterator();
    UErrorCode e = U_ZERO_ERROR;
    while (it.next(e)) {
      uint32_t src = uint32_t(it.sourceIndex()), dst = uint32_t(it.destinationIndex());
      uint32_t src_end = src + uint32_t(it.oldLength());
      while (next < starts.size() && starts[next] < src_end) {
        uint32_t at = starts[next];
        // For an "ﬁ" ligature (3 bytes) and "x", upper case gives "FIX" and the pairs (0,0),
        // (3,2), and (4,3) for the end.
        map.emplace_back(at, it.hasChange() ? dst : dst + (at - src));
        ++next;
      }
    }
  }
  // After a failed conversion this fills the whole map with equal offsets, matching the unchanged
  // text.
  for (; next < starts.size(); ++next) map.emplace_back(starts[next], starts[next]);
  // The end pair keeps the map non-empty even for empty text; move_start and move_end rely on that
  // when they read its back.
  map.emplace_back(uint32_t(text.size()), uint32_t(shown.size()));
  return {std::move(shown), std::move(map)};
}

namespace {

// An offset inside a character goes back to that character's start: with the ligature above, 1
// becomes 0.
uint32_t move_start(const std::vector<std::pair<uint32_t, uint32_t>>& map, uint32_t v) {
  if (v >= map.back().first) return map.back().second;
  auto it = std::upper_bound(
      map.begin(), map.end(), v,
      [](uint32_t x, const std::pair<uint32_t, uint32_t>& p) { return x < p.first; });
  return (it - 1)->second;
}

// Rounds up instead, so a range ending inside a character covers all of it: 1 becomes 2.
uint32_t move_end(const std::vector<std::pair<uint32_t, uint32_t>>& map, uint32_t v) {
  if (v >= map.back().first) return map.back().second;
  auto it = std::lower_bound(
      map.begin(), map.end(), v,
      [](const std::pair<uint32_t, uint32_t>& p, uint32_t x) { return p.first < x; });
  return it->second;
}

template <class T>
void move_ranges(std::vector<T>& table, const std::vector<std::pair<uint32_t, uint32_t>>& map) {
  for (T& r : table) {
    r.start = move_start(map, r.start);
    r.end = move_end(map, r.end);
  }
}

}  // namespace

void merge_span_boundaries(ElementText& r) {
  // Dropped before any return, since the runs or the text may change below.
  r.precomputed_key_valid = false;
  if (r.secure) {
    r.transform = TextTransform::None;
    // No copy of a secure text stays beside it, not even an earlier one.
    if (r.source) kiv::wipe_string(r.source->text);
    r.source.reset();
    return;
  }
  // Cutting comes before the transform, while runs and spans both still use source offsets.
  if (!r.border_spans.empty()) r.runs = cut_runs_at_spans(r.runs, r.border_spans);
  if (r.transform != TextTransform::Upper && r.transform != TextTransform::Lower) {
    // A map left from an earlier transform no longer describes the text.
    r.source.reset();
    return;
  }
  r.bytes_key.reset();
  auto [shown, map] = case_transform(r.text, r.transform);
  // Every table of ranges must go through the same map; one left out would keep offsets into the
  // old text.
  move_ranges(r.runs, map);
  move_ranges(r.links, map);
  for (auto& p : r.range_pairs) {
    p.first = move_start(map, p.first);
    p.second = move_end(map, p.second);
  }
  move_ranges(r.border_spans, map);
  move_ranges(r.strike_spans, map);
  move_ranges(r.decorations, map);
  // Run this once per newly set text: a second call would take the shown text for the source.
  std::string source = std::exchange(r.text, std::move(shown));
  r.source = TextSource{std::move(source), std::move(map)};
}

}  // namespace oskel
