/*
 * Shortens a note to a few points by asking a language model. A long note is split into pieces,
 * each piece is turned into points, and the joined points become the text for the next pass, until
 * the text fits in one piece or the passes run out. One last request then makes the summary. Each
 * answer is reduced to plain lines before it is used, and the requests run one after another, so
 * the first error ends the whole job.
 */
#include "kiv-speech/dictation/note_summary.h"

#include "base/utf8.h"
#include "kiv-speech/dictation/ask_model.h"
#include "kiv-speech/dictation/prompts.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

// Trimming here uses Unicode White_Space.
std::string_view trim(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

std::string_view trim_start(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space, unicode::Ends::start);
}

// Just after the last sentence end in the window, or npos.
std::size_t after_last_sentence_end(std::string_view window) {
  static constexpr std::string_view kEnds[] = {"\n",     ".",      "!",      "?",
                                               "\u0964", "\u3002", "\uFF01", "\uFF1F"};
  std::size_t best = std::string_view::npos;
  for (std::string_view end : kEnds) {
    std::size_t at = window.rfind(end);
    if (at == std::string_view::npos) continue;
    std::size_t after = at + end.size();
    if (best == std::string_view::npos || after > best) best = after;
  }
  return best;
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// One list marker removed from the start, or the line unchanged.
bool strip_marker(std::string_view& line) {
  static constexpr std::string_view kBullets[] = {"*", "-", "\u00B7", "\u2013", "\u2022"};
  for (std::string_view bullet : kBullets) {
    if (line.starts_with(bullet)) {
      line = trim_start(line.substr(bullet.size()));
      return true;
    }
  }
  std::size_t digits = 0;
  while (digits < line.size() && is_ascii_digit(line[digits])) ++digits;
  // The bound on digits + 1 keeps both index reads inside the line. A number needs a mark and a
  // space after it, so "2. milk" becomes "milk" while "2.5 litres" is left alone.
  if (digits > 0 && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') &&
      line[digits + 1] == ' ') {
    line = trim_start(line.substr(digits + 2));
    return true;
  }
  return false;
}

}  // namespace

std::string summary_user_message(std::string_view text) {
  return "<note>\n" + std::string(trim(text)) + "\n</note>";
}

// Cuts the text into trimmed pieces of at most limit bytes, preferring a paragraph break, then a
// sentence end, then a space, then a plain character boundary. The limit must have room for a
// whole UTF-8 character, up to four bytes, or a step could be empty and the loop would not
// advance.
std::vector<std::string> split_for_summary(std::string_view text, std::size_t limit) {
  std::vector<std::string> pieces;
  std::string_view rest = trim(text);
  while (rest.size() > limit) {
    const std::size_t e = utf8_boundary_at_or_before(rest, limit);
    const std::size_t s = utf8_boundary_at_or_before(rest, e / 2);
    // Only the second half of the allowed span is searched, which keeps pieces from becoming tiny.
    // With plain ASCII and a limit of 100, the window is bytes 50 to 99, and a paragraph break at
    // window offset 20 cuts at 70.
    std::string_view window = rest.substr(s, e - s);
    std::size_t cut = e;
    if (std::size_t paragraph = window.rfind("\n\n"); paragraph != std::string_view::npos) {
      cut = paragraph == 0 ? e : s + paragraph;
    } else if (std::size_t sentence = after_last_sentence_end(window);
               sentence != std::string_view::npos) {
      // This offset lies after the mark, so the mark stays with the piece it ends.
      cut = s + sentence;
    } else if (std::size_t space = window.rfind(' '); space != std::string_view::npos) {
      cut = space == 0 ? e : s + space;
    }
    if (cut == 0) cut = e;  // never an empty step
    pieces.emplace_back(trim(rest.substr(0, cut)));
    rest = trim_start(rest.substr(cut));
  }
  if (!rest.empty()) pieces.emplace_back(rest);
  return pieces;
}

// Keeps at most the given number of lines from a model answer, joined by line feeds with none at
// the end. From "## Plan", "- 1. Buy milk" and "___" only "Buy milk" is left.
std::string summary_points(std::string_view answer, std::size_t most) {
  std::string out;
  std::size_t kept = 0;
  std::size_t start = 0;
  while (start <= answer.size() && kept < most) {
    std::size_t end = answer.find('\n', start);
    std::string_view line =
        answer.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim(line);
    // Repeats because markers can be stacked, as in "- 1. ". It also eats a rule such as "---"
    // down to nothing, which the empty test then drops.
    while (strip_marker(line)) {
    }
    bool dropped = line.empty() || line.starts_with('#') ||
                   line.find_first_not_of("_=") == std::string_view::npos;
    if (!dropped) {
      if (!out.empty()) out += '\n';
      out += line;
      ++kept;
    }
    if (end == std::string_view::npos) break;
    // When the answer ends in a line feed, start equals its size. The substr call is still valid
    // there and gives an empty last line, which is dropped.
    start = end + 1;
  }
  return out;
}

std::expected<std::string, SpeechError> summarize_note(const SpeechBackends& backends,
                                                       const DictationPrefs& prefs,
                                                       std::string_view note_text,
                                                       const CancelToken& cancel) {
  std::string working(trim(note_text));
  bool condensed = false;
  for (int pass = 0; pass < kSummaryPasses; ++pass) {
    std::vector<std::string> pieces = split_for_summary(working, kSummaryPieceBytes);
    // The text already fits in one piece or is empty, so no condensing pass is needed.
    if (pieces.size() < 2) break;
    std::string points;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      auto answer =
          ask_model(backends, prefs, kSummaryPartPrompt, summary_user_message(pieces[i]), cancel);
      if (!answer) return answer;
      if (i > 0) points += '\n';
      points += summary_points(*answer, kPointsPerPiece);
    }
    working = std::string(trim(points));
    condensed = true;
  }
  // Reached with a blank note, for which no request has been sent, or when no piece gave a usable
  // point.
  if (working.empty()) return std::unexpected(SpeechError::message("The summary came back empty"));
  // The prompt depends on whether the model now sees the note itself or points drawn from it.
  // After the last pass the points are sent whatever their length.
  auto answer = ask_model(backends, prefs, condensed ? kSummaryPointsPrompt : kSummaryNotePrompt,
                          summary_user_message(working), cancel);
  if (!answer) return answer;
  std::string points = summary_points(*answer, kSummaryPoints);
  if (points.empty()) return std::unexpected(SpeechError::message("The summary came back empty"));
  return points;
}

}  // namespace kiv::speech
