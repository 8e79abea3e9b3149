// Three-way merge: two copies of one text, changed apart, go back together
// when their changes touch different lines, and refuse when they overlap.

#include "kiv-core/text_merge.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kiv::core {
namespace {

// One row of the table: merged is what merge_lines must return for these three texts, in either
// order of the two sides, and name identifies the row in a failure.
struct MergeCase {
  const char* name;
  std::string base, mine, theirs;
  std::optional<std::string> merged;  // nothing: a conflict
};

TEST(MergeLines, MergesChangesToDifferentLinesAndRefusesOverlaps) {
  // Changes are compared by the base lines they touch. Edits of adjacent lines merge, equal
  // changes on both sides count once, and different insertions at one spot conflict because
  // nothing decides their order. A line's ending belongs to the line: in "no trailing line feed,
  // both append" each side turns the last line b into b plus a line feed and adds its own text
  // after it, so the two collide.
  const MergeCase cases[] = {
      {"nothing changed", "a\nb\n", "a\nb\n", "a\nb\n", "a\nb\n"},
      {"only mine changed", "a\nb\n", "a\nB\n", "a\nb\n", "a\nB\n"},
      {"only theirs changed", "a\nb\n", "a\nb\n", "A\nb\n", "A\nb\n"},
      {"different lines", "a\nb\nc\nd\n", "A\nb\nc\nd\n", "a\nb\nc\nD\n", "A\nb\nc\nD\n"},
      {"neighbouring lines", "a\nb\nc\n", "a\nB\nc\n", "a\nb\nC\n", "a\nB\nC\n"},
      {"same line, different texts", "a\nb\nc\n", "a\nmine\nc\n", "a\ntheirs\nc\n", std::nullopt},
      {"same line, same text", "a\nb\nc\n", "a\nX\nc\n", "a\nX\nc\n", "a\nX\nc\n"},
      {"same change plus one more on one side", "a\nb\nc\nd\n", "a\nX\nc\nD\n", "a\nX\nc\nd\n",
       "a\nX\nc\nD\n"},
      {"insertions at the same spot", "a\nc\n", "a\nb1\nc\n", "a\nb2\nc\n", std::nullopt},
      {"the same insertion on both sides", "a\nc\n", "a\nb\nc\n", "a\nb\nc\n", "a\nb\nc\n"},
      {"insertions at different spots", "a\nb\nc\n", "new\na\nb\nc\n", "a\nb\nc\nend\n",
       "new\na\nb\nc\nend\n"},
      {"an insertion after a changed line", "a\nb\nc\n", "a\nB\nc\n", "a\nb\nx\nc\n",
       "a\nB\nx\nc\n"},
      {"an insertion inside a changed block", "a\nb\nc\nd\n", "a\nB\nC\nd\n", "a\nb\nx\nc\nd\n",
       std::nullopt},
      {"one side deletes a line the other changed", "a\nb\nc\n", "a\nc\n", "a\nB\nc\n",
       std::nullopt},
      {"deletions of different lines", "a\nb\nc\nd\n", "b\nc\nd\n", "a\nb\nc\n", "b\nc\n"},
      {"empty base, different texts", "", "mine\n", "theirs\n", std::nullopt},
      {"empty base, one side only", "", "", "theirs\n", "theirs\n"},
      {"CRLF lines stay CRLF", "a\r\nb\r\nc\r\n", "A\r\nb\r\nc\r\n", "a\r\nb\r\nC\r\n",
       "A\r\nb\r\nC\r\n"},
      {"a line ending changed on one side", "a\nb\n", "a\r\nb\n", "a\nB\n", "a\r\nB\n"},
      {"no trailing line feed, other lines changed", "a\nb\nc", "A\nb\nc", "a\nb\nC", "A\nb\nC"},
      {"no trailing line feed, both append", "a\nb", "a\nb\nmine", "a\nb\ntheirs", std::nullopt},
      {"no trailing line feed, one appends", "a\nb", "A\nb", "a\nb\nmore", "A\nb\nmore"},
      {"whole rewrite against a small edit", "a\nb\nc\n", "a\nb\nC\n", "x\ny\nz\n", std::nullopt},
  };
  for (const MergeCase& c : cases) {
    EXPECT_EQ(merge_lines(c.base, c.mine, c.theirs), c.merged) << c.name;
    // Sides swapped, a clean merge gives the same text (the changes commute).
    if (c.merged)
      EXPECT_EQ(merge_lines(c.base, c.theirs, c.mine), c.merged) << c.name;
    else
      EXPECT_EQ(merge_lines(c.base, c.theirs, c.mine), std::nullopt) << c.name;
  }
}

TEST(MergeLines, KeepsEveryLineOfLongTextsWithScatteredChanges) {
  std::string base, mine, theirs, expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    base += line;
    mine += i % 100 == 10 ? "mine " + std::to_string(i) + "\n" : line;
    theirs += i % 100 == 60 ? "theirs " + std::to_string(i) + "\n" : line;
    expected += i % 100 == 10   ? "mine " + std::to_string(i) + "\n"
                : i % 100 == 60 ? "theirs " + std::to_string(i) + "\n"
                                : line;
  }
  EXPECT_EQ(merge_lines(base, mine, theirs), expected);
}

