#include "oskel/palette_filter.h"

#include <algorithm>

#include "kiv_unicode/code_points.h"
#include "kiv_unicode/properties.h"
#include "oskel/match_normalized.h"

namespace oskel {

namespace {

// Reads past either end of a sequence: equal only to itself.
constexpr char32_t kAbsent = 0xFFFFFFFF;

char32_t at(std::u32string_view s, std::size_t i) {
  return i < s.size() ? s[i] : kAbsent;
}

bool is_gap(char32_t c) {
  switch (c) {
    case U'\\':
    case U'/':
    case U'_':
    case U'+':
    case U'.':
    case U'#':
    case U'"':
    case U'@':
    case U'[':
    case U'(':
    case U'{':
    case U'&':
      return true;
    default:
      return false;
  }
}

bool is_break(char32_t c) {
  return c == U'-' || kiv::unicode::is_white_space(c);
}

double power(double base, uint64_t n) {
  double result = 1.0;
  while (n) {
    if (n & 1) result *= base;
    base *= base;
    n >>= 1;
  }
  return result;
}

// Bottom-up over (text position, query position); each cell looks only at
// the text positions that hold its query character.
double score_with(std::u32string_view text, std::u32string_view query, std::u32string_view t,
                  std::u32string_view q, std::vector<double>& table) {
  const std::size_t nt = text.size(), nq = query.size();
  // Each matched text character stands for at most two query characters
  // (a doubled letter), so a longer query cannot reach its end: a pasted
  // page costs no table.
  if (nq > 2 * nt) return 0.0;
  const std::size_t width = nt + 1;
  table.assign((nq + 2) * width, 0.0);
  auto cell = [&](std::size_t i, std::size_t j) -> double& { return table[j * width + i]; };
  for (std::size_t i = 0; i <= nt; ++i) cell(i, nq) = i == nt ? 1.0 : 0.99;

  std::vector<uint32_t> gaps(nt + 1, 0), breaks(nt + 1, 0);
  for (std::size_t n = 0; n < nt; ++n) {
    gaps[n + 1] = gaps[n] + (is_gap(text[n]) ? 1 : 0);
    breaks[n + 1] = breaks[n] + (is_break(text[n]) ? 1 : 0);
  }
  // Only cells a match can lead to are ever read: row j at 0 (j = 0) and
  // just after a text character equal to query character j - 1 or j - 2.
  std::vector<std::vector<std::size_t>> matches(nq);
  for (std::size_t j = 0; j < nq; ++j) {
    for (std::size_t k = 0; k < nt; ++k)
      if (t[k] == q[j]) matches[j].push_back(k);
    // Every step matches the query character it stands on and moves one or
    // two characters on: two unmatched ones in a row (or an unmatched first
    // one) end every way to the query's end.
    const bool stuck = matches[j].empty() && (j == 0 || matches[j - 1].empty());
    if (stuck) return 0.0;
  }
  std::vector<std::size_t> rows;
  for (std::size_t j = nq; j-- > 0;) {
    rows.clear();
    if (j == 0) rows.push_back(0);
    for (std::size_t back = 1; back <= 2 && back <= j; ++back)
      for (std::size_t k : matches[j - back]) rows.push_back(k + 1);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const std::vector<std::size_t>& here = matches[j];
    std::size_t first = 0;  // the first match at or after i
    for (std::size_t i : rows) {
      while (first < here.size() && here[first] < i) ++first;
      double best = 0;
      for (std::size_t m = first; m < here.size(); ++m) {
        const std::size_t k = here[m];
        double s = cell(k + 1, j + 1);
        if (s > best) {
          if (k != i) {
            const char32_t before = text[k - 1];
            if (is_gap(before)) {
              s *= 0.8;
              if (i > 0 && gaps[k - 1] > gaps[i]) s *= power(0.999, gaps[k - 1] - gaps[i]);
            } else if (is_break(before)) {
              s *= 0.9;
              if (i > 0 && breaks[k - 1] > breaks[i]) s *= power(0.999, breaks[k - 1] - breaks[i]);
            } else {
              s *= 0.17;
              if (i > 0) s *= power(0.999, k - i);
            }
          }
          if (text[k] != query[j]) s *= 0.9999;  // a difference of case or form
        }
        const char32_t t_before = k > 0 ? t[k - 1] : kAbsent;
        const char32_t q_next = at(q, j + 1);
        if ((s < 0.1 && t_before == q_next) || (q_next == q[j] && t_before != q[j])) {
          const double s2 = j + 2 <= nq ? cell(k + 1, j + 2) * 0.1 : 0.0;
          if (s2 > s) s = s2;
        }
        if (s > best) best = s;
      }
      cell(i, j) = best;
    }
  }
  return cell(0, 0);
}

}  // namespace

std::u32string palette_normalised_chars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  MatchNormalizedChars chars(text);
  while (const std::optional<char32_t> c = match_normalized_next(chars)) out += *c;
  return out;
}

std::string palette_search_text(const PaletteEntry& entry) {
  if (entry.keywords.empty()) return entry.title;
  std::string text = entry.id;
  for (const std::string& keyword : entry.keywords) {
    text += ' ';
    text += keyword;
  }
  return text;
}

double palette_score(std::u32string_view text, std::u32string_view query,
                     std::u32string_view text_normalised, std::u32string_view query_normalised) {
  std::vector<double> table;
  return score_with(text, query, text_normalised, query_normalised, table);
}

PaletteFilter::PaletteFilter(std::span<const PaletteEntry> entries, std::string_view query)
    : m_entries(entries),
      m_query(kiv::unicode::to_code_points(query)),
      m_query_normalised(palette_normalised_chars(query)) {}

std::optional<std::pair<const PaletteEntry*, double>> PaletteFilter::next() {
  while (m_cursor < m_entries.size()) {
    const PaletteEntry& entry = m_entries[m_cursor++];
    const std::string search = palette_search_text(entry);
    std::u32string text = kiv::unicode::to_code_points(search);
    std::u32string normalised = palette_normalised_chars(search);
    double score = score_with(text, m_query, normalised, m_query_normalised, m_table);
    if (score > 0) return std::pair{&entry, score};
  }
  return std::nullopt;
}

std::optional<std::pair<const PaletteEntry*, double>> palette_filter_next(PaletteFilter& filter) {
  return filter.next();
}

}  // namespace oskel
