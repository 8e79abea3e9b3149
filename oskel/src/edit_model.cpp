#include "oskel/edit_model.h"

#include <algorithm>

#include "base/secret_string.h"
#include "base/utf8.h"

namespace oskel {

namespace {

// By memchr, as a text box's snapshot counts a long note's lines per view.
size_t count_lines(std::string_view text) {
  return static_cast<size_t>(count_line_feeds(text)) + 1;
}

bool is_masked(const EditStateSnapshot& s) {
  return s.secure && !s.revealed;
}

}  // namespace

EditStateSnapshot::~EditStateSnapshot() {
  if (!secure) return;
  kiv::wipe_string(text);
  if (composition) kiv::wipe_string(composition->text);
}

EditChange::~EditChange() {
  if (removed_text) kiv::wipe_string(*removed_text);
}

void edit_record_change(EditModel& model, uint64_t start, uint64_t end, uint64_t inserted) {
  // Enough for what typing and most deletions remove.
  constexpr uint64_t kKeptRemovedBytes = 4096;
  auto change = std::make_shared<EditChange>();
  start = std::min<uint64_t>(start, model.text.size());
  end = std::clamp<uint64_t>(end, start, model.text.size());
  change->start = start;
  change->removed = end - start;
  change->inserted = inserted;
  if (!model.secure && end - start <= kKeptRemovedBytes)
    change->removed_text = model.text.substr(start, end - start);
  change->previous = model.last_change;
  model.last_change = std::move(change);
  ++model.revision;
}

EditModel edit_model_from_str(std::string_view text) {
  EditModel model;
  edit_record_change(model, 0, 0, text.size());
  model.text = std::string(text);
  model.anchor = model.caret = model.text.size();
  model.line_kinds.assign(count_lines(text), line_entry(LineKind::paragraph));
  return model;
}

EditStateSnapshot edit_state_snapshot(const EditModel& model) {
  EditStateSnapshot s;
  static_cast<EditContent&>(s) = model;
  s.secure = model.secure;
  s.revealed = model.revealed;
  s.single_line = model.line_mode_kind() == EditLineMode::single_line;
  s.multi_line = model.line_mode_kind() == EditLineMode::multi_line;
  s.focused = model.focused;
  return s;
}

uint64_t char_boundary_at_or_before(std::string_view text, uint64_t offset) {
  return kiv::utf8_boundary_at_or_before(text, offset);
}

std::pair<uint64_t, uint64_t> selection_byte_range(const EditStateSnapshot& s) {
  uint64_t a = char_boundary_at_or_before(s.text, s.anchor);
  uint64_t c = char_boundary_at_or_before(s.text, s.caret);
  return {std::min(a, c), std::max(a, c)};
}

void edit_normalize(EditStateSnapshot& s) {
  s.anchor = char_boundary_at_or_before(s.text, s.anchor);
  s.caret = char_boundary_at_or_before(s.text, s.caret);
  if (s.secure) {
    s.marks.clear();
    s.line_kinds.clear();
    s.continued_lines.clear();
    return;
  }
  s.line_kinds.resize(count_lines(s.text), line_entry(LineKind::paragraph));
}

std::string_view edit_display_view(const EditStateSnapshot& s, std::string& storage) {
  if (!s.secure && !s.composition) return s.text;
  if (s.secure && s.revealed) return s.text;
  storage = edit_display_text(s);
  return storage;
}

std::string edit_display_text(const EditStateSnapshot& s) {
  if (s.secure && s.revealed) return s.text;
  if (is_masked(s) && s.multi_line) {
    // The length of a multi-line secret is not given away.
    std::string masked;
    if (!s.text.empty())
      for (int i = 0; i < 12; ++i) masked += "\u2022";
    return masked;
  }
  if (is_masked(s)) {
    std::string masked;
    for (unsigned char c : s.text)
      if ((c & 0xC0) != 0x80) masked += "\u2022";
    return masked;
  }
  if (!s.composition) return s.text;
  auto [start, end] = selection_byte_range(s);
  std::string shown;
  shown.reserve(s.text.size() - (end - start) + s.composition->text.size());
  shown.append(s.text, 0, start);
  shown += s.composition->text;
  shown.append(s.text, end);
  return shown;
}

std::vector<ByteRange> edit_display_ranges(const EditStateSnapshot& s, uint64_t start,
                                           uint64_t end) {
  if (start >= end || is_masked(s)) return {};
  start = char_boundary_at_or_before(s.text, start);
  end = char_boundary_at_or_before(s.text, end);
  if (start >= end) return {};
  if (!s.composition) return {{static_cast<uint32_t>(start), static_cast<uint32_t>(end)}};
  auto [sel_start, sel_end] = selection_byte_range(s);
  const int64_t shift =
      static_cast<int64_t>(s.composition->text.size()) - static_cast<int64_t>(sel_end - sel_start);
  std::vector<ByteRange> ranges;
  if (start < sel_start)
    ranges.push_back(
        {static_cast<uint32_t>(start), static_cast<uint32_t>(std::min(end, sel_start))});
  if (end > sel_end) {
    uint64_t from = std::max(start, sel_end);
    ranges.push_back({static_cast<uint32_t>(from + shift), static_cast<uint32_t>(end + shift)});
  }
  return ranges;
}

std::vector<EditMark> edit_composition_marks(const EditStateSnapshot& s) {
  // The pre-edit text is shown underlined as a whole, the way input methods expect.
  if (!s.composition || s.composition->text.empty()) return {};
  return {EditMark{MarkKind::underline, {}, 0, s.composition->text.size()}};
}

}  // namespace oskel