// Random edits on either side of a line neither touches: every merge must
// give exactly mine's first part and theirs' second part.
TEST(MergeLines, RandomEditsOnEitherSideOfAKeptLineAlwaysMerge) {
  std::mt19937 rng(7);
  // With four letters to choose from, equal lines are frequent, so the merge has to cope with
  // several ways of matching them. Each line is exactly two bytes, which edit relies on to split
  // the text.
  auto random_lines = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += std::string(1, static_cast<char>('a' + rng() % 4)) + "\n";
    return text;
  };
  auto edit = [&](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size(); at += 2) lines.push_back(text.substr(at, 2));
    // Makes zero to three edits. The position may be one past the last line: an insertion then
    // appends, while a deletion or replacement does nothing.
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) {
      const std::size_t at = lines.empty() ? 0 : rng() % (lines.size() + 1);
      switch (rng() % 3) {
        case 0:
          lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), "x\n");
          break;
        case 1:
          if (at < lines.size()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        default:
          if (at < lines.size()) lines[at] = "y\n";
      }
    }
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
  };
  for (int round = 0; round < 2000; ++round) {
    // Zero to five lines, so the kept line may also be the first or last line of the text.
    const std::string head = random_lines(static_cast<int>(rng() % 6));
    const std::string tail = random_lines(static_cast<int>(rng() % 6));
    const std::string kept = "KEPT\n";
    const std::string my_head = edit(head), their_tail = edit(tail);
    // KEPT occurs once in each text, and no edit can create or remove it. Mine changes only what
    // precedes it and theirs only what follows, so the changes cannot overlap and the expected
    // result is the two edited parts joined around it.
    EXPECT_EQ(merge_lines(head + kept + tail, my_head + kept + tail, head + kept + their_tail),
              my_head + kept + their_tail)
        << "round " << round;
  }
}

TEST(MergeLines, ATextRewrittenBeyondTheEditSearchStillMergesOrRefusesSafely) {
  // More differing lines than the shortest-edit search follows: the whole
  // rewritten stretch counts as one change.
  std::string base, theirs;
  // The two texts share no line, so turning one into the other takes 3000 deletions and 3000
  // insertions.
  for (int i = 0; i < 3000; ++i) {
    base += "old " + std::to_string(i) + "\n";
    theirs += "new " + std::to_string(i) + "\n";
  }
  // The added head line lies at the very start of the stretch that theirs replaced, so the merge
  // refuses. With mine left unchanged, below, the rewritten text is taken as it is.
  EXPECT_EQ(merge_lines(base, "head\n" + base, theirs), std::nullopt);
  EXPECT_EQ(merge_lines(base, base, theirs), theirs);
}

}  // namespace
}  // namespace kiv::core
