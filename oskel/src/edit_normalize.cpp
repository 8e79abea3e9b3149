/*
 * Brings an edit model into the canonical form that the mark and line commands rely on.
 * edit_normalize works in a fixed order: selection to character boundaries, one line kind per
 * line, marks, selection out of pills, then typing marks, with later steps reading what earlier
 * ones settled. Marks are cut out of code lines, overlaps are settled and touching equals are
 * joined, unless one quick pass finds the list already in order. A secure model keeps none of this
 * and is emptied instead.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "oskel/edit_model.h"

namespace oskel {

namespace {

uint64_t line_count(std::string_view text) {
  return count_line_feeds(text) + 1;
}

// Each code line from its first byte through its line feed.
std::vector<std::pair<uint64_t, uint64_t>> code_ranges(const EditModel& model) {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  uint64_t start = 0;
  for (std::size_t line = 0; start <= model.text.size(); ++line) {
    std::size_t feed = model.text.find('\n', start);
    uint64_t end = feed == std::string::npos ? model.text.size() : feed + 1;
    // The empty line after a final line feed has no bytes, so it gives no range even when it is
    // code.
    if (line < model.line_kinds.size() &&
        line_entry_kind(model.line_kinds[line]) == LineKind::code && end > start)
      ranges.emplace_back(start, end);
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  return ranges;
}

// Marks cut around code lines: what lies in code disappears.
std::vector<EditMark> cut_around_code(std::vector<EditMark> marks,
                                      const std::vector<std::pair<uint64_t, uint64_t>>& code) {
  if (code.empty()) return marks;
  std::vector<EditMark> out;
  for (EditMark& mark : marks) {
    // `s` is where the uncut rest of the mark begins. A mark over 0..10 with code at 3..6 gives
    // 0..3 and 6..10.
    uint64_t s = mark.start;
    for (const auto& [code_start, code_end] : code) {
      if (code_end <= s) continue;
      // Stopping here relies on the code ranges being in ascending order, as code_ranges builds
      // them.
      if (code_start >= mark.end) break;
      if (s < code_start) {
        EditMark piece = mark;
        piece.start = s;
        piece.end = code_start;
        out.push_back(std::move(piece));
      }
      s = std::max(s, code_end);
    }
    if (s < mark.end) {
      mark.start = s;
      out.push_back(std::move(mark));
    }
  }
  return out;
}

bool by_range(const EditMark& a, const EditMark& b) {
  return std::tie(a.start, a.end) < std::tie(b.start, b.end);
}

// The later link keeps the stretch where links overlap.
std::vector<EditMark> resolve_links(const std::vector<EditMark>& links) {
  std::vector<EditMark> accepted;
  // Takes links in list order, so sorting them first would change which one wins. A link over
  // 0..10 followed by another over 4..6 leaves 0..4 and 6..10 of the first; the result is not
  // sorted.
  for (const EditMark& link : links) {
    std::vector<EditMark> kept;
    for (EditMark& earlier : accepted) {
      // Links that merely touch do not overlap and both stay whole.
      if (!(earlier.end > link.start && earlier.start < link.end)) {
        kept.push_back(std::move(earlier));
        continue;
      }
      if (earlier.start < link.start) {
        EditMark before = earlier;
        before.end = link.start;
        kept.push_back(std::move(before));
      }
      if (earlier.end > link.end) {
        EditMark after = earlier;
        after.start = link.end;
        kept.push_back(std::move(after));
      }
    }
    kept.push_back(link);
    accepted = std::move(kept);
  }
  return accepted;
}

void merge_touching(std::vector<EditMark>& marks, std::vector<EditMark>& out) {
  if (!std::is_sorted(marks.begin(), marks.end(), by_range))
    std::stable_sort(marks.begin(), marks.end(), by_range);
  std::optional<EditMark> current;
  for (EditMark& mark : marks) {
    // Joins marks with equal text that overlap or touch: 0..4 and 4..7 become 0..7. This works in
    // one pass because the marks are sorted by start.
    if (current && mark.text == current->text && mark.start <= current->end) {
      // The larger end is kept because a mark may lie within the one before: 0..9 followed by 2..5
      // stays 0..9.
      current->end = std::max(current->end, mark.end);
      continue;
    }
    if (current) out.push_back(std::move(*current));
    current = std::move(mark);
  }
  if (current) out.push_back(std::move(*current));
}

bool by_range_kind(const EditMark& a, const EditMark& b) {
  return std::tie(a.start, a.end, a.kind) < std::tie(b.start, b.end, b.kind);
}

// One pass that recognises a list already in canonical form, the usual case
// after an edit that did not touch a mark, so the edit of a long text does
// not sort its marks again.
bool marks_canonical(const EditModel& model) {
  const std::string& text = model.text;
  // With a code line present the full route is taken, since telling whether a mark reaches into
  // code needs the ranges.
  for (uint16_t entry : model.line_kinds)
    if (line_entry_kind(entry) == LineKind::code) return false;
  std::array<uint64_t, 7> last_end{};
  std::array<bool, 7> seen{};
  const EditMark* last_link = nullptr;
  const EditMark* previous = nullptr;
  for (const EditMark& mark : model.marks) {
    const auto kind = static_cast<std::size_t>(mark.kind);
    if (kind >= 7) return false;
    if (model.allowed_marks && (*model.allowed_marks & (1u << kind)) == 0) return false;
    if (!(mark.start < mark.end) || mark.end > text.size()) return false;
    if (char_boundary_at_or_before(text, mark.start) != mark.start ||
        char_boundary_at_or_before(text, mark.end) != mark.end)
      return false;
    // The order must be strict, so two marks with the same range and kind fail as duplicates.
    if (previous && !by_range_kind(*previous, mark)) return false;
    previous = &mark;
    if (mark.kind == MarkKind::link) {
      // Links may touch when their texts differ; with equal texts they would have been joined.
      if (last_link && (mark.start < last_link->end ||
                        (mark.start == last_link->end && mark.text == last_link->text)))
        return false;
      last_link = &mark;
    } else if (mark.kind == MarkKind::pill) {
      // Pills may touch but not overlap, and they stay on one line. When there is no feed, find
      // gives npos, which is not below the mark's end.
      if (seen[kind] && mark.start < last_end[kind]) return false;
      if (text.find('\n', mark.start) < mark.end) return false;
    } else if (seen[kind] && mark.start <= last_end[kind]) {
      return false;
    }
    seen[kind] = true;
    last_end[kind] = mark.end;
  }
  return true;
}

}  // namespace

void edit_normalize_marks(EditModel& model) {
  if (marks_canonical(model)) return;
  std::vector<EditMark> marks;
  marks.reserve(model.marks.size());
  for (EditMark& mark : model.marks) {
    if (model.allowed_marks &&
        (*model.allowed_marks & (1u << static_cast<unsigned>(mark.kind))) == 0)
      continue;
    // Both ends move back to a character's first byte. A mark over 6..7 inside a character at 5..8
    // becomes 5..5 and is dropped below.
    mark.start = char_boundary_at_or_before(model.text, mark.start);
    mark.end = char_boundary_at_or_before(model.text, mark.end);
    if (mark.start < mark.end) marks.push_back(std::move(mark));
  }
  marks = cut_around_code(std::move(marks), code_ranges(model));

  std::array<std::vector<EditMark>, 7> by_kind;
  for (EditMark& mark : marks)
    by_kind[static_cast<std::size_t>(mark.kind)].push_back(std::move(mark));
  auto& links = by_kind[static_cast<std::size_t>(MarkKind::link)];
  // Has to come before merge_touching, which sorts the links and so loses the order that decides
  // which one wins.
  links = resolve_links(links);

  std::vector<EditMark> out;
  // Pills are handled apart, as two touching pills with the same text must remain two. This needs
  // the value of MarkKind::pill to lie outside 0 to 5.
  for (std::size_t kind = 0; kind < 6; ++kind) merge_touching(by_kind[kind], out);
  auto& pills = by_kind[static_cast<std::size_t>(MarkKind::pill)];
  std::stable_sort(pills.begin(), pills.end(), by_range);
  uint64_t last_end = 0;
  for (EditMark& pill : pills) {
    bool has_feed = model.text.find('\n', pill.start) < pill.end;
    // The pill that comes first by range wins: of 2..6 and 4..9 the second is dropped whole, not
    // cut. edit_add_mark clears overlapped pills beforehand for this reason.
    if (pill.start < last_end || has_feed) continue;
    last_end = pill.end;
    out.push_back(std::move(pill));
  }
  if (!std::is_sorted(out.begin(), out.end(), by_range_kind))
    std::stable_sort(out.begin(), out.end(), by_range_kind);
  model.marks = std::move(out);
}

void edit_normalize(EditModel& model) {
  model.anchor = char_boundary_at_or_before(model.text, model.anchor);
  model.caret = char_boundary_at_or_before(model.text, model.caret);
  if (model.secure) {
    model.marks.clear();
    model.line_kinds.clear();
    model.continued_lines.clear();
    model.typing_marks.reset();
    return;
  }
  const std::optional<EditTextFacts> facts = edit_text_facts(model);
  const uint64_t lines = facts ? facts->line_feeds + 1 : line_count(model.text);
  // Surplus entries fall off the end and new lines start as paragraphs. Code below and in the mark
  // commands indexes by line and counts on this size.
  model.line_kinds.resize(lines, line_entry(LineKind::paragraph));
  if (model.allowed_line_kinds) {
    // A kind the field does not allow becomes a paragraph; the level stays.
    for (uint16_t& entry : model.line_kinds) {
      // The low byte of an entry is the kind and the high byte the level.
      unsigned kind = entry & 0xFF;
      if (kind >= 8 || (*model.allowed_line_kinds & (1u << kind)) == 0)
        entry = static_cast<uint16_t>(entry & 0xFF00);
    }
  }
  auto& continued = model.continued_lines;
  std::sort(continued.begin(), continued.end());
  continued.erase(std::unique(continued.begin(), continued.end()), continued.end());
  // The first line has no line before it to continue, and numbers past the last line are left over
  // from a longer text.
  std::erase_if(continued, [lines](uint32_t line) { return line == 0 || line >= lines; });
  // The line kinds must be final by now, as code lines decide where marks are cut; the pills must
  // be final before the selection is moved to their edges.
  edit_normalize_marks(model);
  edit_snap_selection_to_pills(model);

  if (model.typing_marks) {
    const TypingMarks& typing = *model.typing_marks;
    uint64_t anchor_line = edit_line_of_offset(model, model.anchor);
    bool on_code = line_entry_kind(model.line_kinds[anchor_line]) == LineKind::code;
    // Compared after the selection has settled, so typing marks are also dropped when normalizing
    // itself moved the caret or the anchor.
    if (typing.anchor != model.anchor || typing.caret != model.caret || on_code) {
      model.typing_marks.reset();
    } else if (model.allowed_marks) {
      std::erase_if(model.typing_marks->specs, [&](const MarkSpec& spec) {
        return (*model.allowed_marks & (1u << static_cast<unsigned>(spec.kind))) == 0;
      });
    }
  }
}

void edit_snap_selection_to_pills(EditModel& model) {
  // Neither end of the selection stays strictly inside a pill.
  uint64_t anchor = model.anchor, caret = model.caret;
  uint64_t low = std::min(anchor, caret), high = std::max(anchor, caret);
  for (const EditMark& pill : model.marks) {
    if (pill.kind != MarkKind::pill) continue;
    auto inside = [&](uint64_t p) { return pill.start < p && p < pill.end; };
    if (anchor == caret && inside(anchor)) {
      // A caret goes to the nearer edge, and to the end on a tie: in a pill over 4..8, 5 goes to 4
      // and 6 goes to 8.
      uint64_t edge = anchor - pill.start < pill.end - anchor ? pill.start : pill.end;
      model.anchor = model.caret = edge;
      return;
    }
    if (anchor != caret && (inside(low) || inside(high))) {
      // An end inside the pill moves outward, so the selection grows to take the pill in: 6..12
      // with a pill over 4..8 becomes 4..12. Anchor and caret are moved separately, which keeps
      // the selection's direction.
      auto moved = [&](uint64_t p) {
        if (!inside(p)) return p;
        return p == low ? pill.start : pill.end;
      };
      model.anchor = moved(anchor);
      model.caret = moved(caret);
      return;
    }
  }
}

}  // namespace oskel
