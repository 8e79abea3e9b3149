#pragma once
// A compiled regular expression over UTF-8 text.
//
// Patterns use Unicode semantics: `\d`, `\s`, `\w`, `\b` and the POSIX classes
// follow Unicode properties, and `$` matches only at the very end of the
// subject (never before a final line feed), so anchored validators cannot be
// slipped a trailing newline. Compile a pattern once and keep it: use
// `KIV_STATIC_REGEX` for patterns that are fixed in the program.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv {

// One match: byte offsets into the subject; groups that did not take part
// are std::nullopt. groups[0] is the whole match.
struct RegexMatch {
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  std::vector<std::optional<Span>> groups;

  std::size_t begin() const { return groups[0]->begin; }
  std::size_t end() const { return groups[0]->end; }
  std::string_view text(std::string_view subject, std::size_t group = 0) const;
};

class Regex {
 public:
  // Compiles the pattern; a syntax error comes back with PCRE2's message and
  // the byte offset where it was found.
  static Result<Regex> compile(std::string_view pattern);

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  const std::string& pattern() const { return m_pattern; }

  // The first match at or after byte offset `start`. The text before `start`
  // still counts for look-behind and `\b`; `^` only matches at offset 0.
  Result<std::optional<RegexMatch>> search(std::string_view subject, std::size_t start = 0) const;

  // True when the pattern matches anywhere in the subject.
  Result<bool> is_match(std::string_view subject) const;

  // Every non-overlapping match from left to right. An empty match moves on
  // by one character so the scan always ends.
  Result<std::vector<RegexMatch>> find_all(std::string_view subject) const;

  // Replaces every match with what the callback returns for it.
  Result<std::string> replace_all(
      std::string_view subject,
      const std::function<std::string(std::string_view subject, const RegexMatch&)>& replacement)
      const;

 private:
  struct Compiled;
  Regex(std::string pattern, std::unique_ptr<Compiled> compiled);

  std::string m_pattern;
  std::unique_ptr<Compiled> m_compiled;
};

// A pattern fixed in the program: compiled on first use, kept for the life of
// the process. A pattern that fails to compile is a programming error and
// aborts with its message on first use.
const Regex& static_regex_or_abort(const Result<Regex>& compiled);

}  // namespace kiv

#define KIV_STATIC_REGEX(pattern)                                                         \
  ([]() -> const ::kiv::Regex& {                                                          \
    static const ::kiv::Result<::kiv::Regex> kiv_regex_ = ::kiv::Regex::compile(pattern); \
    return ::kiv::static_regex_or_abort(kiv_regex_);                                      \
  }())
