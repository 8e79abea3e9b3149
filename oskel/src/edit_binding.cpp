/*
 * Connects an edit model to the text element that shows it. text_box_element takes a normalized
 * snapshot, stores it in the element's EditBinding and derives pills and styling from it.
 * element_pill_spans must run before element_sync_edit_text, because the pill colours become style
 * runs there. Model offsets refer to the stored text and element offsets to the display text,
 * which differs during composition, so ranges are mapped before use.
 */
#include "oskel/edit_binding.h"

#include <algorithm>
#include <cstring>

#include "oskel/constructors.h"
#include "oskel/edit_marks.h"

namespace oskel {

namespace {

bool is_plain(const EditStateSnapshot& s) {
  // Line kinds alone do not settle this: a mark or a running composition also needs the full
  // styling pass.
  if (!s.marks.empty() || s.composition) return false;
  return std::all_of(s.line_kinds.begin(), s.line_kinds.end(),
                     [](uint16_t entry) { return line_entry_kind(entry) == LineKind::paragraph; });
}

// Start and end (without its line feed) of every line of the text.
std::vector<ByteRange> line_ranges(std::string_view text) {
  std::vector<ByteRange> lines;
  // An empty text still gives one range, {0, 0}. "ab\n\ncd" gives {0, 2}, {3, 3} and {4, 6}.
  uint32_t start = 0;
  for (uint32_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    lines.push_back({start, i});
    start = i + 1;
  }
  lines.push_back({start, static_cast<uint32_t>(text.size())});
  return lines;
}

size_t line_of(std::string_view text, uint64_t offset) {
  // The clamp keeps the iterator inside the text. A line feed exactly at the offset is not
  // counted, so the end of a line still belongs to that line.
  offset = std::min<uint64_t>(offset, text.size());
  return static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

StyleRun run_over(ByteRange r) {
  StyleRun run;
  run.start = r.start;
  run.end = r.end;
  return run;
}

StyleRun code_run(ByteRange r, Color background) {
  StyleRun run = run_over(r);
  run.monospace = true;
  run.background = background;
  run.background_radius = 2.0f;
  return run;
}

// One mark applied over one display range.
void apply_mark(const EditMark& mark, ByteRange r, const TextStyle& style, const EditColors& colors,
                std::vector<StyleRun>& runs, std::vector<StrikeSpan>& strikes,
                std::vector<TextSpan>& links) {
  switch (mark.kind) {
    case MarkKind::strong: {
      StyleRun run = run_over(r);
      // Bold is relative to the base weight but kept between 600 and 900: 400 gives 650, 300 gives
      // 600 instead of 550, and 700 gives 900 instead of 950.
      run.weight = std::clamp(style.weight + 250.0f, 600.0f, 900.0f);
      runs.push_back(std::move(run));
      return;
    }
    case MarkKind::em: {
      StyleRun run = run_over(r);
      run.italic = true;
      runs.push_back(std::move(run));
      return;
    }
    case MarkKind::underline: {
      StyleRun run = run_over(r);
      run.underline = kTransparent;  // resolved to the text colour below
      runs.push_back(std::move(run));
      return;
    }
    case MarkKind::strike:
      strikes.push_back({r.start, r.end, std::nullopt});
      return;
    case MarkKind::code:
      runs.push_back(code_run(r, colors.code_background));
      return;
    case MarkKind::link: {
      StyleRun run = run_over(r);
      run.color = colors.link;
      run.underline = with_alpha(colors.link_underline_color.value_or(colors.link), 0.65f);
      runs.push_back(std::move(run));
      // A link yields both a style run for its look and a span that carries its target text.
      links.push_back(TextSpan{mark.text, std::nullopt, "link", r.start, r.end});
      return;
    }
    case MarkKind::pill:
      return;  // pills are element_pill_spans' business
  }
}

// The snapshot's line table carried onto the display text.
std::vector<uint16_t> display_line_table(const EditStateSnapshot& s, size_t display_lines) {
  std::vector<uint16_t> table = s.line_kinds;
  if (s.composition) {
    auto [sel_start, sel_end] = selection_byte_range(s);
    const size_t first = line_of(s.text, sel_start);
    const size_t last = line_of(s.text, sel_end);
    const uint16_t first_entry = first < table.size() ? table[first] : 0;
    if (last > first && first + 1 < table.size())
      table.erase(table.begin() + static_cast<long>(first + 1),
                  table.begin() + static_cast<long>(std::min(last + 1, table.size())));
    // Lines the composed text adds take the entry of the selection's first line.
    const size_t missing = display_lines > table.size() ? display_lines - table.size() : 0;
    table.insert(table.begin() + static_cast<long>(std::min(first + 1, table.size())), missing,
                 first_entry);
  }
  // The result has exactly one entry per display line: a short table is filled up with 0 and a
  // long one is cut.
  table.resize(std::max(table.size(), display_lines), 0);
  table.resize(display_lines);
  return table;
}

}  // namespace

Element text_box_element(const EditModel& model, TextStyle style) {
  EditStateSnapshot snapshot = edit_state_snapshot(model);
  // Normalizing comes before the display text is made, so that text, marks and line table agree.
  edit_normalize(snapshot);
  Element e = text_element_from_string(edit_display_text(snapshot));
  ElementText& t = e.text.unique_mut();
  t.style = std::move(style);
  e.kind = "textbox";
  e.secure = snapshot.secure ? 1 : 0;
  t.wrap = true;
  t.secure = snapshot.secure;
  t.char_wrap = snapshot.secure;
  // The shown text is the model's own: the model's key for it spares the
  // commit hashing it.
  if (!snapshot.secure && !snapshot.composition && snapshot.text_facts &&
      snapshot.text_facts->size == t.text.size()) {
    // The key is attached only if the recorded size equals that of the shown text. Secure text and
    // text under composition never get one here, as the display text may then differ from the
    // model's.
    const EditTextFacts& facts = *snapshot.text_facts;
    element_text_set_bytes_key(t, TextBytesKey{facts.key, facts.key_before, facts.change_start,
                                               facts.change_removed, facts.change_inserted});
  }
  // The binding must be in place before the two calls below, which return at once without it. The
  // snapshot is moved into it, so it cannot be read here afterwards.
  auto binding = std::make_unique<EditBinding>();
  binding->snapshot = std::move(snapshot);
  e.edit_binding = std::move(binding);
  element_pill_spans(e);
  element_sync_edit_text(e);
  return e;
}

// Rebuilds the runs from the binding rather than adding to them, so it can be called again after
// the binding changes. It reads t.pills but does not compute them.
void element_sync_edit_text(Element& e) {
  if (!e.edit_binding || !e.text) return;
  const EditBinding& b = *e.edit_binding;
  const EditStateSnapshot& s = b.snapshot;
  ElementText& t = element_text_make_mut(e.text);
  t.edit_colors = b.edit_colors;

  // Plain text without extra runs or links needs no mapping, so the common case ends here after
  // old styling is cleared.
  if (is_plain(s) && b.runs.empty() && b.links.empty()) {
    t.runs.clear();
    t.strike_spans.clear();
    t.line_kinds.clear();
    t.continued_paragraphs.clear();
    t.pills.clear();
    return;
  }

  std::vector<StyleRun> runs;
  std::vector<StrikeSpan> strikes;
  std::vector<TextSpan> links;
  std::vector<uint16_t> lines;
  // For secure text, marks, line kinds and links are left out, and the line table stays empty.
  if (!s.secure) {
    for (const EditMark& mark : s.marks)
      for (ByteRange r : edit_display_ranges(s, mark.start, mark.end))
        if (r.start < r.end) apply_mark(mark, r, t.style, b.edit_colors, runs, strikes, links);

    if (s.composition) {
      // Composition marks count from the start of the composed text, which begins at the selection
      // start. With the selection at 10, a mark over 0 to 3 covers 10 to 13 on display.
      const uint32_t at = static_cast<uint32_t>(selection_byte_range(s).first);
      for (const EditMark& mark : edit_composition_marks(s)) {
        if (mark.kind == MarkKind::pill) continue;
        ByteRange r{at + static_cast<uint32_t>(mark.start), at + static_cast<uint32_t>(mark.end)};
        if (r.start < r.end) apply_mark(mark, r, t.style, b.edit_colors, runs, strikes, links);
      }
    }

    const size_t display_lines = count_line_feeds(t.text) + 1;
    lines = display_line_table(s, display_lines);
    // Finding every line's bytes walks the whole text: only for code lines.
    const bool has_code = std::any_of(lines.begin(), lines.end(), [](uint16_t entry) {
      return line_entry_kind(entry) == LineKind::code;
    });
    const std::vector<ByteRange> ranges = has_code ? line_ranges(t.text) : std::vector<ByteRange>{};
    // Without code lines the ranges are empty and the loop ends at once. Empty code lines get no
    // run.
    for (size_t i = 0; i < lines.size() && i < ranges.size(); ++i)
      if (line_entry_kind(lines[i]) == LineKind::code && ranges[i].start < ranges[i].end)
        runs.push_back(code_run(ranges[i], b.edit_colors.code_background));
  }

  for (const StyleRun& run : b.runs)
    for (ByteRange r : edit_display_ranges(s, run.start, run.end)) {
      // A copy is made for each range because one model range can map to several display ranges,
      // for example around composed text.
      StyleRun mapped = run;
      mapped.start = r.start;
      mapped.end = r.end;
      runs.push_back(std::move(mapped));
    }

  if (!s.secure) {
    for (const TextSpan& link : b.links)
      for (ByteRange r : edit_display_ranges(s, link.start, link.end)) {
        if (r.start >= r.end) continue;
        TextSpan mapped = link;
        mapped.start = r.start;
        mapped.end = r.end;
        links.push_back(std::move(mapped));
      }
  }

  for (const PillSpan& pill : t.pills) {
    // A pill's own colour wins over the element's pill colour; with neither, the pill adds no run.
    std::optional<Color> c = pill.has_color ? std::optional<Color>(pill.color) : t.pill_color;
    if (!c) continue;
    StyleRun run = run_over({pill.start, pill.end});
    run.color = c;
    runs.push_back(std::move(run));
  }

  runs = normalize_style_runs(runs);
  // The transparent placeholder is resolved only after normalization, so an underline takes the
  // colour of the run it ended up in, or the element's text colour if that run has none.
  for (StyleRun& run : runs)
    if (run.underline && *run.underline == kTransparent)
      run.underline = run.color.value_or(t.color);

  t.runs = std::move(runs);
  t.strike_spans = std::move(strikes);
  t.line_kinds = std::move(lines);
  t.continued_paragraphs = s.continued_lines;
  t.links = std::move(links);
}

void element_pill_spans(Element& e) {
  if (!e.edit_binding || !e.text) return;
  const EditBinding& b = *e.edit_binding;
  const EditStateSnapshot& s = b.snapshot;
  ElementText& t = element_text_make_mut(e.text);
  // Old pills are cleared before the early return, so that text which became plain or secure keeps
  // none.
  t.pills.clear();
  if (is_plain(s) || s.secure) return;

  const uint64_t size = s.text.size();
  for (const EditMark& mark : s.marks) {
    if (mark.kind != MarkKind::pill) continue;
    ByteRange shown;
    if (!s.composition) {
      const uint64_t start = char_boundary_at_or_before(s.text, std::min(mark.start, size));
      const uint64_t end = char_boundary_at_or_before(s.text, std::min(mark.end, size));
      shown = {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
    } else {
      std::vector<ByteRange> ranges = edit_display_ranges(s, mark.start, mark.end);
      // During composition a pill can be split or disappear from the display text, and only one
      // with a single range can be drawn.
      if (ranges.size() != 1) continue;
      shown = ranges[0];
    }
    // A pill whose length would change on the display text is left out
    // rather than drawn over other text.
    if (mark.end < mark.start || shown.end < shown.start ||
        shown.end - shown.start != mark.end - mark.start)
      continue;

    PillSpan pill;
    pill.start = shown.start;
    pill.end = shown.end;
    // Without a look callback a pill still takes the handle the second one
    // gives, measured as zero.
    const PillLook look = b.pill_look ? b.pill_look(mark.text, shown.start, shown.end) : PillLook{};
    pill.handle = look.handle;
    pill.value = look.value;
    std::memcpy(pill.measure, look.values, sizeof pill.measure);
    pill.has_color = look.color.has_value();
    pill.color = look.color.value_or(kTransparent);
    // The handle callback is a fallback, called only when the look gave no handle.
    if (!pill.handle && b.pill_handle) pill.handle = b.pill_handle(mark.text, look.measure);
    t.pills.push_back(pill);
  }
}

Element&& with_pill_callbacks(Element&& box, PillLookFn look, PillHandleFn handle) {
  // Without a binding there is nowhere to store the callbacks, so the box comes back unchanged.
  if (!box.edit_binding) return std::move(box);
  box.edit_binding->pill_look = std::move(look);
  box.edit_binding->pill_handle = std::move(handle);
  // text_box_element derived the pills before these callbacks were set, so they are computed
  // again, followed by the runs that take their colours. The returned reference is to the same
  // box, not to a new element.
  element_pill_spans(box);
  element_sync_edit_text(box);
  return std::move(box);
}

}  // namespace oskel
