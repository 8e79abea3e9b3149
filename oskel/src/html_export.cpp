/*
 * Writes a range of an EditModel as HTML. The range is first cut into line pieces, then
 * consecutive pieces are grouped into lists, code blocks, quotes and paragraphs. The text of a
 * piece goes through edit_html_export_pills, which wraps pills and passes the stretches inside and
 * between them to edit_html_export_runs for the other marks. Positions are byte offsets into
 * model.text, ends are exclusive, and the helpers append to one shared output string.
 */
#include "oskel/html_export.h"

#include <algorithm>

#include "base/html_escape.h"
#include "oskel/html_import.h"

namespace oskel {

// Nesting order of the tags, lowest outermost, so a link encloses strong, which encloses em.
int mark_kind_order(MarkKind kind) {
  switch (kind) {
    case MarkKind::link:
      return 0;
    case MarkKind::strong:
      return 1;
    case MarkKind::em:
      return 2;
    case MarkKind::underline:
      return 3;
    case MarkKind::strike:
      return 4;
    case MarkKind::code:
      return 5;
    case MarkKind::pill:
      return 6;
  }
  // Reached only by a value outside the enumerators, which then sorts innermost.
  return 6;
}

namespace {

void open_tag(const EditMark& mark, std::string& out) {
  switch (mark.kind) {
    case MarkKind::strong:
      out += "<strong>";
      break;
    case MarkKind::em:
      out += "<em>";
      break;
    case MarkKind::underline:
      out += "<u>";
      break;
    case MarkKind::strike:
      out += "<s>";
      break;
    case MarkKind::code:
      out += "<code>";
      break;
    case MarkKind::link:
      out += "<a href=\"";
      kiv::html_escape(mark.text, out);
      out += "\">";
      break;
    // Pills get no tag here because edit_html_export_pills writes their span around the runs.
    case MarkKind::pill:
      break;
  }
}

// Must mirror open_tag kind by kind, or the output loses its balance.
void close_tag(const EditMark& mark, std::string& out) {
  switch (mark.kind) {
    case MarkKind::strong:
      out += "</strong>";
      break;
    case MarkKind::em:
      out += "</em>";
      break;
    case MarkKind::underline:
      out += "</u>";
      break;
    case MarkKind::strike:
      out += "</s>";
      break;
    case MarkKind::code:
      out += "</code>";
      break;
    case MarkKind::link:
      out += "</a>";
      break;
    case MarkKind::pill:
      break;
  }
}

// Needs start <= end and start within the text: a smaller end wraps around in the subtraction, and
// substr throws for a start past the end. The view lives only as long as model.text is unchanged.
std::string_view slice(const EditModel& model, uint64_t start, uint64_t end) {
  return std::string_view(model.text).substr(start, end - start);
}

}  // namespace

// Marks may overlap but tags must nest, so the range is cut at each mark edge and every piece
// opens and closes its own tags. With strong on 0-5 and em on 3-8, the cuts 0, 3, 5, 8 give
// strong, then strong around em, then em alone.
void edit_html_export_runs(const EditModel& model, uint64_t start, uint64_t end, std::string& out) {
  if (start >= end) return;
  std::vector<const EditMark*> candidates;
  for (const EditMark& mark : model.marks) {
    if (mark.kind == MarkKind::pill || mark.start >= end || mark.end <= start) continue;
    // A link the import would refuse is not passed on to other programs.
    if (mark.kind == MarkKind::link && !is_allowed_link_href(mark.text)) continue;
    candidates.push_back(&mark);
  }
  if (candidates.empty()) {
    kiv::html_escape(slice(model, start, end), out);
    return;
  }
  // Edges are clamped to the range, and duplicates are removed so that no empty piece writes a
  // pair of tags around nothing.
  std::vector<uint64_t> cuts = {start, end};
  for (const EditMark* mark : candidates) {
    cuts.push_back(std::clamp(mark->start, start, end));
    cuts.push_back(std::clamp(mark->end, start, end));
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    uint64_t x = cuts[i], y = cuts[i + 1];
    std::vector<const EditMark*> active;
    // Testing x alone is enough, since no mark begins or ends inside a piece.
    for (const EditMark* mark : candidates)
      if (mark->start <= x && x < mark->end) active.push_back(mark);
    std::stable_sort(active.begin(), active.end(), [](const EditMark* a, const EditMark* b) {
      return mark_kind_order(a->kind) < mark_kind_order(b->kind);
    });
    for (const EditMark* mark : active) open_tag(*mark, out);
    kiv::html_escape(slice(model, x, y), out);
    for (auto mark = active.rbegin(); mark != active.rend(); ++mark) close_tag(**mark, out);
  }
}

// Expects the pills in text order and without overlap, because cursor remembers just the end of
// the last one. A pill that the range cuts through gets no span; its text is exported as ordinary
// runs.
void edit_html_export_pills(const EditModel& model, uint64_t start, uint64_t end,
                            std::string& out) {
  uint64_t cursor = start;
  for (const EditMark& pill : model.marks) {
    if (pill.kind != MarkKind::pill || pill.start < start || pill.end > end) continue;
    edit_html_export_runs(model, cursor, pill.start, out);
    out += "<span data-pill=\"";
    kiv::html_escape(pill.text, out);
    out += "\">";
    edit_html_export_runs(model, pill.start, pill.end, out);
    out += "</span>";
    cursor = pill.end;
  }
  edit_html_export_runs(model, cursor, end, out);
}

namespace {

bool is_list(LineKind kind) {
  return kind == LineKind::bullet || kind == LineKind::numbered;
}

void close_list(uint8_t type, std::string& out) {
  out += type == 1 ? "</ol>" : "</ul>";
}

// Consecutive list lines from `at`; returns the first line after the run.
std::size_t export_list_run(const EditModel& model, const std::vector<ExportLine>& lines,
                            std::size_t at, std::string& out) {
  // Types of the lists now open, outermost first, 0 for "ul" and 1 for "ol". A nested list is
  // written beside the items of its parent: bullets a at level 0 and b at level 1 give ul, li a,
  // ul, li b.
  std::vector<uint8_t> stack;
  while (at < lines.size() && is_list(lines[at].kind)) {
    const ExportLine& line = lines[at];
    uint8_t type = line.kind == LineKind::bullet ? 0 : 1;
    std::size_t depth = line.level + std::size_t{1};
    while (stack.size() > depth) {
      close_list(stack.back(), out);
      stack.pop_back();
    }
    // At equal depth a change between bullets and numbers needs a new list, which the loop below
    // opens.
    if (stack.size() == depth && stack.back() != type) {
      close_list(stack.back(), out);
      stack.pop_back();
    }
    while (stack.size() < depth) {
      // When levels are skipped, the lists in between copy their parent and only the innermost
      // takes the line's type. A numbered line at level 2 after a bullet at level 0 opens "ul" and
      // then "ol".
      uint8_t open = stack.empty() || stack.size() == depth - 1 ? type : stack.back();
      out += open == 1 ? "<ol>" : "<ul>";
      stack.push_back(open);
    }
    out += "<li>";
    edit_html_export_pills(model, line.start, line.end, out);
    ++at;
    while (at < lines.size() && lines[at].continued && lines[at].kind == line.kind &&
           lines[at].level == line.level) {
      out += "<br>";
      edit_html_export_pills(model, lines[at].start, lines[at].end, out);
      ++at;
    }
    out += "</li>";
  }
  while (!stack.empty()) {
    close_list(stack.back(), out);
    stack.pop_back();
  }
  return at;
}

}  // namespace

std::vector<ExportLine> edit_export_lines(const EditModel& model) {
  std::vector<ExportLine> lines;
  uint64_t start = 0;
  for (std::size_t index = 0;; ++index) {
    std::size_t feed = model.text.find('\n', start);
    ExportLine line;
    line.index = index;
    line.start = start;
    line.end = feed == std::string::npos ? model.text.size() : feed;
    if (index < model.line_kinds.size()) {
      line.kind = line_entry_kind(model.line_kinds[index]);
      line.level = line_entry_level(model.line_kinds[index]);
    }
    // The binary search needs continued_lines in ascending order.
    line.continued =
        std::binary_search(model.continued_lines.begin(), model.continued_lines.end(), index);
    lines.push_back(line);
    if (feed == std::string::npos) return lines;
    start = feed + 1;
  }
}

std::string edit_html_export(const EditModel& model, uint64_t range_start, uint64_t range_end) {
  const uint64_t length = model.text.size();
  const uint64_t s = std::min(range_start, length), e = std::min(range_end, length);
  const uint64_t r = std::max(s, e);
  // A reversed range, or one that starts past the text, counts as empty. It then exports the line
  // it sits on, so an empty list item still gives its list tags, unless all lines are paragraphs.
  const bool empty_range = range_start >= e;
  bool only_paragraphs =
      std::all_of(model.line_kinds.begin(), model.line_kinds.end(),
                  [](uint16_t k) { return line_entry_kind(k) == LineKind::paragraph; });
  if (empty_range && only_paragraphs) return {};

  std::vector<ExportLine> all = edit_export_lines(model);
  std::vector<ExportLine> lines;
  for (const ExportLine& line : all) {
    bool last = line.index + 1 == all.size();
    // The extra 1 counts the line feed, which the last line doesn't have.
    if (line.start > r || line.end + (last ? 0 : 1) < s) continue;
    uint64_t hi = std::min(line.end, r), lo = std::max(line.start, s);
    // An empty line inside the range is kept, but a line that is merely touched is not: in
    // "ab\ncd" the range 0-3 ends where "cd" starts and takes only "ab".
    bool taken = empty_range ? lo <= hi : lo < hi || (lo == hi && line.start >= s && line.end <= r);
    if (!taken) continue;
    ExportLine piece = line;
    piece.start = lo;
    piece.end = hi;
    // The first piece has nothing before it to continue, so it opens its own block.
    piece.continued = line.continued && line.start > s;
    lines.push_back(piece);
  }

  std::string out;
  std::size_t at = 0;
  while (at < lines.size()) {
    const ExportLine& line = lines[at];
    if (is_list(line.kind)) {
      at = export_list_run(model, lines, at, out);
      continue;
    }
    // Neighbouring code lines share one block and are joined by line feeds. Their marks and pills
    // are not written.
    if (line.kind == LineKind::code) {
      out += "<pre><code>";
      kiv::html_escape(slice(model, line.start, line.end), out);
      for (++at; at < lines.size() && lines[at].kind == LineKind::code; ++at) {
        out += '\n';
        kiv::html_escape(slice(model, lines[at].start, lines[at].end), out);
      }
      out += "</code></pre>";
      continue;
    }
    bool quote = line.kind == LineKind::quote;
    out += quote ? "<blockquote>" : "<p>";
    edit_html_export_pills(model, line.start, line.end, out);
    for (++at; at < lines.size() && lines[at].continued && lines[at].kind == line.kind; ++at) {
      out += "<br>";
      edit_html_export_pills(model, lines[at].start, lines[at].end, out);
    }
    out += quote ? "</blockquote>" : "</p>";
  }
  return out;
}

}  // namespace oskel
