/*
 * Lists the boundaries of user-perceived characters in UTF-8 text as byte offsets, using ICU.
 */
#include "oskel-text/graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace oskel {

namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

}  // namespace

std::vector<uint32_t> grapheme_boundaries(std::string_view text) {
  // One iterator per thread: opening one costs far more than using it.
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode st = U_ZERO_ERROR;
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &st));
  }();
  std::vector<uint32_t> out{0};
  if (text.empty() || !iterator) return out;
  UErrorCode st = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &st);
  // The iterator outlives this call but the text may not, so each call must set the text before
  // stepping.
  ubrk_setUText(iterator.get(), ut, &st);
  if (U_SUCCESS(st))
    for (int32_t b = ubrk_next(iterator.get()); b != UBRK_DONE; b = ubrk_next(iterator.get()))
      out.push_back(uint32_t(b));
  utext_close(ut);
  // The list always ends at the text's length; if ICU fails, the whole text becomes one piece.
  if (out.back() != text.size()) out.push_back(uint32_t(text.size()));
  return out;
}

}  // namespace oskel
