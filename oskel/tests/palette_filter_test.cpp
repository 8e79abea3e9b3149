/*
 * Tests palette matching at two levels: the score of one text against one query, and a filter that
 * walks a list of entries for one query. The score cases go through a helper that prepares both
 * strings, while the filter cases pull hits one at a time with palette_filter_next until it
 * returns nothing. A hit pairs a pointer to the entry with its score.
 */
#include "oskel/palette_filter.h"

#include <gtest/gtest.h>

#include "kiv_unicode/code_points.h"

namespace oskel {
namespace {

double score(std::string_view text, std::string_view query) {
  std::u32string t = kiv::unicode::to_code_points(text), q = kiv::unicode::to_code_points(query);
  // The scorer gets each string twice, as typed and normalised, so it can tell "Go" from "go" and
  // still match them.
  return palette_score(t, q, palette_normalised_chars(text), palette_normalised_chars(query));
}

TEST(PaletteScore, Table) {
  const struct {
    const char* text;
    const char* query;
    double expect;
  } cases[] = {
      {"go", "go", 1.0},
      {"go to", "go", 0.99},
      {"Go", "go", 0.9999},  // one letter differs in case
      {"GO", "go", 0.9999 * 0.9999},
      {"ab", "ba", 0.1},
      {"s", "ss", 0.1},
      {"x", "ss", 0.0},
      {"a b", "b", 0.9},
      {"a.b", "b", 0.8},
      {"ab", "b", 0.17},
      {"Déjà-vu", "deja", 0.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(score(c.text, c.query), c.expect) << c.text << " / " << c.query;
}

TEST(PaletteScore, NormalisedForm) {
  EXPECT_EQ(kiv::unicode::to_utf8(palette_normalised_chars("Déjà-vu")), "déjà vu");
}

TEST(PaletteFilter, SearchTextAndMatches) {
  std::vector<PaletteEntry> entries = {
      {"settings", "App", "Open vault", {}},
      {"x", "Notes", "Hidden title", {"a", "b"}},
      {"undo", "Edit", "Undo", {}},
  };
  EXPECT_EQ(palette_search_text(entries[0]), "Open vault");
  EXPECT_EQ(palette_search_text(entries[1]), "x a b");

  PaletteFilter filter(entries, "vault");
  auto first = palette_filter_next(filter);
  ASSERT_TRUE(first);
  // Compares addresses: a hit points into the caller's vector, so entries must stay alive and
  // unmoved while hits are in use.
  EXPECT_EQ(first->first, &entries[0]);
  EXPECT_FALSE(palette_filter_next(filter));

  PaletteFilter by_title(entries, "Hidden");
  EXPECT_FALSE(palette_filter_next(by_title));  // keywords replace the title
}

// The whole query is matched, however long: a long title typed out in full
// ends exactly at the text's end, and a pasted page longer than any entry
// matches none of them.
TEST(PaletteFilter, TheWholeQueryIsMatchedHoweverLong) {
  std::u32string distinct;
  // Gives 300 different characters of three UTF-8 bytes each, so the title is 900 bytes long and
  // no character repeats.
  for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c) distinct += c;
  const std::string title = kiv::unicode::to_utf8(distinct);
  std::vector<PaletteEntry> entries = {{"id", "g", title, {}}, {"undo", "Edit", "Undo", {}}};

  PaletteFilter typed_out(entries, title);
  auto hit = palette_filter_next(typed_out);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->first, &entries[0]);
  EXPECT_DOUBLE_EQ(hit->second, 1.0);

  PaletteFilter pasted(entries, title + std::string(100000, 'z'));
  EXPECT_FALSE(palette_filter_next(pasted));
}

}  // namespace
}  // namespace oskel
