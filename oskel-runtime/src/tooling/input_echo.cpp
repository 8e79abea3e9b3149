/*
 * Turns logged key captions and press marks into what is on show at the time the caller passes in.
 * Reading also prunes: expired entries are erased from the caller's own containers.
 */
#include "oskel-runtime/input_echo.h"

#include <algorithm>

#include "base/utf8.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace oskel {

namespace {

constexpr size_t kLabelCharacters = 24;

// Only white space, in any script: a no-break or an ideographic space is
// as invisible as a plain one.
bool is_blank(std::string_view text) {
  return kiv::unicode::trim(text, kiv::unicode::is_white_space).empty();
}

// The byte offset where the last `count` code points of `text` start.
size_t start_of_last(std::string_view text, size_t count) {
  size_t at = text.size();
  while (count > 0 && at > 0) {
    // Steps back over UTF-8 continuation bytes to the lead byte. For "aé" and a count of 1 the
    // offset goes from 3 to 2, then to 1, where é begins.
    --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    --count;
  }
  return at;
}

}  // namespace

std::string echo_label(const KeyCaption& caption) {
  if (!caption.is_text)
    return caption.repeat < 2 ? caption.text
                              : caption.text + " \u00d7" + std::to_string(caption.repeat);
  const size_t characters = kiv::code_point_count(caption.text);
  // Blank text would show as nothing, so each space gets a visible sign: three spaces give three
  // signs, and 24 is the most.
  if (is_blank(caption.text)) {
    std::string out;
    for (size_t i = 0; i < std::min(characters, kLabelCharacters); ++i) out += "\u2423";
    return out;
  }
  // The end is kept, being what was typed last: 30 characters become an ellipsis and the last 23,
  // again 24 in all.
  if (characters > kLabelCharacters)
    return "\u2026" + caption.text.substr(start_of_last(caption.text, kLabelCharacters - 1));
  return caption.text;
}

std::vector<EchoItem> echo_items_at(KeyCaptionLog& log, double now) {
  // The negated comparison also drops a caption whose age is NaN, which a plain >= would keep for
  // good.
  std::erase_if(log.captions,
                [now](const KeyCaption& caption) { return !(now - caption.time < kEchoSeconds); });
  // Erasing from the front keeps the newest captions, provided the log is in the order of typing.
  if (log.captions.size() > kEchoShown)
    log.captions.erase(log.captions.begin(), log.captions.end() - kEchoShown);
  std::vector<EchoItem> items;
  items.reserve(log.captions.size());
  for (const KeyCaption& caption : log.captions)
    items.push_back({caption.sequence, echo_label(caption)});
  return items;
}

std::vector<PressMark> press_marks_at(std::vector<PressMark>& marks, double now) {
  std::erase_if(marks,
                [now](const PressMark& mark) { return !(now - mark.time < kPressMarkSeconds); });
  return marks;
}

}  // namespace oskel
