#pragma once
// Short, stable names of element paths for interaction reports and rollups:
// the last few meaningful segments (index segments "#n" dropped), numbers
// masked as "*", odd characters as "_", so one control keeps one name across
// list positions and generated ids. Names are interned by a 64-bit hash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace oskel {

// The meaningful segments of a path, read off its front: not empty and not an
// index segment ("#n"). `path_segments_next` takes the next one out of
// `rest`; `path_segments_nth` skips `n` of them first. nullopt at the end.
std::optional<std::string_view> path_segments_next(std::string_view& rest);
std::optional<std::string_view> path_segments_nth(std::string_view& rest, std::size_t n);

// Appends the short name of `path`, keeping at most its last `keep`
// meaningful segments; nothing for a path without them.
void report_path_name(std::string_view path, std::size_t keep, std::string& out);

struct ReportName {
  std::shared_ptr<const std::string> text;
  std::uint64_t hash = 0;
};

// One per window runtime: a name found by hash is reused.
class ReportNameTable {
 public:
  ReportName intern(std::string_view text);
  std::size_t size() const { return m_names.size(); }
  // Where names are composed before interning, kept so that the reports of
  // every interaction reuse one buffer.
  std::string& scratch() { return m_scratch; }

 private:
  std::unordered_map<std::uint64_t, std::shared_ptr<const std::string>> m_names;
  std::string m_scratch;
};

// "list/row/item*", "root" without a path, "+modal:NAME" while a modal is open.
ReportName control_report_name(ReportNameTable& table, std::optional<std::string_view> path,
                               std::optional<std::string_view> modal_path);
// The last four meaningful segments of a rebuilt subtree's path.
ReportName rebuilt_report_name(ReportNameTable& table, std::string_view path);

}  // namespace oskel
