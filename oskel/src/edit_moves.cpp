/*
 * Finds where the caret lands when it moves by visible character, word or logical line, as byte
 * offsets into UTF-8 text. Character steps go through one ICU break iterator per thread, and the
 * word moves are built on those steps. Word moves treat a pill as one unit, and word and line
 * moves treat a masked text as one stretch without inner stops.
 */
#include "oskel/edit_moves.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace oskel {

namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};
struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};

// Opening an iterator costs far more than using it: one per thread.
UBreakIterator* grapheme_iterator() {
  // The iterator holds a current text and position, so threads cannot share it. If opening fails,
  // the null stays for the life of the thread and grapheme_step uses its fallback.
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
  }();
  return iterator.get();
}

// The boundary after (or before) `position`, by ICU over the UTF-8 bytes, so
// the answer is a byte offset; falls back to the text's edge.
uint64_t grapheme_step(std::string_view text, uint64_t position, bool forward) {
  UBreakIterator* iterator = grapheme_iterator();
  if (!iterator) return forward ? text.size() : 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextCloser> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  // ICU calls do nothing when status already holds an error, so the one check below also covers
  // utext_openUTF8. The iterator goes on referring to this text after the call, which is why each
  // step sets it anew.
  ubrk_setUText(iterator, utext.get(), &status);
  if (U_FAILURE(status)) return forward ? text.size() : 0;
  int32_t at = static_cast<int32_t>(position);
  // Both calls are strict: the result lies after or before `at`, not on it, so loops that step
  // this way make progress.
  int32_t next = forward ? ubrk_following(iterator, at) : ubrk_preceding(iterator, at);
  if (next == UBRK_DONE) return forward ? text.size() : 0;
  return static_cast<uint64_t>(next);
}

// These ASCII characters alone part words; punctuation and a no-break space belong to the word.
bool is_word_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

uint64_t next_grapheme_boundary(std::string_view text, uint64_t position) {
  if (position >= text.size()) return position;
  return grapheme_step(text, position, true);
}

uint64_t prev_grapheme_boundary(std::string_view text, uint64_t position) {
  if (position == 0) return 0;
  return grapheme_step(text, std::min<uint64_t>(position, text.size()), false);
}

bool text_has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

uint64_t edit_next_word_end(const EditModel& model, uint64_t position) {
  std::string_view text = model.text;
  // Stopping at spaces would show where they are in a masked text.
  if (model.masked()) return text.size();
  auto pill_from = [&](uint64_t p) -> const EditMark* {
    for (const EditMark& m : model.marks)
      if (m.kind == MarkKind::pill && m.start <= p && p < m.end) return &m;
    return nullptr;
  };
  uint64_t p = std::min<uint64_t>(position, text.size());
  while (true) {
    // Asked before the test for spaces, as a pill's own text may contain them. The whole pill is
    // passed in one move.
    if (const EditMark* pill = pill_from(p)) return pill->end;
    if (p >= text.size()) return text.size();
    if (!is_word_space(text[p])) break;
    ++p;
  }
  // From 2 in "ab  cd ef" the spaces lead to 4 and the word ends at 6. A pill that starts right
  // after the word stops the move.
  while (p < text.size() && !is_word_space(text[p])) {
    p = next_grapheme_boundary(text, p);
    bool pill_starts = std::any_of(model.marks.begin(), model.marks.end(), [&](const EditMark& m) {
      return m.kind == MarkKind::pill && m.start == p;
    });
    if (pill_starts) break;
  }
  return p;
}

uint64_t edit_prev_word_start(const EditModel& model, uint64_t position) {
  std::string_view text = model.text;
  if (model.masked()) return 0;
  // Mirrors pill_from: a caret at the pill's end counts as touching it, one at its start does not.
  auto pill_before = [&](uint64_t p) -> const EditMark* {
    for (const EditMark& m : model.marks)
      if (m.kind == MarkKind::pill && m.start < p && p <= m.end) return &m;
    return nullptr;
  };
  uint64_t p = std::min<uint64_t>(position, text.size());
  while (true) {
    if (const EditMark* pill = pill_before(p)) return pill->start;
    if (p == 0) return 0;
    if (!is_word_space(text[p - 1])) break;
    --p;
  }
  // From 4 in "ab  cd ef" the spaces lead back to 2 and the word to 0.
  while (p > 0 && !is_word_space(text[p - 1])) {
    p = prev_grapheme_boundary(text, p);
    bool pill_ends = std::any_of(model.marks.begin(), model.marks.end(), [&](const EditMark& m) {
      return m.kind == MarkKind::pill && m.end == p;
    });
    if (pill_ends) break;
  }
  return p;
}

uint64_t edit_logical_line_boundary(const EditModel& model, bool to_end) {
  std::string_view text = model.text;
  if (model.masked()) return to_end ? text.size() : 0;
  uint64_t caret = std::min<uint64_t>(model.caret, text.size());
  if (to_end) {
    std::size_t feed = text.find('\n', caret);
    return feed == std::string_view::npos ? text.size() : feed;
  }
  // At 0, caret - 1 would wrap and make rfind search the whole text. A feed just before the caret
  // gives the caret itself: 3 in "ab\ncd" stays 3.
  std::size_t feed = caret == 0 ? std::string_view::npos : text.rfind('\n', caret - 1);
  return feed == std::string_view::npos ? 0 : feed + 1;
}

}  // namespace oskel
