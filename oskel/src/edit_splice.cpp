// Text replacement in the edit model and the inputs built on it.

#include "oskel/edit_splice.h"

#include "edit_replace.h"

#include <algorithm>

#include "base/secret_string.h"
#include "base/utf8.h"
#include "oskel-motion/stop.h"
#include "oskel/edit_history.h"
#include "oskel/edit_marks.h"
#include "oskel/html_export.h"
#include "oskel/html_import.h"

namespace oskel {

namespace {

// One code point at text[i]; `length` gets its byte count. Input is valid UTF-8.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
  auto b = static_cast<unsigned char>(text[i]);
  // The lead byte alone tells the length; the clamp below keeps a cut-off sequence from reading
  // past the end.
  length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  length = std::min(length, text.size() - i);
  // The shifted mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4
  // bytes. E2 80 A8 starts as 0x02, becomes 0x80 and ends as 0x2028.
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

// Tab, line feed and carriage return count as controls too, so callers that keep them test for
// them separately.
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Which row of the character table a field uses.
enum class FilterRow : uint8_t { plain_multi, flat, secure_multi };

// A line mode that is neither single_line nor multi_line is flat for a secure field but
// plain_multi for others.
FilterRow filter_row(bool secure, EditLineMode line_mode) {
  if (line_mode == EditLineMode::single_line) return FilterRow::flat;
  if (secure)
    return line_mode == EditLineMode::multi_line ? FilterRow::secure_multi : FilterRow::flat;
  return FilterRow::plain_multi;
}

uint64_t count_feeds(std::string_view text) {
  return count_line_feeds(text);
}

uint64_t line_start_of(const EditModel& model, uint64_t p) {
  // Position 0 is taken out first because p - 1 would wrap. Searching from p - 1 ignores a feed at
  // p itself: in "ab\ncd" position 2 gives 0 and position 3 gives 3.
  std::size_t feed = p == 0 ? std::string::npos : model.text.rfind('\n', p - 1);
  return feed == std::string::npos ? 0 : feed + 1;
}

// A line without an entry is of no kind, not even a paragraph.
bool line_is(const EditModel& model, uint64_t line, LineKind kind) {
  return line < model.line_kinds.size() && line_entry_kind(model.line_kinds[line]) == kind;
}

// When this holds, edit_splice_text has no marks to move and no line kinds to merge, so only the
// number of line entries matters.
bool plain_single_style(const EditModel& model, const std::vector<MarkSpec>& marks,
                        uint8_t line_kind, bool continued) {
  return model.marks.empty() && marks.empty() && !continued &&
         (line_kind == 0 || line_kind == kNoLineKind) && model.continued_lines.empty() &&
         std::all_of(model.line_kinds.begin(), model.line_kinds.end(),
                     [](uint16_t e) { return line_entry_kind(e) == LineKind::paragraph; });
}

void check_range(const EditModel& model, uint64_t start, uint64_t end) {
  uint64_t length = model.text.size();
  // The length test comes before the boundary lookups, so those are made only for positions within
  // the text. The message carries offsets and the length, not the text.
  if (start > end || end > length || char_boundary_at_or_before(model.text, start) != start ||
      char_boundary_at_or_before(model.text, end) != end)
    misuse_stop("edit range " + std::to_string(start) + ".." + std::to_string(end) +
                " is not a character range of a " + std::to_string(length) + "-byte text");
}

// Must run before the splice: it compares against the old bytes and passes the old range. A
// replacement by identical bytes records no change.
void record_splice(EditModel& model, uint64_t start, uint64_t end, std::string_view text) {
  if (std::string_view(model.text).substr(start, end - start) != text)
    edit_record_change(model, start, end, text.size());
}

// Typing marks hold only for the selection they were set at; once either end has moved they no
// longer apply, even if still stored.
bool typing_marks_at_selection(const EditModel& model) {
  return model.typing_marks && model.typing_marks->anchor == model.anchor &&
         model.typing_marks->caret == model.caret;
}

// Stored marks are dropped whether they applied or not. An empty result can also mean marks
// switched off, so callers test typing_marks_at_selection first to tell the cases apart.
std::vector<MarkSpec> consume_typing_marks(EditModel& model) {
  std::vector<MarkSpec> specs;
  if (typing_marks_at_selection(model)) specs = std::move(model.typing_marks->specs);
  model.typing_marks.reset();
  return specs;
}

}  // namespace

std::string edit_filter_inserted_text(std::string_view input, bool secure, EditLineMode line_mode) {
  std::string lossy;
  // Invalid input is decoded into `lossy` and the view is pointed there, so `lossy` must live
  // until the loop is done; it is wiped afterwards.
  if (!kiv::is_valid_utf8(input)) input = lossy = kiv::decode_utf8_lossy(input);
  FilterRow row = filter_row(secure, line_mode);
  std::string out;
  // No step appends more bytes than it reads, so the output does not outgrow this and no partly
  // filled buffer is left behind by a reallocation.
  out.reserve(input.size());
  for (std::size_t i = 0, n = 0; i < input.size(); i += n) {
    char32_t c = decode_at(input, i, n);
    bool separator = c == 0x2028 || c == 0x2029;
    if (row == FilterRow::flat) {
      if (is_control(c) || separator) continue;
    } else if (c == '\r') {
      // "a\r\nb" becomes "a\nb" in both multi-line rows. A lone carriage return turns into a line
      // feed only in the secure one.
      bool pair = i + 1 < input.size() && input[i + 1] == '\n';
      if (pair) continue;  // the line feed that follows stays
      out += row == FilterRow::secure_multi ? '\n' : '\r';
      continue;
    } else if (row == FilterRow::secure_multi &&
               ((is_control(c) && c != '\n' && c != '\t') || separator)) {
      continue;
    }
    // The plain_multi row gets here with its other controls and separators intact.
    out.append(input.substr(i, n));
  }
  kiv::wipe_string(lossy);
  return out;
}

// Stops at the first character that counts. A lone tab gives false in a flat field and true in the
// others.
bool text_has_insertable_char(std::string_view text, bool secure, EditLineMode line_mode) {
  bool flat = filter_row(secure, line_mode) == FilterRow::flat;
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
    char32_t c = decode_at(text, i, n);
    if (!is_control(c)) return true;
    if (!flat && (c == '\t' || c == '\n' || c == '\r')) return true;
  }
  return false;
}

