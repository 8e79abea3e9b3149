/*
 * Rewrites dictated phrases such as "new line" or "comma" into the characters they name.
 * apply_spoken_commands decodes the text to code points, runs one Pass over it and encodes the
 * result. The pass walks the input from left to right and builds the output beside it: phrases are
 * matched in the input, while spacing and the word before a mark are judged on the output written
 * so far. apply makes the edits and returns the input position to go on from.
 */
#include "kiv-speech/spoken_commands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "unicode_text.h"

namespace kiv::speech {

namespace {

enum class Kind { insert_text, open_quote, close_quote, mark };

struct Command {
  std::array<std::u32string_view, 2> words;  // the second may be empty
  Kind kind;
  std::u32string_view output;
};

// The words must be lower-case here, since match_word lowers only the input.
constexpr std::array<Command, 8> kSpokenCommands = {{
    {{U"new", U"paragraph"}, Kind::insert_text, U"\n\n"},
    {{U"new", U"line"}, Kind::insert_text, U"\n"},
    {{U"line", U"break"}, Kind::insert_text, U"\n"},
    {{U"open", U"quote"}, Kind::open_quote, U"\""},
    {{U"close", U"quote"}, Kind::close_quote, U"\""},
    {{U"comma", U""}, Kind::mark, U","},
    {{U"semicolon", U""}, Kind::mark, U";"},
    {{U"colon", U""}, Kind::mark, U":"},
}};

// Words before which "comma" and friends are nouns, not commands.
constexpr std::array<std::string_view, 14> kDeterminers = {
    "a",   "an",  "no",   "my",   "the",  "one",   "his",
    "her", "our", "this", "that", "your", "their", "another"};

// A line feed is left out, so trimming around a command keeps the line breaks already there.
bool is_horizontal_space(char32_t c) {
  return c != U'\n' && unicode::is_white_space(c);
}

// Good for one run: run moves the output out of the object.
class Pass {
 public:
  explicit Pass(std::u32string input) : m_in(std::move(input)) { m_out.reserve(m_in.size()); }

  std::u32string run() {
    std::size_t p = 0;
    bool in_quote = false;
    std::size_t unquote_at = 0;
    while (p < m_in.size()) {
      // find_quotation has already matched this "unquote", so its 7 letters are skipped unchecked.
      // p lands on it exactly, because commands skip just their own words, spaces and punctuation.
      if (in_quote && p == unquote_at) {
        p = apply(Kind::close_quote, U"\"", p + 7);
        in_quote = false;
        continue;
      }
      // Commands start only at a word boundary. Without this, the refused "semicolon" of "the
      // semicolon" would match again at its "colon".
      if (p > 0 && unicode::is_alphanumeric(m_in[p - 1])) {
        m_out += m_in[p++];
        continue;
      }
      if (auto next = try_rows(p)) {
        p = *next;
        continue;
      }
      if (!in_quote) {
        if (auto quoted = find_quotation(p)) {
          in_quote = true;
          unquote_at = quoted->second;
          p = apply(Kind::open_quote, U"\"", quoted->first);
          continue;
        }
      }
      m_out += m_in[p++];
    }
    return std::move(m_out);
  }

 private:
  // The end of `word` at p: letters compared with ASCII lower-casing only, and
  // the word must not run on into more letters or digits.
  std::optional<std::size_t> match_word(std::size_t p, std::u32string_view word) const {
    if (p + word.size() > m_in.size()) return std::nullopt;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char32_t c = m_in[p + i];
      if (c >= U'A' && c <= U'Z') c += 32;
      if (c != word[i]) return std::nullopt;
    }
    std::size_t end = p + word.size();
    if (end < m_in.size() && unicode::is_alphanumeric(m_in[end])) return std::nullopt;
    return end;
  }

  std::optional<std::size_t> match_row(std::size_t p, const Command& row) const {
    auto end = match_word(p, row.words[0]);
    if (!end || row.words[1].empty()) return end;
    // The gap may be any white space, a line break included, but "new-line" is no command.
    std::size_t q = *end;
    while (q < m_in.size() && unicode::is_white_space(m_in[q])) ++q;
    if (q == *end) return std::nullopt;
    return match_word(q, row.words[1]);
  }

  std::optional<std::size_t> try_rows(std::size_t p) {
    for (const Command& row : kSpokenCommands) {
      auto end = match_row(p, row);
      if (!end) continue;
      if (row.kind == Kind::mark && !mark_follows_a_word()) return std::nullopt;
      return apply(row.kind, row.output, *end);
    }
    return std::nullopt;
  }

