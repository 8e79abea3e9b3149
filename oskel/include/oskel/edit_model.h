#pragma once
// The parts of the editable text model that a text box shows.
//
// The editing subsystem owns EditModel and its operations; a text box needs a
// snapshot of it now, so the record (with the fields the text box reads) and
// the four snapshot operations live here until the editing module takes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oskel {

enum class MarkKind : uint8_t {
  strong = 0,
  em = 1,
  underline = 2,
  strike = 3,
  code = 4,
  link = 5,
  pill = 6
};
enum class LineKind : uint8_t { paragraph = 0, bullet = 1, numbered = 2, quote = 3, code = 4 };

// One line table entry: kind in the low byte, list level in the high byte.
constexpr uint16_t line_entry(LineKind kind, uint8_t level = 0) {
  return static_cast<uint16_t>(static_cast<uint8_t>(kind) | (level << 8));
}
constexpr LineKind line_entry_kind(uint16_t entry) {
  return static_cast<LineKind>(entry & 0xFF);
}
constexpr uint8_t line_entry_level(uint16_t entry) {
  return static_cast<uint8_t>(entry >> 8);
}

struct EditMark {
  MarkKind kind = MarkKind::strong;
  std::string text;  // link target or pill data
  uint64_t start = 0, end = 0;
  bool operator==(const EditMark&) const = default;
};

struct EditComposition {
  std::string text;
  std::optional<std::pair<uint64_t, uint64_t>> cursor;
  bool operator==(const EditComposition&) const = default;
};

struct EditModel {
  std::string text;
  uint64_t anchor = 0, caret = 0;
  std::optional<EditComposition> composition;
  std::vector<EditMark> marks;
  std::vector<uint16_t> line_kinds;
  std::vector<uint32_t> continued_lines;
  bool focused = false;
  bool secure = false;
  bool revealed = false;
  uint8_t line_mode = 0;  // 0 auto, 1 single line, 2 multi line
  bool rich = false;      // mark commands and HTML paste are on
};

EditModel edit_model_from_str(std::string_view text);

// Selection clamped to character boundaries and out of pills, one line entry
// per line, continued lines sorted and in range, marks canonical (a secure
// model keeps none of them).
void edit_normalize(EditModel& model);
// Marks on character boundaries, not empty, off code lines; touching marks
// of one kind (links: one href) merged; a later link wins where links
// overlap; pills disjoint and single-line; ordered by start, end and kind.
void edit_normalize_marks(EditModel& model);

// What a text box owns of the model: the state as it was at the view build.
struct EditStateSnapshot {
  EditStateSnapshot() = default;
  EditStateSnapshot(const EditStateSnapshot&) = default;
  EditStateSnapshot(EditStateSnapshot&&) = default;
  EditStateSnapshot& operator=(const EditStateSnapshot&) = default;
  EditStateSnapshot& operator=(EditStateSnapshot&&) = default;
  // A secure field's text and composition are wiped, not just freed.
  ~EditStateSnapshot();

  std::string text;
  uint64_t anchor = 0, caret = 0;
  std::optional<EditComposition> composition;
  std::vector<EditMark> marks;
  std::vector<uint16_t> line_kinds;
  std::vector<uint32_t> continued_lines;
  bool secure = false;
  bool revealed = false;
  bool single_line = false;
};

EditStateSnapshot edit_state_snapshot(const EditModel& model);
// Caret and anchor clamped to the text and moved back to character
// boundaries; the line table rebuilt to one entry per line (none when secure).
void edit_normalize(EditStateSnapshot& snapshot);
// The shown text: the composition spliced over the selection; a masked
// secure text shows one bullet per character.
std::string edit_display_text(const EditStateSnapshot& snapshot);
// Where a model byte range lies in the display text: at most two ranges.
struct ByteRange {
  uint32_t start = 0, end = 0;
  bool operator==(const ByteRange&) const = default;
};
std::vector<ByteRange> edit_display_ranges(const EditStateSnapshot& snapshot, uint64_t start,
                                           uint64_t end);
// The marks of the composition text, relative to its start.
std::vector<EditMark> edit_composition_marks(const EditStateSnapshot& snapshot);

// Byte offset moved back to the start of its character, clamped to the text.
uint64_t char_boundary_at_or_before(std::string_view text, uint64_t offset);
// Ordered selection, each end clamped and moved back to a character boundary.
std::pair<uint64_t, uint64_t> selection_byte_range(const EditStateSnapshot& snapshot);

}  // namespace oskel