// Callers pass a checked range and handle undo themselves: a snapshot before, a push after. Line
// entries and marks are worked out while model.text is still old, because both depend on old
// offsets.
void edit_splice_text(EditModel& model, uint64_t start, uint64_t end, std::string_view text,
                      const std::vector<MarkSpec>& marks, uint8_t line_kind, uint8_t level,
                      bool continued) {
  // End of the inserted text in the new text. The caret goes here, and an old position p at or
  // after `end` becomes p - end + v.
  const uint64_t v = start + text.size();
  uint64_t new_feeds = count_feeds(text);
  if (plain_single_style(model, marks, line_kind, continued)) {
    uint64_t old_feeds = count_feeds(std::string_view(model.text).substr(start, end - start));
    // All lines are plain paragraphs: only a change in their number needs
    // the line of the edit, which costs a scan of the text before it.
    const uint64_t line = new_feeds == old_feeds ? 0 : edit_line_of_offset(model, start);
    record_splice(model, start, end, text);
    kiv::splice_wiping(model.text, start, end - start, text);
    auto& lines = model.line_kinds;
    // Entries are added or removed right after the edited line. As all are paragraphs, only their
    // number must be right; the clamps keep the iterators in range when there are fewer entries
    // than lines.
    auto at =
        lines.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(line + 1, lines.size()));
    if (new_feeds > old_feeds)
      lines.insert(at, new_feeds - old_feeds, line_entry(LineKind::paragraph));
    else if (old_feeds > new_feeds)
      lines.erase(at, at + static_cast<std::ptrdiff_t>(
                               std::min<uint64_t>(old_feeds - new_feeds, lines.end() - at)));
    model.anchor = model.caret = v;
    edit_discard_composition(model);
    return;
  }

  // Lines: O and Q are the lines of start and end.
  const uint64_t o = edit_line_of_offset(model, start);
  const uint64_t q = edit_line_of_offset(model, end);
  auto& lines = model.line_kinds;
  // Makes sure that lines O to Q have entries before they are indexed.
  lines.resize(std::max<std::size_t>(lines.size(), q + 1), line_entry(LineKind::paragraph));
  auto is_continued = [&](uint64_t line) {
    return std::find(model.continued_lines.begin(), model.continued_lines.end(), line) !=
           model.continued_lines.end();
  };
  // Normally the joined line keeps the kind of the line where the edit starts.
  uint16_t merged = lines[o];
  bool merged_continued = is_continued(o);
  // With an empty paragraph above a code line, deleting 0..1 of "\nabc" leaves a code line, since
  // nothing of the paragraph remains. o < q implies start < end, so reading text[start] is in
  // range.
  if (o < q && start == line_start_of(model, start) && model.text[start] == '\n' &&
      end == line_start_of(model, end)) {
    // An empty line and the breaks up to line Q go: the merged line is Q's.
    merged = lines[q];
    merged_continued = is_continued(q);
  }
  // Lines O+1 to Q were joined into O and lose their entries; the new lines are inserted at the
  // same place.
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(o) + 1,
              lines.begin() + static_cast<std::ptrdiff_t>(q) + 1);
  lines[o] = merged;
  // An explicit kind wins. Otherwise breaks inside code make more code lines, and breaks in other
  // kinds start paragraphs.
  LineKind fresh = line_kind != kNoLineKind                    ? static_cast<LineKind>(line_kind)
                   : line_entry_kind(merged) == LineKind::code ? LineKind::code
                                                               : LineKind::paragraph;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(o) + 1, new_feeds,
               line_entry(fresh, level));

  std::vector<uint32_t> cont;
  const int64_t shift = static_cast<int64_t>(new_feeds) - static_cast<int64_t>(q - o);
  for (uint32_t line : model.continued_lines) {
    if (line < o)
      cont.push_back(line);
    else if (line > q)
      cont.push_back(static_cast<uint32_t>(static_cast<int64_t>(line) + shift));
  }
  if (merged_continued && o != 0) cont.push_back(static_cast<uint32_t>(o));
  if (continued)
    for (uint64_t k = 1; k <= new_feeds; ++k) cont.push_back(static_cast<uint32_t>(o + k));
  model.continued_lines = std::move(cont);

  std::vector<EditMark> moved;
  // A mark ending at `start` does not grow and one starting at `end` only moves; the inserted text
  // gets its marks from `marks` below.
  for (EditMark& mark : model.marks) {
    if (mark.end <= start) {
      moved.push_back(std::move(mark));
    } else if (mark.start >= end) {
      mark.start = mark.start - end + v;
      mark.end = mark.end - end + v;
      moved.push_back(std::move(mark));
    } else if (mark.kind != MarkKind::pill) {
      // A mark reaching across the edit is cut in two: 2..10 with 4..6 replaced by three bytes
      // leaves 2..4 and 7..11. A pill has no meaningful half, so one that is hit goes entirely.
      if (mark.start < start) moved.push_back(EditMark{mark.kind, mark.text, mark.start, start});
      if (mark.end > end) moved.push_back(EditMark{mark.kind, mark.text, v, mark.end - end + v});
    }
  }
  bool single_feed = text == "\n";
  // Only marks that survived the edit are searched below, so a spec added by this loop cannot
  // justify another.
  std::size_t kept = moved.size();
  for (const MarkSpec& spec : marks) {
    // Empty text would give a zero-length mark, and a pill is not spread to inserted text.
    if (spec.kind == MarkKind::pill || text.empty()) continue;
    if (single_feed) {
      // A lone line break is marked only if the same mark goes on after it. With a mark 2..10, a
      // break at 5 leaves 6..11 beyond v = 6 and is marked; a break at 10 has nothing beyond and
      // stays unmarked.
      bool runs_on = std::any_of(
          moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(kept), [&](const EditMark& m) {
            return mark_spec_same(mark_spec_of(m), spec) && m.start <= v && m.end > v;
          });
      if (!runs_on) continue;
    }
    moved.push_back(EditMark{spec.kind, spec.text, start, v});
  }
  model.marks = std::move(moved);

  record_splice(model, start, end, text);
  kiv::splice_wiping(model.text, start, end - start, text);
  model.anchor = model.caret = v;
  edit_discard_composition(model);
  // Runs last, when text, line entries and marks describe the same state again.
  edit_normalize(model);
}

