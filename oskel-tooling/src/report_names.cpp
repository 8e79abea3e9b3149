#include "oskel-tooling/report_names.h"

#include <vector>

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

std::vector<std::string_view> meaningful_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, slash - start);
    if (!segment.empty() && segment.front() != '#') segments.push_back(segment);
    start = slash + 1;
  }
  return segments;
}

bool has_white_space(std::string_view segment) {
  while (!segment.empty()) {
    const kiv::Utf8Step step = kiv::decode_utf8_step(segment);
    if (kiv::unicode::is_white_space(step.code_point)) return true;
    segment.remove_prefix(step.length);
  }
  return false;
}

void append_star(std::string& out) {
  if (out.empty() || out.back() != '*') out += '*';
}

void append_segment(std::string_view segment, std::string& out) {
  if (has_white_space(segment)) {
    out += '~';
    return;
  }
  const std::size_t begin = out.size();
  std::size_t i = 0;
  while (i < segment.size() && out.size() - begin <= 31) {
    if (ascii_alnum(segment[i])) {
      std::size_t end = i;
      bool digit = false;
      while (end < segment.size() && ascii_alnum(segment[end]))
        digit |= ascii_digit(segment[end++]);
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

void report_path_name(std::string_view path, std::size_t keep, std::string& out) {
  const std::vector<std::string_view> segments = meaningful_segments(path);
  const std::size_t skip = segments.size() > keep ? segments.size() - keep : 0;
  for (std::size_t i = skip; i < segments.size(); ++i) {
    if (i != skip) out += '/';
    append_segment(segments[i], out);
  }
}

ReportName ReportNameTable::intern(std::string_view text) {
  const std::uint64_t hash = name_hash(text);
  auto [entry, added] = m_names.try_emplace(hash);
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
