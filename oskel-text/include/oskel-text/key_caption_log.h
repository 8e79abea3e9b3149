#pragma once
// Captions of the keys and text a scripted tooling run replays: typing shows
// as one growing caption, a repeated key as one caption with a count.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oskel {

struct KeyCaption {
  std::string text;
  uint64_t sequence = 0;  // the log's count when it was appended
  double time = 0;        // event time of its last merge
  uint32_t repeat = 1;
  bool is_text = false;  // typed text rather than a key name
};

struct KeyCaptionLog {
  std::vector<KeyCaption> captions;
  uint64_t next_sequence = 0;
};

// Appends a caption, or merges it into the last one when it comes within a
// second and is of the same kind (text appends, an equal key counts).
void push_key_caption(KeyCaptionLog& log, std::string text, bool is_text, double time);

// How text typed into a secure field is captioned: one "•" per character,
// never the text itself.
std::string secure_caption_text(std::string_view text);

}  // namespace oskel
