/*
 * Turns a speech error into text fit for display. speech_error_message repairs the bytes of
 * display_text's result, trims it and collapses its white space, then lets looks_technical choose
 * between that one-line text and a fixed general sentence. The check gets both forms because
 * collapsing removes the line breaks that one of its tests looks for.
 */
#include "kiv-speech/speech_error.h"

#include <array>

#include "base/utf8.h"
#include "kiv-speech/js_text.h"
#include "providers/kept_regex.h"
#include "unicode_text.h"

namespace kiv::speech {

std::string display_text(const SpeechError& error) {
  return error.is_cancelled() ? std::string("Speech was cancelled") : error.text;
}

SpeechError cleanup_returned_nothing() {
  return SpeechError::message("Cleanup endpoint returned nothing");
}

namespace {

// Runs of JavaScript white space become one space; the ends are trimmed.
std::string collapse_js_whitespace(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (const unicode::Char& c : unicode::decode(trim_whitespace_bom(text))) {
    if (is_js_whitespace(c.code)) {
      pending_space = true;
      continue;
    }
    // The space is written once another character follows, so a run at the end of the text adds
    // nothing.
    if (pending_space) out += ' ';
    pending_space = false;
    append_utf8(out, c.code);
  }
  return out;
}

bool looks_technical(std::string_view t, std::string_view c) {
  if (c.empty()) return true;
  if (t.find('\n') != std::string_view::npos) return true;
  if (c.find("http://") != std::string_view::npos) return true;
  if (c.find("https://") != std::string_view::npos) return true;
  // Case is ignored in the first pattern alone: "http 503" matches, while "Returned 503" does not
  // match the second.
  const std::array<const Regex*, 4> patterns = {
      &KIV_KEPT_REGEX("(?i)\\bHTTP\\s+\\d{3}\\b"),
      &KIV_KEPT_REGEX("\\breturned\\s+\\d{3}\\b"),
      &KIV_KEPT_REGEX("\\bstatus\\s+\\d{3}\\b"),
      &KIV_KEPT_REGEX("\\bE(?:AI_AGAIN|CONNABORTED|CONNREFUSED|CONNRESET|HOSTUNREACH|"
                      "NETUNREACH|NOTFOUND|PIPE|TIMEDOUT)\\b"),
  };
  for (const Regex* pattern : patterns) {
    auto found = pattern->is_match(c);
    // A pattern that fails to run counts as no match, and the remaining tests still decide.
    if (found && *found) return true;
  }
  if (c.starts_with("Command failed") || c.starts_with("spawn ")) return true;
  for (std::string_view exact : {"zip", "body", "aborted", "timeout", "redirect", "too large",
                                 "manifest url", "socket hang up"}) {
    if (c == exact) return true;
  }
  if (unicode::to_lower(c).find("abort") != std::string::npos) return true;
  // One slash anywhere hides the text, so "and/or" is enough; it need not be a path.
  return c.find('/') != std::string_view::npos;
}

}  // namespace

std::string speech_error_message(const SpeechError& error) {
  // Malformed bytes would make every pattern fail; they read as U+FFFD.
  std::string source = decode_utf8_lossy(display_text(error));
  std::string_view t = trim_whitespace_bom(source);
  std::string c = collapse_js_whitespace(t);
  if (looks_technical(t, c)) return "Could not transcribe";
  return c;
}

}  // namespace kiv::speech
