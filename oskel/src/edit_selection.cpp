// Selection setters, secure switching, clearing, and the line and display
// offset arithmetic of the edit model.

#include <algorithm>
#include <cstring>

#include "base/secret_string.h"
#include "oskel/edit_model.h"

namespace oskel {

namespace {

// Rounds down to the start of a character, so the setters below do not store a position inside a
// UTF-8 sequence.
uint64_t clamp_to_char(const EditModel& model, uint64_t position) {
  return char_boundary_at_or_before(model.text, position);
}

// Both comparisons are strict, so a position on a pill's edge is outside it: for a pill 4..9, 5 to
// 8 find it, 4 and 9 do not. The pointer leads into model.marks and lasts only until that vector
// changes.
const EditMark* pill_around(const EditModel& model, uint64_t p) {
  for (const EditMark& mark : model.marks)
    if (mark.kind == MarkKind::pill && mark.start < p && p < mark.end) return &mark;
  return nullptr;
}

uint64_t char_count(std::string_view text) {
  return static_cast<uint64_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Masked text shows one such bullet per character, whatever the character's own byte count.
constexpr uint64_t kBulletBytes = 3;      // U+2022 in UTF-8
constexpr uint64_t kFixedMaskBytes = 36;  // 12 bullets

}  // namespace

// The body runs before the members free their buffers, so the bytes are overwritten first.
// Temporary models, such as the clone in edit_copy_selection, get the same treatment.
EditModel::~EditModel() {
  kiv::wipe_string(text);
  if (composition) kiv::wipe_string(composition->text);
}

void edit_set_selection(EditModel& model, uint64_t anchor, uint64_t caret) {
  model.anchor = clamp_to_char(model, anchor);
  model.caret = clamp_to_char(model, caret);
  edit_snap_selection_to_pills(model);
  model.typing_marks.reset();
}

void edit_set_caret(EditModel& model, uint64_t position, bool extend) {
  uint64_t p = clamp_to_char(model, position);
  // A position inside a pill jumps to the side the caret is heading for. With a pill 4..9, going
  // from 4 to 5 lands on 9 and going from 9 to 8 lands on 4. The test needs the old caret, so it
  // comes before the assignment.
  if (const EditMark* pill = pill_around(model, p)) p = p > model.caret ? pill->end : pill->start;
  model.caret = p;
  if (!extend) model.anchor = p;
  edit_snap_selection_to_pills(model);
  model.typing_marks.reset();
}

void edit_move_caret(EditModel& model, uint64_t position, bool extend) {
  auto [lo, hi] = selection_byte_range(model);
  if (extend || lo == hi) {
    edit_set_caret(model, position, extend);
    return;
  }
  // A plain move with a selection only collapses it: for 3..8 with the caret at 8, position 7
  // gives 3 and position 9 gives 8.
  uint64_t edge = position < model.caret ? lo : hi;
  model.anchor = model.caret = edge;
  model.typing_marks.reset();
}

void edit_collapse_to(EditModel& model, uint64_t position) {
  model.anchor = model.caret = clamp_to_char(model, position);
  edit_snap_selection_to_pills(model);
  model.typing_marks.reset();
}

void edit_clear_typing_marks(EditModel& model) {
  model.typing_marks.reset();
}

void edit_discard_composition(EditModel& model) {
  if (!model.composition) return;
  // Wiping comes first because reset() frees the buffer with its contents still in it.
  kiv::wipe_string(model.composition->text);
  model.composition.reset();
}

void edit_set_secure(EditModel& model, bool on) {
  // Must be read before model.secure is overwritten; setting a secure model secure again changes
  // nothing else.
  bool switching_on = on && !model.secure;
  model.secure = on;
  if (!switching_on) return;
  // The text and selection stay, but styling, line data and undo steps go. Switching secure off
  // later does not bring them back.
  model.marks.clear();
  model.line_kinds.clear();
  model.continued_lines.clear();
  model.typing_marks.reset();
  edit_discard_composition(model);
  model.history.reset();
}

void edit_model_clear(EditModel& model) {
  // Recorded while the text still has its old length, which the change entry needs.
  if (!model.text.empty()) edit_record_change(model, 0, model.text.size(), 0);
  kiv::wipe_string(model.text);
  // Swapping with a temporary gives up the buffer itself, not just the contents.
  std::string().swap(model.text);
  model.anchor = model.caret = 0;
  model.marks.clear();
  model.line_kinds.clear();
  // A non-secure model keeps one line entry even for empty text; a secure one keeps none.
  if (!model.secure) model.line_kinds.push_back(line_entry(LineKind::paragraph));
  model.continued_lines.clear();
  model.typing_marks.reset();
  edit_discard_composition(model);
  model.edited = false;
  model.history.reset();
}

// Orders the two ends, so a backward selection with anchor 8 and caret 3 gives 3..8.
std::pair<uint64_t, uint64_t> selection_byte_range(const EditModel& model) {
  uint64_t a = clamp_to_char(model, model.anchor);
  uint64_t c = clamp_to_char(model, model.caret);
  return {std::min(a, c), std::max(a, c)};
}

// The view points into model.text and is valid only until the text changes.
std::string_view edit_selected_text(const EditModel& model) {
  auto [lo, hi] = selection_byte_range(model);
  return std::string_view(model.text).substr(lo, hi - lo);
}

uint64_t count_line_feeds(std::string_view text) {
  // memchr skips the long runs between line feeds far faster than a byte loop.
  uint64_t feeds = 0;
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (!feed) break;
    ++feeds;
    at = static_cast<const char*>(feed) + 1;
  }
  return feeds;
}

uint64_t edit_line_of_offset(const EditModel& model, uint64_t offset) {
  return count_line_feeds(
      std::string_view(model.text).substr(0, std::min<uint64_t>(offset, model.text.size())));
}

std::pair<uint64_t, uint64_t> edit_line_range(const EditModel& model, uint64_t line) {
  std::string_view text = model.text;
  uint64_t start = 0;
  for (uint64_t n = 0; n < line; ++n) {
    std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return {text.size(), text.size()};
    start = feed + 1;
  }
  std::size_t feed = text.find('\n', start);
  return {start, feed == std::string_view::npos ? text.size() : feed};
}

uint64_t edit_offset_to_display(const EditModel& model, uint64_t offset) {
  uint64_t a = std::min<uint64_t>(offset, model.text.size());
  if (model.fixed_mask()) return model.text.empty() ? 0 : kFixedMaskBytes;
  if (!model.masked()) return a;
  // In "aéb" offset 3 has two characters before it, so the result is 6.
  return kBulletBytes * char_count(std::string_view(model.text).substr(0, a));
}

std::pair<uint64_t, uint64_t> edit_display_range(const EditModel& model, uint64_t start,
                                                 uint64_t end) {
  if (model.fixed_mask()) {
    // Handled here because edit_offset_to_display gives the same value for both ends under a fixed
    // mask; a non-empty range covers the whole mask instead.
    const bool shown = start != end && !model.text.empty();
    return {0, shown ? kFixedMaskBytes : 0};
  }
  start = std::min<uint64_t>(start, model.text.size());
  end = std::min<uint64_t>(end, model.text.size());
  if (!model.masked()) return {start, end};
  return {edit_offset_to_display(model, start), edit_offset_to_display(model, end)};
}

uint64_t edit_offset_from_display(const EditModel& model, uint64_t display_offset) {
  if (model.fixed_mask()) return model.text.size();
  if (!model.masked()) return std::min<uint64_t>(display_offset, model.text.size());
  // Division rounds down to a whole bullet: in "aéb" display offset 7 is 2 characters in, which is
  // byte 3. Offsets past the last bullet give the text size.
  uint64_t chars = display_offset / kBulletBytes;
  uint64_t seen = 0;
  for (std::size_t i = 0; i < model.text.size(); ++i) {
    if ((static_cast<unsigned char>(model.text[i]) & 0xC0) == 0x80) continue;
    if (seen == chars) return i;
    ++seen;
  }
  return model.text.size();
}

}  // namespace oskel