void edit_replace_range(EditModel& model, uint64_t start, uint64_t end, std::string_view text,
                        bool typing) {
  // Secure models are skipped: edit_set_secure has emptied their marks and line data.
  if (!model.secure) edit_normalize(model);
  edit_replace_normalized_range(model, start, end, text, typing);
}

void edit_replace_normalized_range(EditModel& model, uint64_t start, uint64_t end,
                                   std::string_view text, bool typing) {
  if (model.secure) {
    // The first edit under a fixed mask replaces the whole text, since the mask shows no positions
    // to aim at. Once `edited` is set, later edits use the range given.
    if (model.fixed_mask() && !model.text.empty() && !model.edited) {
      start = 0;
      end = model.text.size();
    }
    check_range(model, start, end);
    std::string whole;
    // Sized exactly, so the joined text is built without reallocating.
    whole.reserve(model.text.size() - (end - start) + text.size());
    whole.append(model.text, 0, start);
    whole.append(text);
    whole.append(model.text, end);
    set_edit_text(model, std::move(whole));
    // Set after set_edit_text so that these values are the final ones. The secure path returns
    // here without taking or pushing an undo snapshot.
    model.anchor = model.caret = start + text.size();
    model.edited = true;
    return;
  }
  check_range(model, start, end);
  // Pills are replaced whole or not at all. For a pill 4..9, an insertion at 6 moves to 9, a range
  // 6..12 widens to 4..12, and 2..6 widens to 2..9.
  for (const EditMark& pill : model.marks) {
    if (pill.kind != MarkKind::pill) continue;
    if (start == end && pill.start < start && start < pill.end) {
      start = end = pill.end;
      break;
    }
    if (pill.start < start && start < pill.end) start = pill.start;
    if (pill.start < end && end < pill.end) end = pill.end;
  }
  // Closes the running typing group before the snapshot below is taken, so this edit is not
  // counted as part of it.
  if (!typing) edit_history_end_typing(model);
  // Same bytes still count as a change when typing marks are waiting or a pill is in the range,
  // because the splice would restyle the text or remove the pill. Otherwise only the caret moves
  // and no undo step is made.
  bool unchanged = std::string_view(model.text).substr(start, end - start) == text &&
                   !model.typing_marks &&
                   std::none_of(model.marks.begin(), model.marks.end(), [&](const EditMark& m) {
                     return m.kind == MarkKind::pill && m.start < end && start < m.end;
                   });
  if (unchanged) {
    model.anchor = model.caret = start + text.size();
    edit_discard_composition(model);
    return;
  }
  // Must be taken before the splice; the push at the end pairs it with the finished state.
  std::optional<EditSnapshot> before = edit_history_before(model, typing);
  std::vector<MarkSpec> specs;
  if (text.empty()) {
    model.typing_marks.reset();
  } else if (typing_marks_at_selection(model)) {
    specs = consume_typing_marks(model);
  } else {
    model.typing_marks.reset();
    if (start == end) {
      // A plain insertion takes its marks from its surroundings. A replacement takes those
      // covering its first byte: with a mark 1..5, replacing 3..7 marks all the new text.
      // Replacements starting in a code line take none.
      specs = edit_marks_for_insert(model, start);
    } else if (!line_is(model, edit_line_of_offset(model, start), LineKind::code)) {
      for (const EditMark& m : model.marks)
        if (m.start <= start && start < m.end) specs.push_back(mark_spec_of(m));
    }
  }
  edit_splice_text(model, start, end, text, specs, kNoLineKind, 0, false);
  edit_history_push(model, std::move(before), typing);
}

