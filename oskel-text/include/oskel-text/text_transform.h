#pragma once
// Bringing a text record into the form layout and paint consume: runs cut at
// the edges of border spans, and the case transform applied with every byte
// range moved onto the transformed string.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel/text_records.h"

namespace oskel {

// The record's fields this step reads and writes; absent tables are skipped.
struct SpanTables {
  std::string* text = nullptr;
  std::vector<StyleRun>* runs = nullptr;
  std::vector<TextSpan>* links = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>>* range_pairs = nullptr;
  std::vector<BorderSpan>* border_spans = nullptr;
  std::vector<StrikeSpan>* strike_spans = nullptr;
  // Decoration records end in a byte range; their ranges are moved in place.
  std::vector<std::pair<uint32_t, uint32_t>*> decoration_ranges;
  bool secure = false;
  TextTransform* transform = nullptr;
  std::optional<TextSource>* source = nullptr;
  bool* precomputed_key_valid = nullptr;
};

void merge_span_boundaries(SpanTables& record);

// Runs cut wherever a border span begins or ends inside one.
std::vector<StyleRun> cut_runs_at_spans(const std::vector<StyleRun>& runs,
                                        const std::vector<BorderSpan>& spans);

// Full Unicode case conversion with the offset map from source characters to
// shown offsets (one pair per source character, then (length, shown length)).
std::pair<std::string, std::vector<std::pair<uint32_t, uint32_t>>> case_transform(
    const std::string& text, TextTransform transform);

}  // namespace oskel
