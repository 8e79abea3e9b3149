// Wraps PCRE2's 8-bit API, whose width has to be defined before pcre2.h is included. compile
// builds the PCRE2 code that a Regex owns, and every search runs through match_at, which copies
// the offsets out of PCRE2's match data into a RegexMatch. find_all repeats match_at along the
// subject, and replace_all splices its output from that list. Failures come back as Result values,
// except that static_regex_or_abort ends the process.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "regex/regex.h"

#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

namespace kiv {

namespace {

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "regular expression error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// Steps over one UTF-8 character (or one byte of a malformed sequence, which
// cannot happen once the subject was checked).
std::size_t next_character(std::string_view subject, std::size_t at) {
  // From 0 in "é" this gives 2. At the end of the subject it gives size + 1, which ends find_all's
  // loop.
  ++at;
  while (at < subject.size() && (static_cast<unsigned char>(subject[at]) & 0xC0) == 0x80) ++at;
  return at;
}

}  // namespace

struct Regex::Compiled {
  pcre2_code* code = nullptr;
  ~Compiled() { pcre2_code_free(code); }
};

std::string_view RegexMatch::text(std::string_view subject, std::size_t group) const {
  // A group that took no part gives the same empty view as one that matched nothing; check groups
  // to tell them apart.
  if (group >= groups.size() || !groups[group]) return {};
  return subject.substr(groups[group]->begin, groups[group]->end - groups[group]->begin);
}

Regex::Regex(std::string pattern, std::unique_ptr<Compiled> compiled)
    : m_pattern(std::move(pattern)), m_compiled(std::move(compiled)) {}
// Defaulted here because destroying the unique_ptr needs the full Compiled type. A moved-from
// Regex has no code left and must not be searched.
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

Result<Regex> Regex::compile(std::string_view pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error_code,
                                   &error_offset, nullptr);
  if (code == nullptr) {
    return fail(ErrorKind::invalid_input, "bad regular expression at offset " +
                                              std::to_string(error_offset) + ": " +
                                              pcre2_message(error_code));
  }
  // JIT is an optimisation only; the interpreter gives the same matches.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  auto compiled = std::make_unique<Compiled>();
  compiled->code = code;
  return Regex(std::string(pattern), std::move(compiled));
}

namespace {

Result<std::optional<RegexMatch>> match_at(pcre2_code* code, std::string_view subject,
                                           std::size_t start, uint32_t options) {
  if (start > subject.size()) return std::optional<RegexMatch>{};
  // Match data belongs to one call, so several threads can search with the same Regex.
  MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!data) return fail(ErrorKind::internal, "out of memory for a regular expression match");
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                       options, data.get(), nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return std::optional<RegexMatch>{};
  // PCRE2's error codes are negative and count down from ERR1 to ERR21, so ERR1 is the upper
  // bound.
  if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) {
    return fail(ErrorKind::invalid_input, "text is not valid UTF-8: " + pcre2_message(rc));
  }
  if (rc < 0) return fail(ErrorKind::internal, pcre2_message(rc));
  // The pair count covers every group in the pattern, while rc stops at the last one that took
  // part. For "(\w)(x)?" on "é", rc is 2 but groups gets 3 entries, the last one nullopt.
  uint32_t pairs = pcre2_get_ovector_count(data.get());
  PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  RegexMatch match;
  match.groups.resize(pairs);
  for (uint32_t i = 0; i < pairs; ++i) {
    if (ovector[2 * i] == PCRE2_UNSET) continue;
    match.groups[i] = RegexMatch::Span{ovector[2 * i], ovector[2 * i + 1]};
  }
  return match;
}

}  // namespace

Result<std::optional<RegexMatch>> Regex::search(std::string_view subject, std::size_t start) const {
  return match_at(m_compiled->code, subject, start, 0);
}

Result<bool> Regex::is_match(std::string_view subject) const {
  auto found = KIV_TRY(search(subject));
  return found.has_value();
}

Result<std::vector<RegexMatch>> Regex::find_all(std::string_view subject) const {
  std::vector<RegexMatch> matches;
  std::size_t at = 0;
  uint32_t options = 0;  // the first call checks the UTF-8; later ones need not
  while (at <= subject.size()) {
    auto found = KIV_TRY(match_at(m_compiled->code, subject, at, options));
    options = PCRE2_NO_UTF_CHECK;
    if (!found) break;
    // Read the offsets before the match is moved from. For "x*" over "éx" (3 bytes) the matches
    // are 0-0, 2-3 and 3-3, and at goes 2, 3, 4; the <= above admits the empty match at the very
    // end.
    at = found->end() == found->begin() ? next_character(subject, found->end()) : found->end();
    matches.push_back(std::move(*found));
  }
  return matches;
}

Result<std::string> Regex::replace_all(
    std::string_view subject,
    const std::function<std::string(std::string_view, const RegexMatch&)>& replacement) const {
  auto matches = KIV_TRY(find_all(subject));
  std::string out;
  out.reserve(subject.size());
  std::size_t copied = 0;
  // Relies on find_all's left-to-right order without overlaps. With "\d+" on "a1b22c" the matches
  // 1-2 and 3-5 leave "a", "b" and the tail "c" to copy.
  for (const RegexMatch& match : matches) {
    out.append(subject.substr(copied, match.begin() - copied));
    out += replacement(subject, match);
    copied = match.end();
  }
  out.append(subject.substr(copied));
  return out;
}

// The result refers into compiled, so that object has to outlive every use; the macro passes a
// static.
const Regex& static_regex_or_abort(const Result<Regex>& compiled) {
  if (!compiled) {
    std::fprintf(stderr, "kiv: built-in regular expression does not compile: %s\n",
                 compiled.error().message.c_str());
    std::abort();
  }
  return *compiled;
}

}  // namespace kiv
