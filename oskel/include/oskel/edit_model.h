#pragma once
// The editable text of one text field: text, selection, inline marks, one
// line kind per line, typing marks and an input-method composition. Every
// operation clamps positions to character boundaries and out of pills rather
// than failing. A text box reads a snapshot of it.

#include <cstddef>
#include <cstdint>
#include <memory>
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

// A mark without a range: what the next typed text gets.
struct MarkSpec {
  MarkKind kind = MarkKind::strong;
  std::string text;  // link target or pill data
  bool operator==(const MarkSpec&) const = default;
};

// Marks for the next typed text, valid only while the selection stays where
// it was when they were set.
struct TypingMarks {
  uint64_t anchor = 0, caret = 0;
  std::vector<MarkSpec> specs;
  bool operator==(const TypingMarks&) const = default;
};

struct EditHistory;

// One change of a model's text: bytes [start, start + removed) of the text
// before became [start, start + inserted) of the text after. Views that
// keep work from one edit to the next follow these instead of comparing
// texts.
struct EditChange {
  EditChange() = default;
  EditChange(const EditChange&) = delete;
  EditChange& operator=(const EditChange&) = delete;
  // The removed bytes are wiped, not just freed.
  ~EditChange();

  uint64_t start = 0;
  uint64_t removed = 0;
  uint64_t inserted = 0;
  // The bytes removed, when they were few (never for a secure field).
  std::optional<std::string> removed_text;
  // The change this one followed, while anyone still holds it.
  std::weak_ptr<const EditChange> previous;
};

enum class EditLineMode : uint8_t { automatic = 0, single_line = 1, multi_line = 2 };

// What is known of a model's text without reading it whole: a key standing
// for its bytes and its line feeds, carried from each change to the next.
// `revision`, `change`, `data` and `size` say which text they were taken of.
struct EditTextFacts {
  uint64_t key = 0;
  uint64_t line_feeds = 0;
  // The change from the text before, and the key of that text, when these
  // facts were carried across exactly one change.
  std::optional<uint64_t> key_before;
  uint64_t change_start = 0, change_removed = 0, change_inserted = 0;

  uint64_t revision = 0;
  std::shared_ptr<const EditChange> change;
  const char* data = nullptr;
  std::size_t size = 0;
};

// The text being edited and where its selection, composition, marks and line
// table stand: what a model and the snapshot a text box reads of it share.
struct EditContent {
  std::string text;
  uint64_t anchor = 0, caret = 0;
  std::optional<EditComposition> composition;
  std::vector<EditMark> marks;
  std::vector<uint16_t> line_kinds;
  std::vector<uint32_t> continued_lines;
};

// Which model a model is, apart from what it holds: a copy is a model of its
// own, while a model moved from one place to another, or assigned to, stays
// the model it was. Whoever must not keep a model alive, nor mistake another
// model at the same address for it, holds its handle.
class EditModelIdentity {
 public:
  EditModelIdentity() = default;
  EditModelIdentity(const EditModelIdentity&) noexcept {}
  EditModelIdentity(EditModelIdentity&&) noexcept = default;
  // A model assigned to takes new content and stays the model it was.
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): nothing is copied
  EditModelIdentity& operator=(const EditModelIdentity&) noexcept { return *this; }
  EditModelIdentity& operator=(EditModelIdentity&&) noexcept { return *this; }
  ~EditModelIdentity() = default;

  // Expires with the model; made on first use.
  std::weak_ptr<const void> handle() const {
    if (!m_token) m_token = std::make_shared<const char>('\0');
    return m_token;
  }
  bool is(const std::weak_ptr<const void>& handle) const {
    return m_token && !handle.owner_before(m_token) && !m_token.owner_before(handle);
  }

 private:
  mutable std::shared_ptr<const void> m_token;
};

struct EditModel : EditContent {
  EditModel() = default;
  EditModel(const EditModel&) = default;
  EditModel(EditModel&&) = default;
  EditModel& operator=(const EditModel&) = default;
  EditModel& operator=(EditModel&&) = default;
  // The text and composition are wiped, not just freed.
  ~EditModel();

  std::optional<TypingMarks> typing_marks;
  // Bumped by every change of the text; the newest change, none when the
  // text was set directly rather than through the edit functions.
  uint64_t revision = 0;
  std::shared_ptr<const EditChange> last_change;
  std::optional<uint16_t> allowed_marks;      // bit n allows MarkKind n; none: all
  std::optional<uint8_t> allowed_line_kinds;  // bit n allows LineKind n; none: all
  // Shared by copies of the model until one of them records (none: empty).
  std::shared_ptr<EditHistory> history;
  // Kept by edit_text_facts; never for a secure model.
  mutable std::optional<EditTextFacts> text_facts;
  bool focused = false;
  bool secure = false;
  bool revealed = false;
  bool rich = false;    // mark commands and HTML paste are on
  bool edited = false;  // a secure text changed since it was last set whole
  // Set after a key edit changed the text and the field's change handler ran;
  // whoever reads it clears it.
  bool change_notified = false;
  uint8_t line_mode = 0;  // an EditLineMode
  // 1 while the model is in use: only such a model keeps the saved edit
  // state of its field's path or history from being dropped, and only such
  // a saved model is ever dropped as idle.
  uint8_t in_use = 1;
  // 1 while the model's field is one the view wants worked in as soon as it
  // shows (`Element::keep_history`): its undo steps outlive the field, which
  // leaves its history to the window for the field shown again, and a field
  // newly come into the tree takes the keyboard. The text box code keeps it
  // in step with the field on every commit; a secret's history records
  // nothing worth keeping.
  uint8_t keep_history = 0;
  EditModelIdentity identity;