// The text goes in as given; filtering is left to the caller, as the commit case in edit_apply_ime
// does.
void edit_replace_selection(EditModel& model, std::string_view text) {
  auto [lo, hi] = selection_byte_range(model);
  edit_replace_range(model, lo, hi, text, false);
}

void edit_insert_line_break(EditModel& model, LineKind kind, uint8_t level, bool continued) {
  if (model.secure || model.line_mode_kind() == EditLineMode::single_line) return;
  edit_normalize(model);
  // Taken before the selection is replaced, so the removed text and the break form one undo step.
  auto before = edit_history_begin(model, false);
  auto [lo, hi] = selection_byte_range(model);
  // Typing marks turned off at the caret mean no marks, not the run's.
  std::vector<MarkSpec> specs = typing_marks_at_selection(model) ? consume_typing_marks(model)
                                                                 : edit_marks_for_insert(model, lo);
  // The kind, level and continued flag describe the line after the break, not the one it is
  // inserted in.
  edit_splice_text(model, lo, hi, "\n", specs, static_cast<uint8_t>(kind), level, continued);
  edit_history_push(model, std::move(before), false);
}

void edit_insert_text(EditModel& model, std::string_view text) {
  if (model.fixed_mask()) {
    // Read before the caret moves. Under a fixed mask a bare caret goes to the end and any
    // selection, however small, becomes the whole text.
    bool collapsed = model.anchor == model.caret;
    model.caret = model.text.size();
    model.anchor = collapsed ? model.caret : 0;
  }
  std::string filtered = edit_filter_inserted_text(text, model.secure, model.line_mode_kind());
  auto [lo, hi] = selection_byte_range(model);
  edit_replace_range(model, lo, hi, filtered, false);
  // The filtered copy may hold secret input, so it is wiped once the model has taken it.
  kiv::wipe_string(filtered);
}

