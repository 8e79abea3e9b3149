/*
 * Maps a click count to a selection unit, and a byte offset in UTF-8 text to the range of that
 * unit around it. Offsets are first moved back to the start of a character; words are then found
 * with ICU, lines by searching for newlines.
 */
#include "oskel/text_units.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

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
UBreakIterator* word_iterator() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
    // A failed open is kept as null for the life of the thread, and word_segment then falls back
    // to single characters.
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(U_FAILURE(status) ? nullptr : it);
  }();
  return iterator.get();
}

bool is_continuation(char c) {
  // UTF-8 continuation bytes have the form 10xxxxxx.
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

uint64_t char_boundary_before(std::string_view text, uint64_t p) {
  if (p >= text.size()) return text.size();
  while (p > 0 && is_continuation(text[p])) --p;
  return p;
}

uint64_t prev_char(std::string_view text, uint64_t p) {
  if (p == 0) return 0;
  --p;
  while (p > 0 && is_continuation(text[p])) --p;
  return p;
}

uint64_t next_char(std::string_view text, uint64_t p) {
  if (p >= text.size()) return text.size();
  ++p;
  while (p < text.size() && is_continuation(text[p])) ++p;
  return p;
}

// The word segment holding p; the single character at p without ICU.
std::pair<uint64_t, uint64_t> word_segment(std::string_view text, uint64_t p) {
  UBreakIterator* it = word_iterator();
  if (!it) return {p, next_char(text, p)};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextCloser> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  // ICU calls do nothing once status holds a failure, so the one check below covers both calls.
  ubrk_setUText(it, utext.get(), &status);
  if (U_FAILURE(status)) return {p, next_char(text, p)};
  // The boundary after p comes first, then the one before that: in "ab cd" with p = 1 these are 2
  // and 0.
  int32_t end = ubrk_following(it, static_cast<int32_t>(p));
  if (end == UBRK_DONE) end = static_cast<int32_t>(text.size());
  int32_t start = ubrk_preceding(it, end);
  if (start == UBRK_DONE) start = 0;
  return {static_cast<uint64_t>(start), static_cast<uint64_t>(end)};
}

}  // namespace

SelectionUnit selection_unit_for_clicks(uint32_t clicks) {
  if (clicks >= 3) return SelectionUnit::line;
  return clicks == 2 ? SelectionUnit::word : SelectionUnit::character;
}

std::pair<uint64_t, uint64_t> text_unit_bounds(std::string_view text, uint64_t offset,
                                               SelectionUnit unit) {
  uint64_t p = char_boundary_before(text, offset);
  if (unit == SelectionUnit::character) return {p, p};
  // At the end of the text there is no character to hit, so the last one is used.
  if (!text.empty() && p == text.size()) p = prev_char(text, p);
  if (unit == SelectionUnit::line) {
    // With p at 0, p - 1 would wrap round and search the whole text.
    const size_t before = p == 0 ? std::string_view::npos : text.rfind('\n', p - 1);
    const uint64_t start = before == std::string_view::npos ? 0 : before + 1;
    const size_t after = text.find('\n', p);
    return {start, after == std::string_view::npos ? text.size() : after};
  }
  if (text.empty()) return {0, 0};
  // A hit on a line break takes the word before it, with "\r\n" counted as one break: in "ab\r\n",
  // p = 3 moves to 1. On an empty line p stays on the break.
  if (text[p] == '\n' || text[p] == '\r') {
    uint64_t brk = p;
    if (text[p] == '\n' && p > 0 && text[p - 1] == '\r') brk = p - 1;
    if (brk > 0 && text[brk - 1] != '\n') p = prev_char(text, brk);
  }
  return word_segment(text, p);
}

}  // namespace oskel
