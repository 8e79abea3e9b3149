#include "oskel-text/key_caption_log.h"

namespace oskel {

namespace {

constexpr double kMergeWindow = 1.0;

std::string bullets_for(const std::string& text) {
  std::string out;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) out += "\u2022";  // one per code point
  return out;
}

}  // namespace

void push_key_caption(KeyCaptionLog& log, std::string text, CaptionKind kind, double time) {
  const bool is_text = kind != CaptionKind::key;
  if (kind == CaptionKind::secure_text) text = bullets_for(text);
  if (!log.captions.empty()) {
    KeyCaption& last = log.captions.back();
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