void edit_apply_ime(EditModel& model, const EditImeEvent& event) {
  if (model.secure) {
    edit_discard_composition(model);
    return;
  }
  edit_normalize(model);
  // Each event ends the typing group, including enabled and disabled, which do nothing further.
  edit_history_end_typing(model);
  switch (event.kind) {
    case EditImeEvent::Kind::enabled:
    case EditImeEvent::Kind::disabled:
      return;
    case EditImeEvent::Kind::commit: {
      // Preedit text is kept in model.composition, not in model.text, so there is nothing to take
      // out of the text before the final string replaces the selection.
      edit_discard_composition(model);
      std::string filtered = edit_filter_inserted_text(event.text, false, model.line_mode_kind());
      edit_replace_selection(model, filtered);
      kiv::wipe_string(filtered);
      return;
    }
    case EditImeEvent::Kind::preedit:
      edit_discard_composition(model);
      // An empty preedit just ends the composition.
      if (!event.text.empty()) model.composition = EditComposition{event.text, event.cursor};
      return;
  }
}

namespace {

bool all_paragraphs(const EditModel& m) {
  return std::all_of(m.line_kinds.begin(), m.line_kinds.end(),
                     [](uint16_t e) { return line_entry_kind(e) == LineKind::paragraph; });
}

// Line feeds become single spaces, other control characters and line
// separators go; `map` gets the flattened offset of every byte offset.
std::string flatten(std::string_view text, std::vector<uint64_t>& map) {
  std::string out;
  // One extra entry lets a mark that ends at the end of the text be looked up.
  map.assign(text.size() + 1, 0);
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
    char32_t c = decode_at(text, i, n);
    // All bytes of a character map to where it starts in the output, taken before it is appended.
    // "a\n\nb" gives "a b" with the map 0, 1, 2, 2, 3.
    for (std::size_t k = 0; k < n; ++k) map[i + k] = out.size();
    if (c == '\n') {
      // No space is added at the start or after another space, so a run of line feeds leaves one.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (!is_control(c) && c != 0x2028 && c != 0x2029) {
      out.append(text.substr(i, n));
    }
  }
  map[text.size()] = out.size();
  return out;
}

