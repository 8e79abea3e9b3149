#pragma once
// Bringing a text record into the form layout and paint consume: runs cut at
// the edges of border spans, and the case transform applied with every byte
// range moved onto the transformed string.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel/element_records.h"
#include "oskel/text_records.h"

namespace oskel {

// Cuts the runs at the border spans' edges and applies the case transform,
// moving every range table onto the shown string; clears the precomputed key.
// Secure text is neither cut nor transformed (its transform becomes none).
// The caller holds the record exclusively (element_text_make_mut).
void merge_span_boundaries(ElementText& record);

// Runs cut wherever a border span begins or ends inside one.
std::vector<StyleRun> cut_runs_at_spans(const std::vector<StyleRun>& runs,
                                        const std::vector<BorderSpan>& spans);

// Full Unicode case conversion with the offset map from source characters to
// shown offsets (one pair per source character, then (length, shown length)).
std::pair<std::string, std::vector<std::pair<uint32_t, uint32_t>>> case_transform(
    const std::string& text, TextTransform transform);

}  // namespace oskel
