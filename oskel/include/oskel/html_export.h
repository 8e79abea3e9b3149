#pragma once
// The HTML form of a stretch of an edit model, the rich flavour of a copy:
// paragraphs, bullet and numbered lists with nesting, quotes, code blocks,
// inline marks and pills, as a fragment without whitespace between
// elements. `import_html` reads every form written here back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oskel/edit_model.h"

namespace oskel {

// One line of the model's text; `end` is its line feed or the text's end.
struct ExportLine {
  std::size_t index = 0;
  uint64_t start = 0, end = 0;
  LineKind kind = LineKind::paragraph;
  uint8_t level = 0;
  bool continued = false;
  bool operator==(const ExportLine&) const = default;
};

std::vector<ExportLine> edit_export_lines(const EditModel& model);

// The HTML of the byte range [start, end) (clamped to the text). An empty
// range in a field of plain paragraphs gives the empty text; elsewhere it
// gives the caret's line as an empty block. Links whose href the import
// would refuse are written as their text alone.
std::string edit_html_export(const EditModel& model, uint64_t start, uint64_t end);

// The inline HTML of one line piece [start, end): each pill wholly inside it
// as a `data-pill` span, the rest (and a pill cut by an end) as marked runs.
void edit_html_export_pills(const EditModel& model, uint64_t start, uint64_t end, std::string& out);
// The marked text of [start, end), which holds no pill: every stretch
// between mark ends opens and closes its own tags.
void edit_html_export_runs(const EditModel& model, uint64_t start, uint64_t end, std::string& out);
// Nesting of the tags of one stretch, outermost first: link, strong, em,
// underline, strike, code, pill.
int mark_kind_order(MarkKind kind);

}  // namespace oskel
