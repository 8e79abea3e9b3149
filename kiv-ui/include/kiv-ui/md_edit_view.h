#pragma once
// How a note editor styles its Markdown source: text runs and strike lines
// from the spans of `md_spans`, in live preview (marks collapse unless the
// selection touches them) or source mode (every mark shows in the accent).

#include <cstddef>
#include <string_view>
#include <vector>

#include "kiv-ui/md_spans.h"
#include "kiv-ui/palette.h"
#include "oskel/text_records.h"

namespace kiv::ui {

struct MdViewOptions {
  bool selection_known = false;  // the editor has focus
  std::size_t selection_start = 0;
  std::size_t selection_end = 0;
  float base_font_size = 13.0f;  // points
  bool source_mode = false;
};

// A strike line over a byte range, in its own colour or (none) the text's.
using StrikeLine = oskel::StrikeSpan;

struct MdView {
  std::vector<oskel::StyleRun> runs;
  std::vector<StrikeLine> strikes;
  // Every link of the text, with its target: the pointer shows the hand
  // over them.
  std::vector<oskel::TextSpan> links;
};

MdView md_edit_view(std::string_view text, const Palette& palette, const MdViewOptions& options);
// The same from spans and links already found (`MdStyleCache` keeps them).
MdView md_edit_view(std::string_view text, const std::vector<MdSpan>& spans,
                    const std::vector<MdLink>& links, const Palette& palette,
                    const MdViewOptions& options);

}  // namespace kiv::ui
