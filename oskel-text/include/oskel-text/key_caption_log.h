#pragma once
// Captions of the keys and text a scripted tooling run replays: typing shows
// as one growing caption, a repeated key as one caption with a count.

#include <cstdint>
#include <string>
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

// What a caption stands for. Text typed into a secure field is recorded as
// one "•" per character, never as the text.
enum class CaptionKind : uint8_t { key, text, secure_text };

// Appends a caption, or merges it into the last one when it comes within a
// second and is of the same kind (text appends, an equal key counts).
void push_key_caption(KeyCaptionLog& log, std::string text, CaptionKind kind, double time);

}  // namespace oskel
