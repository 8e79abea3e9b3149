#include "kiv-core/text_merge.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kiv::core {
namespace {

using Lines = std::vector<std::string_view>;

// Each line with its ending; a last line without one is a line too.
Lines split_lines(std::string_view text) {
  Lines lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

// Base lines [base_begin, base_end) became side lines [side_begin, side_end).
struct Hunk {
  std::size_t base_begin = 0, base_end = 0;
  std::size_t side_begin = 0, side_end = 0;
};

// Past this many differing lines the shortest edit is not searched for: the
// differing middle counts as one replaced block, which merges less but never
// wrongly, and keeps a rewrite of a long note from costing quadratic time.
constexpr std::size_t kMostEdits = 1000;

// The lines of `a` and `b` that stay, as index pairs in increasing order,
// by Myers' shortest-edit search over the part between the common start and
// end (both kept whole).
std::vector<std::pair<std::size_t, std::size_t>> kept_lines(const Lines& a, const Lines& b) {
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  for (std::size_t i = 0; i < prefix; ++i) kept.emplace_back(i, i);

  const std::size_t n = a.size() - prefix - suffix;
  const std::size_t m = b.size() - prefix - suffix;
  auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
    return a[prefix + static_cast<std::size_t>(x)] == b[prefix + static_cast<std::size_t>(y)];
  };
  std::vector<std::pair<std::size_t, std::size_t>> middle;
  if (n > 0 && m > 0) {
    const auto sn = static_cast<std::ptrdiff_t>(n), sm = static_cast<std::ptrdiff_t>(m);
    const std::ptrdiff_t most = static_cast<std::ptrdiff_t>(std::min(n + m, kMostEdits));
    // v[k + most + 1]: the furthest x on diagonal k; trace[d] holds diagonals -d..d after step d.
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * most + 3), 0);
    auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& {
      return v[static_cast<std::size_t>(k + most + 1)];
    };
    std::vector<std::vector<std::ptrdiff_t>> trace;
    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= most && found < 0; ++d) {
      for (std::ptrdiff_t k = -d; k <= d; k += 2) {
        std::ptrdiff_t x =
            (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
        std::ptrdiff_t y = x - k;
        while (x < sn && y < sm && same(x, y)) ++x, ++y;
        at(k) = x;
        if (x >= sn && y >= sm) found = d;
      }
      trace.emplace_back(v.begin() + (most + 1 - d), v.begin() + (most + 2 + d));
    }
    if (found >= 0) {
      std::ptrdiff_t x = sn, y = sm;
      for (std::ptrdiff_t d = found; d > 0; --d) {
        const std::vector<std::ptrdiff_t>& before = trace[static_cast<std::size_t>(d - 1)];
        auto old = [&](std::ptrdiff_t k) { return before[static_cast<std::size_t>(k + d - 1)]; };
        const std::ptrdiff_t k = x - y;
        const std::ptrdiff_t from_k =
            (k == -d || (k != d && old(k - 1) < old(k + 1))) ? k + 1 : k - 1;
        const std::ptrdiff_t from_x = old(from_k);
        const std::ptrdiff_t from_y = from_x - from_k;
        const std::ptrdiff_t snake_x = from_k == k + 1 ? from_x : from_x + 1;
        while (x > snake_x) {
          --x, --y;
          middle.emplace_back(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
        }
        x = from_x, y = from_y;
      }
      while (x > 0) {
        --x, --y;
        middle.emplace_back(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
      }
      std::reverse(middle.begin(), middle.end());
    }
  }
  for (auto [x, y] : middle) kept.emplace_back(prefix + x, prefix + y);
  for (std::size_t i = suffix; i > 0; --i) kept.emplace_back(a.size() - i, b.size() - i);
  return kept;
}

std::vector<Hunk> hunks(const Lines& base, const Lines& side) {
  std::vector<Hunk> out;
  std::size_t next_base = 0, next_side = 0;
  auto gap = [&](std::size_t base_at, std::size_t side_at) {
    if (base_at > next_base || side_at > next_side)
      out.push_back({next_base, base_at, next_side, side_at});
    next_base = base_at + 1;
    next_side = side_at + 1;
  };
  for (auto [b, s] : kept_lines(base, side)) gap(b, s);
  gap(base.size(), side.size());
  return out;
}

struct Edit {
  Hunk hunk;
  const Lines* side;
};

bool same_edit(const Edit& a, const Edit& b) {
  if (a.hunk.base_begin != b.hunk.base_begin || a.hunk.base_end != b.hunk.base_end) return false;
  return std::equal(a.side->begin() + static_cast<std::ptrdiff_t>(a.hunk.side_begin),
                    a.side->begin() + static_cast<std::ptrdiff_t>(a.hunk.side_end),
                    b.side->begin() + static_cast<std::ptrdiff_t>(b.hunk.side_begin),
                    b.side->begin() + static_cast<std::ptrdiff_t>(b.hunk.side_end));
}

}  // namespace

std::optional<std::string> merge_lines(std::string_view base, std::string_view mine,
                                       std::string_view theirs) {
  if (mine == theirs || theirs == base) return std::string(mine);
  if (mine == base) return std::string(theirs);
  const Lines base_lines = split_lines(base), mine_lines = split_lines(mine),
              their_lines = split_lines(theirs);
  std::vector<Edit> edits;
  for (const Hunk& hunk : hunks(base_lines, mine_lines)) edits.push_back({hunk, &mine_lines});
  for (const Hunk& hunk : hunks(base_lines, their_lines)) edits.push_back({hunk, &their_lines});
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return std::pair(a.hunk.base_begin, a.hunk.base_end) <
           std::pair(b.hunk.base_begin, b.hunk.base_end);
  });

  std::string merged;
  merged.reserve(std::max(mine.size(), theirs.size()));
  std::size_t at = 0;  // the next base line not yet copied or replaced
  const Edit* last = nullptr;
  for (const Edit& edit : edits) {
    if (last) {
      // One side's hunks never touch each other, so a clash is between sides:
      // the same base lines, or an insertion where the other side changes.
      const bool clash = edit.hunk.base_begin < last->hunk.base_end ||
                         edit.hunk.base_begin == last->hunk.base_begin;
      if (clash) {
        if (same_edit(edit, *last)) continue;
        return std::nullopt;
      }
    }
    for (; at < edit.hunk.base_begin; ++at) merged += base_lines[at];
    for (std::size_t i = edit.hunk.side_begin; i < edit.hunk.side_end; ++i)
      merged += (*edit.side)[i];
    at = edit.hunk.base_end;
    last = &edit;
  }
  for (; at < base_lines.size(); ++at) merged += base_lines[at];
  return merged;
}

}  // namespace kiv::core
