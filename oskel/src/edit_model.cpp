/*
 * Keeps a text's derived facts, its key and line feed count, in step with its edits, and works out
 * what a field shows for its text. edit_record_change notes a change while the old text is still
 * in place; edit_text_facts later uses that note to update the cached facts instead of reading the
 * whole text again. Snapshots copy the content along with those facts. The display functions then
 * choose between plain text, masked text and text with a composition put in place of the
 * selection.
 */
#include "oskel/edit_model.h"

#include <algorithm>
#include <functional>

#include "base/secret_string.h"
#include "base/utf8.h"

namespace oskel {

namespace {

// By memchr, as a text box's snapshot counts a long note's lines per view.
size_t count_lines(std::string_view text) {
  // One more than the line feeds, so an empty text has one line and "a\n" has two.
  return static_cast<size_t>(count_line_feeds(text)) + 1;
}

bool is_masked(const EditStateSnapshot& s) {
  return s.secure && !s.revealed;
}

// Multiplies to 128 bits and folds the high half into the low one. The operands are xored with
// different constants, so swapping them generally gives another result.
uint64_t mix(uint64_t a, uint64_t b) {
  const unsigned __int128 p =
      static_cast<unsigned __int128>(a ^ 0x9e3779b97f4a7c15ull) * (b ^ 0xc2b2ae3d27d4eb4full);
  return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
}

// std::hash is only sure to repeat within one run of the program, so these keys are not for
// storing.
uint64_t bytes_key(std::string_view bytes) {
  return mix(std::hash<std::string_view>{}(bytes), bytes.size());
}

// A text's key from the key of the text before and the one change between
// them: the text before and the change give the text after, so equal keys
// still mean equal texts.
uint64_t changed_key(uint64_t before, uint64_t start, uint64_t removed, std::string_view inserted,
                     uint64_t size) {
  // The key depends on the path as well as the text: typing a letter and deleting it generally
  // gives a new key for the same text. Different keys therefore do not prove different texts.
  uint64_t k = mix(before, 0x6368616e6765ull);
  k = mix(k, start);
  k = mix(k, removed);
  k = mix(k, bytes_key(inserted));
  return mix(k, size);
}

// The facts carried across the model's newest change, when it is the only
// one since `kept` was taken and its record fits both texts.
std::optional<EditTextFacts> carried_facts(const EditModel& model, const EditTextFacts& kept) {
  const std::shared_ptr<const EditChange>& change = model.last_change;
  // The new record must follow directly on the one the kept facts were taken at. With two changes
  // since then, the first would be missing from the key and the count.
  if (!change || model.revision != kept.revision + 1 || change->previous.lock() != kept.change)
    return std::nullopt;
  // The first test keeps the subtraction in the second from wrapping. A text of 10 bytes that
  // loses 3 and gains 5 must now have 12.
  if (change->start + change->removed > kept.size ||
      kept.size - change->removed + change->inserted != model.text.size())
    return std::nullopt;
  // The text already holds the change, so the inserted bytes are read from it at the change's
  // start.
  const std::string_view inserted =
      std::string_view(model.text).substr(change->start, change->inserted);
  EditTextFacts facts;
  facts.key = changed_key(kept.key, change->start, change->removed, inserted, model.text.size());
  // Without the removed bytes their line feeds are unknown, so the whole text is counted. With
  // them, 5 feeds less 2 removed plus 1 inserted gives 4.
  if (!change->removed_text || change->removed_text->size() != change->removed)
    facts.line_feeds = count_line_feeds(model.text);
  else
    facts.line_feeds =
        kept.line_feeds - count_line_feeds(*change->removed_text) + count_line_feeds(inserted);
  facts.key_before = kept.key;
  facts.change_start = change->start;
  facts.change_removed = change->removed;
  facts.change_inserted = change->inserted;
  return facts;
}

}  // namespace

std::optional<EditTextFacts> edit_text_facts(const EditModel& model) {
  // No key or line count of a secret is kept, and one cached before the model became secure is
  // dropped.
  if (model.secure) {
    model.text_facts.reset();
    return std::nullopt;
  }
  std::optional<EditTextFacts>& kept = model.text_facts;
  // The data pointer and size also catch a text that was replaced or copied without a recorded
  // change; such a text fails the revision test in carried_facts and is read in full. The cache is
  // written through a const model, so calls on one model must not run at the same time.
  if (kept && kept->revision == model.revision && kept->change == model.last_change &&
      kept->data == model.text.data() && kept->size == model.text.size())
    return kept;
  std::optional<EditTextFacts> facts = kept ? carried_facts(model, *kept) : std::nullopt;
  if (!facts) {
    facts.emplace();
    facts->key = bytes_key(model.text);
    facts->line_feeds = count_line_feeds(model.text);
  }
  facts->revision = model.revision;
  facts->change = model.last_change;
  facts->data = model.text.data();
  facts->size = model.text.size();
  kept = facts;
  return facts;
}

EditStateSnapshot::~EditStateSnapshot() {
  if (!secure) return;
  kiv::wipe_string(text);
  if (composition) kiv::wipe_string(composition->text);
}

// Wipes without asking whether the field is secure, as the record does not know.
EditChange::~EditChange() {
  if (removed_text) kiv::wipe_string(*removed_text);
}

// Call this before altering model.text: the offsets and the removed bytes refer to the old text.
// `inserted` is a length, not an offset.
void edit_record_change(EditModel& model, uint64_t start, uint64_t end, uint64_t inserted) {
  // Enough for what typing and most deletions remove.
  constexpr uint64_t kKeptRemovedBytes = 4096;
  auto change = std::make_shared<EditChange>();
  // Offsets past the end are pulled in: 20..30 on a text of 10 bytes becomes an empty removal at
  // 10.
  start = std::min<uint64_t>(start, model.text.size());
  end = std::clamp<uint64_t>(end, start, model.text.size());
  change->start = start;
  change->removed = end - start;
  change->inserted = inserted;
  if (!model.secure && end - start <= kKeptRemovedBytes)
    change->removed_text = model.text.substr(start, end - start);
  // The link back is weak, so old records do not pile up in a chain; cached facts hold their own
  // record alive for the comparison in carried_facts.
  change->previous = model.last_change;
  model.last_change = std::move(change);
  ++model.revision;
}

EditModel edit_model_from_str(std::string_view text) {
  EditModel model;
  // Recorded while the text is still empty, as an insertion of the whole string at 0.
  edit_record_change(model, 0, 0, text.size());
  model.text = std::string(text);
  model.anchor = model.caret = model.text.size();
  model.line_kinds.assign(count_lines(text), line_entry(LineKind::paragraph));
  return model;
}

EditStateSnapshot edit_state_snapshot(const EditModel& model) {
  EditStateSnapshot s;
  // Copies just the EditContent part. A field added to the model outside it reaches the snapshot
  // only if it is copied below.
  static_cast<EditContent&>(s) = model;
  s.secure = model.secure;
  s.revealed = model.revealed;
  s.rich = model.rich;
  s.single_line = model.line_mode_kind() == EditLineMode::single_line;
  s.multi_line = model.line_mode_kind() == EditLineMode::multi_line;
  s.focused = model.focused;
  s.text_facts = edit_text_facts(model);
  return s;
}

uint64_t char_boundary_at_or_before(std::string_view text, uint64_t offset) {
  return kiv::utf8_boundary_at_or_before(text, offset);
}

// Offsets inside a character move back to its first byte, then the two are put in order, whichever
// way the selection was made.
std::pair<uint64_t, uint64_t> selection_byte_range(const EditStateSnapshot& s) {
  uint64_t a = char_boundary_at_or_before(s.text, s.anchor);
  uint64_t c = char_boundary_at_or_before(s.text, s.caret);
  return {std::min(a, c), std::max(a, c)};
}

void edit_normalize(EditStateSnapshot& s) {
  s.anchor = char_boundary_at_or_before(s.text, s.anchor);
  s.caret = char_boundary_at_or_before(s.text, s.caret);
  // A secure text ends up without line kinds, so readers must check bounds before indexing them.
  if (s.secure) {
    s.marks.clear();
    s.line_kinds.clear();
    s.continued_lines.clear();
    return;
  }
  // Facts of another text than this one's are not used.
  if (s.text_facts && s.text_facts->size != s.text.size()) s.text_facts.reset();
  const uint64_t lines = s.text_facts ? s.text_facts->line_feeds + 1 : count_lines(s.text);
  s.line_kinds.resize(lines, line_entry(LineKind::paragraph));
}

// The view points into the snapshot or into `storage`, so both must outlive it unchanged.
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
  // The composition stands in for the selected text, or is put in at the caret when nothing is
  // selected.
  auto [start, end] = selection_byte_range(s);
  std::string shown;
  shown.reserve(s.text.size() - (end - start) + s.composition->text.size());
  shown.append(s.text, 0, start);
  shown += s.composition->text;
  shown.append(s.text, end);
  return shown;
}

// Maps a range of the text to the shown text, leaving out the selection that the composition
// replaces. With 2..4 selected and a composition of 5 bytes, 0..10 becomes 0..2 and 7..13.
std::vector<ByteRange> edit_display_ranges(const EditStateSnapshot& s, uint64_t start,
                                           uint64_t end) {
  if (start >= end || is_masked(s)) return {};
  start = char_boundary_at_or_before(s.text, start);
  end = char_boundary_at_or_before(s.text, end);
  // Tested again because a range within one character becomes empty once both ends move back.
  if (start >= end) return {};
  if (!s.composition) return {{static_cast<uint32_t>(start), static_cast<uint32_t>(end)}};
  auto [sel_start, sel_end] = selection_byte_range(s);
  // Can be negative. The unsigned sums below still come out right, as `from` and `end` are not
  // less than the selection's end.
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

std::vector<EditMark> edit_composition_marks(const EditStateSnapshot&) {
  // A pre-edit text carries no marks of its own; its underline is the one
  // the paint draws under the composition, and a mark here would draw a
  // second one.
  return {};
}

}  // namespace oskel