  // A mark needs a word before it, and one that is not a determiner ("the
  // comma is missing" stays as said).
  bool mark_follows_a_word() const {
    // Stepping back over commas lets a repeated mark replace the one before it: "hello comma
    // comma" first gives "hello, ", then the second "comma" still finds "hello", and apply trims
    // the old comma before adding the new one.
    std::size_t end = m_out.size();
    while (end > 0 && (is_horizontal_space(m_out[end - 1]) || m_out[end - 1] == U',')) --end;
    std::size_t start = end;
    while (start > 0 && (unicode::is_alphanumeric(m_out[start - 1]) || m_out[start - 1] == U'\'')) {
      --start;
    }
    if (start == end) return false;
    std::string word = unicode::to_lower(unicode::encode(m_out.substr(start, end - start)));
    return std::find(kDeterminers.begin(), kDeterminers.end(), word) == kDeterminers.end();
  }

  // ("quote" … "unquote") with something alphanumeric between: where the
  // quoted words start and where "unquote" stands.
  std::optional<std::pair<std::size_t, std::size_t>> find_quotation(std::size_t p) const {
    auto after = match_word(p, U"quote");
    if (!after || *after >= m_in.size()) return std::nullopt;
    bool alphanumeric_between = false;
    for (std::size_t j = *after; j < m_in.size(); ++j) {
      bool word_start = j == 0 || !unicode::is_alphanumeric(m_in[j - 1]);
      if (word_start && match_word(j, U"unquote")) {
        // The first "unquote" settles the search: with nothing alphanumeric before it there is no
        // quotation, and a later "unquote" is not tried.
        if (!alphanumeric_between) return std::nullopt;
        return std::pair{*after, j};
      }
      if (unicode::is_alphanumeric(m_in[j])) alphanumeric_between = true;
    }
    return std::nullopt;
  }

  void trim_output(std::u32string_view extra) {
    while (!m_out.empty() && (is_horizontal_space(m_out.back()) ||
                              extra.find(m_out.back()) != std::u32string_view::npos)) {
      m_out.pop_back();
    }
  }

  std::size_t skip_input(std::size_t s, std::u32string_view extra, bool spaces = true) const {
    while (s < m_in.size() && ((spaces && is_horizontal_space(m_in[s])) ||
                               extra.find(m_in[s]) != std::u32string_view::npos)) {
      ++s;
    }
    return s;
  }

  // `s` is the input position just after the matched words. For "hello, new line. world" the
  // output is trimmed to "hello", the break is added, and ". " is skipped, which gives "hello", a
  // line break and "world".
  std::size_t apply(Kind kind, std::u32string_view output, std::size_t s) {
    switch (kind) {
      case Kind::insert_text:
        trim_output(U",;");
        m_out += output;
        return skip_input(s, U",.:;");
      case Kind::open_quote: {
        trim_output(U"");
        // After these characters, or at the start, the quote needs no space before it; elsewhere
        // "say open quote hi" becomes `say "hi`.
        bool glued = m_out.empty() ||
                     std::u32string_view(U"\"([\n").find(m_out.back()) != std::u32string_view::npos;
        if (!glued) m_out += U' ';
        m_out += U'"';
        return skip_input(s, U",.");
      }
      case Kind::close_quote: {
        trim_output(U",");
        m_out += U'"';
        std::size_t next = skip_input(s, U"");
        // A space returns only before a word, so "hi unquote." ends in `hi".` with nothing between
        // the quote and the full stop.
        if (next < m_in.size() && unicode::is_alphanumeric(m_in[next])) m_out += U' ';
        return next;
      }
      case Kind::mark: {
        trim_output(U",");
        m_out += output;
        // Punctuation typed after the spoken mark is swallowed: "note colon, two" becomes "note:
        // two".
        std::size_t next = skip_input(s, U",.");
        if (next < m_in.size() &&
            std::u32string_view(U"\n!\"),.:;?]").find(m_in[next]) == std::u32string_view::npos) {
          m_out += U' ';
        }
        return next;
      }
    }
    return s;
  }

  std::u32string m_in;
  std::u32string m_out;
};

}  // namespace

std::string apply_spoken_commands(std::string_view text) {
  std::u32string input;
  // Just the code points are kept, so ill-formed bytes come out as U+FFFD.
  for (const unicode::Char& c : unicode::decode(text)) input += c.code;
  return unicode::encode(Pass(std::move(input)).run());
}

}  // namespace kiv::speech
