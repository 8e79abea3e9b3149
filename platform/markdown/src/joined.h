#pragma once
// The inline content of a leaf block is spread over several source lines with
// container prefixes ("> ", indentation) between them. `Joined` glues the
// lines with "\n" into one buffer and maps buffer offsets back to the source.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::markdown {

struct Segment {
  std::size_t start = 0;  // source range of one line's content, newline excluded
  std::size_t end = 0;
};

class Joined {
 public:
  Joined(std::string_view source, const std::vector<Segment>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) m_text += '\n';
      m_starts.push_back(m_text.size());
      m_text.append(source.substr(lines[i].start, lines[i].end - lines[i].start));
    }
    m_lines = lines;
    m_source = source;
  }

  std::string_view source_text() const { return m_source; }

  std::string_view text() const { return m_text; }

  // The source offset of buffer offset `at`; the "\n" after a line maps to
  // that line's end, the buffer end to the last line's end.
  std::size_t source(std::size_t at) const {
    if (m_lines.empty()) return 0;
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), at);
    const std::size_t line = static_cast<std::size_t>(it - m_starts.begin()) - 1;
    return std::min(m_lines[line].start + (at - m_starts[line]), m_lines[line].end);
  }

  // Index of the line holding buffer offset `at`.
  std::size_t line_of(std::size_t at) const {
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), at);
    return static_cast<std::size_t>(it - m_starts.begin()) - 1;
  }

  std::size_t line_start(std::size_t line) const { return m_starts[line]; }
  const std::vector<Segment>& lines() const { return m_lines; }

 private:
  std::string m_text;
  std::vector<std::size_t> m_starts;
  std::vector<Segment> m_lines;
  std::string_view m_source;
};

}  // namespace kiv::markdown
