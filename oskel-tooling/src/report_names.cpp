/*
 * Turns slash-separated paths into short names for reports, in which digits and long mixed runs
 * are masked so that paths differing only there share a name. report_path_name keeps the last few
 * segments and append_segment reduces each of them to at most 32 ASCII characters.
 * control_report_name and rebuilt_report_name build the text in the table's scratch string and
 * then intern it, which yields a shared string together with its hash.
 */
#include "oskel-tooling/report_names.h"

#include <algorithm>

#include "base/utf8.h"
#include "kiv_unicode/properties.h"

namespace oskel {

namespace {

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

bool has_white_space(std::string_view segment) {
  while (!segment.empty()) {
    const kiv::Utf8Step step = kiv::decode_utf8_step(segment);
    if (kiv::unicode::is_white_space(step.code_point)) return true;
    segment.remove_prefix(step.length);
  }
  return false;
}

// Neighbouring masks merge into one star, so a name does not tell how many digits were hidden.
void append_star(std::string& out) {
  if (out.empty() || out.back() != '*') out += '*';
}

void append_segment(std::string_view segment, std::string& out) {
  // One white space character anywhere turns the whole segment into a single tilde, so text
  // written for people does not reach the name.
  if (has_white_space(segment)) {
    out += '~';
    return;
  }
  const std::size_t begin = out.size();
  std::size_t i = 0;
  // The limit is tested between runs, so one long run of letters may overshoot it; the resize at
  // the end cuts that back.
  while (i < segment.size() && out.size() - begin <= 31) {
    if (ascii_alnum(segment[i])) {
      std::size_t end = i;
      bool digit = false;
      while (end < segment.size() && ascii_alnum(segment[end]))
        digit |= ascii_digit(segment[end++]);
      // A run of eight or more letters and digits with a digit in it becomes one star: "a1b2c3d4"
      // gives "*". A shorter run, or one without digits, keeps its letters: "row12" gives "row*".
      if (end - i >= 8 && digit) {
        append_star(out);
      } else {
        for (std::size_t k = i; k < end; ++k) {
          if (ascii_digit(segment[k]))
            append_star(out);
          else
            out += segment[k];
        }
      }
      i = end;
      continue;
    }
    const char c = segment[i];
    out += c == '-' || c == '.' || c == ':' || c == '_' ? c : '_';
    // A character of several bytes is stepped over whole and leaves one underscore. The minimum of
    // 1 keeps the loop moving.
    i += std::max<std::size_t>(kiv::decode_utf8_step(segment.substr(i)).length, 1);
  }
  if (out.size() - begin > 32) out.resize(begin + 32);
}

// FNV-1a: a fixed 64-bit hash, the same in every run.
std::uint64_t name_hash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

}  // namespace

std::optional<std::string_view> path_segments_next(std::string_view& rest) {
  while (!rest.empty()) {
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    const std::string_view segment = rest.substr(0, slash);
    // The bound matters for the last segment, which has no slash after it to skip.
    rest.remove_prefix(std::min(slash + 1, rest.size()));
    // Empty segments and those starting with '#' are passed over: "a//#b/c" yields "a", then "c".
    if (!segment.empty() && segment.front() != '#') return segment;
  }
  return std::nullopt;
}

std::optional<std::string_view> path_segments_nth(std::string_view& rest, std::size_t n) {
  for (; n > 0; --n)
    if (!path_segments_next(rest)) return std::nullopt;
  return path_segments_next(rest);
}

void report_path_name(std::string_view path, std::size_t keep, std::string& out) {
  std::size_t count = 0;
  for (std::string_view rest = path; path_segments_next(rest);) ++count;
  std::string_view rest = path;
  bool first = true;
  // Skips all but the last `keep` segments: with keep 3, "a/b/c/d" starts at "b". The test avoids
  // an unsigned wrap when the path is shorter.
  for (auto segment = path_segments_nth(rest, count > keep ? count - keep : 0); segment;
       segment = path_segments_next(rest)) {
    if (!first) out += '/';
    first = false;
    append_segment(*segment, out);
  }
}

ReportName ReportNameTable::intern(std::string_view text) {
  const std::uint64_t hash = name_hash(text);
  auto [entry, added] = m_names.try_emplace(hash);
  // The text is copied only when its hash is new, so the caller may reuse its buffer and later
  // calls share the stored string.
  if (added) entry->second = std::make_shared<const std::string>(text);
  return {entry->second, hash};
}

ReportName control_report_name(ReportNameTable& table, std::optional<std::string_view> path,
                               std::optional<std::string_view> modal_path) {
  std::string& name = table.scratch();
  name.clear();
  if (path) report_path_name(*path, 3, name);
  if (name.empty()) name = "root";
  if (modal_path) {
    name += "+modal:";
    const std::size_t before = name.size();
    report_path_name(*modal_path, 1, name);
    // A modal path that leaves no segments still shows up, as in "root+modal:*".
    if (name.size() == before) name += '*';
  }
  return table.intern(name);
}

ReportName rebuilt_report_name(ReportNameTable& table, std::string_view path) {
  std::string& name = table.scratch();
  name.clear();
  report_path_name(path, 4, name);
  return table.intern(name);
}

}  // namespace oskel
