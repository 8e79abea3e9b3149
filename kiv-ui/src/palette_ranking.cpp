/*
 * Ranks command palette entries against a query and returns their indices, leaving the entries
 * where they are. A blank query keeps the given order; otherwise the filter's hits are collected,
 * their groups ranked by best score, and the hits sorted by group and then by score. Entries of
 * one group therefore come out together even if they were scattered in the input.
 */
#include "kiv-ui/palette_ranking.h"

#include <algorithm>
#include <string>

#include "kiv_unicode/code_points.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::ui {

std::vector<std::size_t> filter_palette(std::span<const oskel::PaletteEntry> entries,
                                        std::string_view query) {
  const std::string_view trimmed = unicode::trim(query, unicode::is_white_space);
  std::vector<std::size_t> order;
  if (trimmed.empty()) {
    for (std::size_t i = 0; i < entries.size(); ++i) order.push_back(i);
    return order;
  }
  struct Kept {
    std::size_t index;
    double score;
    std::size_t group_rank = 0;
  };
  std::vector<Kept> kept;
  oskel::PaletteFilter filter(entries, trimmed);
  // The filter hands back a pointer into entries, so subtracting the start gives the index.
  while (auto hit = oskel::palette_filter_next(filter))
    kept.push_back({static_cast<std::size_t>(hit->first - entries.data()), hit->second});

  // Groups in order of first appearance, each with its best score.
  struct Group {
    std::string_view title;
    double best;
  };
  std::vector<Group> groups;
  for (const Kept& entry : kept) {
    const std::string_view title = entries[entry.index].group;
    auto group = std::ranges::find(groups, title, &Group::title);
    if (group == groups.end()) {
      groups.push_back({title, entry.score});
    } else if (std::strong_order(entry.score, group->best) > 0) {
      group->best = entry.score;
    }
  }
  std::ranges::stable_sort(
      groups, [](const Group& a, const Group& b) { return std::strong_order(a.best, b.best) > 0; });
  // Ranks are taken after the groups are sorted. If A has hits 3 and 1 and B has 5, B gets rank 0
  // and the result is B5, A3, A1.
  for (Kept& entry : kept)
    entry.group_rank = static_cast<std::size_t>(
        std::ranges::find(groups, entries[entry.index].group, &Group::title) - groups.begin());
  // Stable, so equal scores within a group keep the filter's order.
  std::ranges::stable_sort(kept, [](const Kept& a, const Kept& b) {
    if (a.group_rank != b.group_rank) return a.group_rank < b.group_rank;
    return std::strong_order(a.score, b.score) > 0;
  });
  for (const Kept& entry : kept) order.push_back(entry.index);
  return order;
}

// The query is used as given, without the trimming filter_palette does.
double palette_match_score(std::string_view text, std::string_view query) {
  const std::u32string text_chars = unicode::to_code_points(text);
  const std::u32string query_chars = unicode::to_code_points(query);
  return oskel::palette_score(text_chars, query_chars, oskel::palette_normalised_chars(text),
                              oskel::palette_normalised_chars(query));
}

}  // namespace kiv::ui