// Takes models that are already normalized. The splices and the restyling after them share one
// snapshot, so a single undo reverts the paste.
void paste_rich(EditModel& model, const EditModel& m) {
  auto before = edit_history_begin(model, false);
  auto [lo, hi] = selection_byte_range(model);
  if (model.line_mode_kind() == EditLineMode::single_line) {
    std::vector<uint64_t> map;
    std::string flat = flatten(m.text, map);
    edit_splice_text(model, lo, hi, flat, {}, kNoLineKind, 0, false);
    for (const EditMark& mark : m.marks) {
      uint64_t s = map[std::min<uint64_t>(mark.start, m.text.size())];
      uint64_t e = map[std::min<uint64_t>(mark.end, m.text.size())];
      // A mark whose characters were all dropped by the flattening has no length left and is
      // skipped.
      if (s < e) model.marks.push_back(EditMark{mark.kind, mark.text, lo + s, lo + e});
    }
  } else {
    // The selection is deleted on its own first, so the checks below judge the line that remains.
    edit_splice_text(model, lo, hi, "", {}, kNoLineKind, 0, false);
    uint64_t c = edit_line_of_offset(model, lo);
    auto [line_start, line_end] = edit_line_range(model, c);
    bool paragraph = line_is(model, c, LineKind::paragraph);
    bool at_start = line_start >= line_end || lo == line_start;
    bool empty_paragraph = paragraph && line_start >= line_end;
    edit_splice_text(model, lo, lo, m.text, {}, kNoLineKind, 0, false);
    std::size_t k = m.line_kinds.size();
    auto& lines = model.line_kinds;
    if (k > 1) {
      // The first imported kind is applied only at the start of a paragraph; otherwise existing
      // text before the insertion would change its kind as well.
      if (paragraph && at_start) lines[c] = m.line_kinds[0];
      for (std::size_t t = 1; t < k && c + t < lines.size(); ++t) lines[c + t] = m.line_kinds[t];
      for (uint32_t t : m.continued_lines)
        model.continued_lines.push_back(static_cast<uint32_t>(c + t));
    } else if (k == 1 && empty_paragraph &&
               line_entry_kind(m.line_kinds[0]) != LineKind::paragraph) {
      lines[c] = m.line_kinds[0];
    }
    // Imported marks count from the start of the pasted text, hence the shift by lo.
    for (const EditMark& mark : m.marks)
      model.marks.push_back(EditMark{mark.kind, mark.text, lo + mark.start, lo + mark.end});
  }
  model.typing_marks.reset();
  // Needed again because marks and line kinds were added after the splice had normalized the
  // model.
  edit_normalize(model);
  edit_history_push(model, std::move(before), false);
}

}  // namespace

void edit_paste(EditModel& model, std::string_view html, std::string_view text, bool keep_pills) {
  auto blank = [](char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
  };
  // Blank HTML, the empty string included, counts as absent, and a secure field takes plain text
  // only.
  if (model.secure || std::all_of(html.begin(), html.end(), blank)) {
    edit_insert_text(model, text);
    return;
  }
  EditModel m = import_html(html);
  if (!keep_pills)
    std::erase_if(m.marks, [](const EditMark& mk) { return mk.kind == MarkKind::pill; });
  // Done before the test for plain content, so that it looks at a normalized import.
  edit_normalize(m);
  // Rich only when the imported form carries something the plain text
  // cannot, and the field takes rich text.
  bool use_imported = text.empty();
  bool imported_plain = m.text.empty() || (m.marks.empty() && all_paragraphs(m));
  // If the import adds no marks and no special lines, the supplied plain text is preferred to the
  // text taken from the HTML.
  if (!use_imported && imported_plain) {
    edit_insert_text(model, text);
    return;
  }
  if (!model.rich) {
    // A field without rich text still accepts an HTML-only paste, reduced to its characters.
    edit_insert_text(model, use_imported ? std::string_view(m.text) : text);
    return;
  }
  edit_normalize(model);
  auto [lo, hi] = selection_byte_range(model);
  (void)hi;
  // A paste into a code line goes in as text, without the imported marks and line kinds.
  if (model.line_mode_kind() != EditLineMode::single_line &&
      line_is(model, edit_line_of_offset(model, lo), LineKind::code)) {
    edit_insert_text(model, text.empty() ? std::string_view(m.text) : text);
    return;
  }
  paste_rich(model, m);
}

std::string edit_copy_selection(const EditModel& model) {
  auto [lo, hi] = selection_byte_range(model);
  if (lo == hi || model.secure) return {};
  // Normalizing changes a model and this one is const, so it is done on a clone. The clone's
  // destructor wipes its text afterwards.
  EditModel copy = edit_model_clone(model);
  edit_normalize(copy);
  return edit_html_export(copy, lo, hi);
}

void edit_append_paragraph(EditModel& model) {
  edit_normalize(model);
  auto before = edit_history_begin(model, false);
  model.typing_marks.reset();
  uint64_t end = model.text.size();
  // The kind is given explicitly so that a code line at the end does not carry over to the new
  // line. The splice also moves the caret there, wherever the selection was.
  edit_splice_text(model, end, end, "\n", {}, static_cast<uint8_t>(LineKind::paragraph), 0, false);
  edit_history_push(model, std::move(before), false);
}

}  // namespace oskel
