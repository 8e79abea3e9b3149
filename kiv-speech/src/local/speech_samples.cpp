/*
 * Prepares audio for a local model and tidies the text that comes back. pad_local_samples
 * lengthens the sample buffer with silence, while join_segment_texts merges the recognised
 * segments into one line, choosing at each seam whether a space belongs there.
 */
#include "kiv-speech/local/speech_samples.h"

#include <unicode/uscript.h>

#include <algorithm>

#include "unicode_text.h"

namespace kiv::speech {
namespace {

constexpr std::size_t kShortestSamples = 24000;  // 1.5 s at 16 kHz
constexpr std::size_t kParakeetTail = 6400;      // 0.4 s
constexpr std::string_view kParakeetPrefix = "didoz-computer/parakeet-";

// Every run of white space becomes one space; both ends are trimmed.
std::string collapse_whitespace(std::string_view text) {
  std::string out;
  // A space is written only once another character follows, which trims the end; it is never
  // pending while the output is empty, which trims the start.
  bool pending_space = false;
  for (const unicode::Char& c : unicode::decode(text)) {
    if (unicode::is_js_space(c.code)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out.append(text.substr(c.offset, c.length));
  }
  return out;
}

bool is_closing_punctuation(char32_t c) {
  static constexpr std::u32string_view kClosing = U"!%),.:;?]}»’”…、。，！？：；）";
  return kClosing.find(c) != std::u32string_view::npos;
}

// Hangul is not among the scripts, so Korean segments are still joined with a space.
bool is_cjk_character(char32_t c) {
  static constexpr std::u32string_view kMarks = U"、。，！？";
  if (kMarks.find(c) != std::u32string_view::npos) return true;
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status)) return false;
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA;
}

// The text must not be empty here and in last_char; join_segment_texts checks both strings first.
char32_t first_char(std::string_view text) {
  return unicode::decode(text).front().code;
}
char32_t last_char(std::string_view text) {
  return unicode::decode(text).back().code;
}

}  // namespace

// The minimum is applied before the tail: 16000 samples become 24000, and 30400 for a model with
// the Parakeet prefix.
std::vector<float> pad_local_samples(const LocalModel& model, std::vector<float> samples) {
  if (samples.size() < kShortestSamples) samples.resize(kShortestSamples, 0.0f);
  if (model.id.size() >= 24 && model.id.starts_with(kParakeetPrefix))
    samples.resize(samples.size() + kParakeetTail, 0.0f);
  return samples;
}

std::string join_segment_texts(const std::vector<std::string>& segments) {
  std::string result;
  for (const std::string& segment : segments) {
    std::string text = collapse_whitespace(segment);
    if (text.empty()) continue;
    if (!result.empty()) {
      char32_t first = first_char(text);
      // "Hello" and ", world" give "Hello, world"; "你好" and "世界" join directly, but "你好" and "ok"
      // get a space because both sides must be CJK.
      bool no_space = is_closing_punctuation(first) ||
                      (is_cjk_character(last_char(result)) && is_cjk_character(first));
      if (!no_space) result += ' ';
    }
    result += text;
  }
  return result;
}

// Works on bytes: UTF-8 bytes outside ASCII never fall between '0' and '9', so "a1-é2" gives "12".
std::string digits_only(std::string_view text) {
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out),
               [](char c) { return c >= '0' && c <= '9'; });
  return out;
}

}  // namespace kiv::speech
