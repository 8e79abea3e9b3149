/*
 * Keeps a log of key captions in which input close in time extends the newest caption instead of
 * adding another.
 */
#include "oskel-text/key_caption_log.h"

namespace oskel {

namespace {

constexpr double kMergeWindow = 1.0;

}  // namespace

std::string secure_caption_text(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) out += "\u2022";  // one per code point
  return out;
}

void push_key_caption(KeyCaptionLog& log, std::string text, bool is_text, double time) {
  if (!log.captions.empty()) {
    KeyCaption& last = log.captions.back();
    // The window slides because a merge renews last.time, so text pushed at 0, 0.9 and 1.8 ends up
    // in one caption.
    if (time - last.time <= kMergeWindow && last.is_text == is_text) {
      if (is_text) {
        last.text += text;
        last.time = time;
        return;
      }
      if (text == last.text) {
        ++last.repeat;
        last.time = time;
        return;
      }
    }
  }
  log.captions.push_back({std::move(text), log.next_sequence, time, 1, is_text});
  ++log.next_sequence;
}

}  // namespace oskel