  EditLineMode line_mode_kind() const { return static_cast<EditLineMode>(line_mode); }
  void set_line_mode(EditLineMode mode) { line_mode = static_cast<uint8_t>(mode); }
  bool masked() const { return secure && !revealed; }
  // A multi-line secret: a fixed mask of 12 bullets, the caret at the end.
  bool fixed_mask() const { return masked() && line_mode_kind() == EditLineMode::multi_line; }
};

EditModel edit_model_from_str(std::string_view text);

// The text's facts, read whole only when the text was not reached from the
// text of the last call by one recorded change; none for a secure model.
std::optional<EditTextFacts> edit_text_facts(const EditModel& model);

// Records a change before it is made: [start, end) of the text will become
// `inserted` bytes. Every function that changes the text calls it.
void edit_record_change(EditModel& model, uint64_t start, uint64_t end, uint64_t inserted);

// Selection clamped to character boundaries and out of pills, one line entry
// per line with only allowed kinds, continued lines sorted and in range, marks
// canonical, typing marks only while the selection they were set for holds
// (a secure model keeps none of these).
void edit_normalize(EditModel& model);

// Selection setters: positions are clamped and moved back to a character
// boundary, the caret never rests strictly inside a pill, and the typing
// marks are dropped.
void edit_set_selection(EditModel& model, uint64_t anchor, uint64_t caret);
// A caret landing inside a pill goes to the pill's edge in the direction of
// travel; `extend` keeps the anchor.
void edit_set_caret(EditModel& model, uint64_t position, bool extend);
// The arrow-key form: without `extend` a selection collapses to its end on
// the side of travel instead of moving further.
void edit_move_caret(EditModel& model, uint64_t position, bool extend);
void edit_collapse_to(EditModel& model, uint64_t position);
void edit_snap_selection_to_pills(EditModel& model);
void edit_clear_typing_marks(EditModel& model);
// Wipes the composition text, then drops it.
void edit_discard_composition(EditModel& model);
// Switching on starts clean: no marks, lines, typing marks or composition.
void edit_set_secure(EditModel& model, bool on);
// Empties the text (wiped to its capacity), marks, lines and composition;
// the field's flags stay.
void edit_model_clear(EditModel& model);

std::pair<uint64_t, uint64_t> selection_byte_range(const EditModel& model);
std::string_view edit_selected_text(const EditModel& model);

// The line feeds in a text.
uint64_t count_line_feeds(std::string_view text);
// Line feeds before min(offset, length).
uint64_t edit_line_of_offset(const EditModel& model, uint64_t offset);
// Line n's bytes without its line feed; (length, length) past the last line.
std::pair<uint64_t, uint64_t> edit_line_range(const EditModel& model, uint64_t line);
// Between model offsets and offsets in the shown text, where a masked field
// shows one bullet (3 bytes) per character and a fixed mask 12 bullets.
uint64_t edit_offset_to_display(const EditModel& model, uint64_t offset);
uint64_t edit_offset_from_display(const EditModel& model, uint64_t display_offset);
// A model byte range in the shown text, composition aside; a fixed mask
// shows any non-empty range as the whole row of bullets.
std::pair<uint64_t, uint64_t> edit_display_range(const EditModel& model, uint64_t start,
                                                 uint64_t end);
// Marks on character boundaries, not empty, off code lines; touching marks
// of one kind (links: one href) merged; a later link wins where links
// overlap; pills disjoint and single-line; ordered by start, end and kind.
void edit_normalize_marks(EditModel& model);

// What a text box owns of the model: the state as it was at the view build.
struct EditStateSnapshot : EditContent {
  EditStateSnapshot() = default;
  EditStateSnapshot(const EditStateSnapshot&) = default;
  EditStateSnapshot(EditStateSnapshot&&) = default;
  EditStateSnapshot& operator=(const EditStateSnapshot&) = default;
  EditStateSnapshot& operator=(EditStateSnapshot&&) = default;
  // A secure field's text and composition are wiped, not just freed.
  ~EditStateSnapshot();

  bool secure = false;
  bool revealed = false;
  bool rich = false;  // marks and HTML paste are on
  bool single_line = false;
  bool multi_line = false;  // a masked secret then shows a fixed row of bullets
  bool focused = false;     // the model held keyboard focus
  // The model's text facts where it knew them (never for a secure field).
  std::optional<EditTextFacts> text_facts;
};

EditStateSnapshot edit_state_snapshot(const EditModel& model);
// Caret and anchor clamped to the text and moved back to character
// boundaries; the line table rebuilt to one entry per line (none when secure).
void edit_normalize(EditStateSnapshot& snapshot);
// The shown text: the composition spliced over the selection; a masked
// secure text shows one bullet per character, a masked multi-line one
// twelve bullets whatever its length, and a secure text never shows a
// composition.
std::string edit_display_text(const EditStateSnapshot& snapshot);
// The same without a copy where the shown text is the text itself; else
// built into `storage`, which must outlive the view.
std::string_view edit_display_view(const EditStateSnapshot& snapshot, std::string& storage);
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
