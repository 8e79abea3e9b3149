/*
 * Checks that styling updated edit by edit equals the styling of the whole new text. A cache is
 * first filled with a text and then told of a change by its offset, removed length and inserted
 * length; afterwards its spans and links are compared with those of a fresh parse. One test
 * applies single edits chosen to change block boundaries, the other keeps one cache through a long
 * series of keystrokes and deletions.
 */
#include "kiv-ui/md_style_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kiv::ui::MdStyleCache;
using kiv::ui::MdTextEdit;

struct Edit {
  const char* name;
  std::string before;
  std::size_t start;
  // Counted from start in the text before the edit.
  std::size_t removed;
  std::string inserted;
};

std::string apply(const Edit& edit) {
  std::string after = edit.before;
  after.replace(edit.start, edit.removed, edit.inserted);
  return after;
}

// The kept styling after an edit must be what a parse of the whole new
// text gives: spans in the same order and the same links.
void expect_as_whole(MdStyleCache& cache, const std::string& text, const char* name) {
  MdStyleCache whole;
  // With no edit given, the cache has nothing to build on and parses everything, so it can serve
  // as the reference.
  whole.update(text, std::nullopt);
  EXPECT_EQ(cache.spans(), kiv::ui::md_spans(text)) << name << "\n" << text;
  EXPECT_EQ(cache.links(), whole.links()) << name << "\n" << text;
}

// The note mixes block kinds with blank lines between them. It ends without a newline, so text
// added at the end continues the last paragraph.
const std::string kNote =
    "# Title\n\nA paragraph with *emphasis* and a [link](https://a.org).\n\n"
    "plain words in a plain paragraph\nover two lines\n\n"
    "- one\n- two **strong**\n\n"
    "```\ncode\n```\n\n"
    "> quote\n\nlast paragraph with https://b.org/x";

std::size_t at(const std::string& text, std::string_view what) {
  return text.find(what);
}

TEST(MdStyleCache, AnEditGivesWhatAWholeParseGives) {
  const std::string& n = kNote;
  // Many of these edits change text far from where they happen. Removing the opening fence turns
  // "code" into a paragraph and makes the old closing fence open a block that runs to the end of
  // the note. The underline goes in 15 characters after "over", just past that line's newline, and
  // makes a heading of both lines above it.
  const std::vector<Edit> edits = {
      {"inside a plain paragraph", n, at(n, "words"), 0, "more "},
      {"a letter at a plain paragraph's start", n, at(n, "plain words"), 0, "x"},
      {"a mark inside a plain paragraph", n, at(n, "words"), 0, "*"},
      {"a deletion in a plain paragraph", n, at(n, "words"), 6, ""},
      {"inside emphasis", n, at(n, "phasis"), 0, "m"},
      {"breaking the link", n, at(n, "](") + 1, 1, ""},
      {"joining two blocks", n, at(n, "\n\nplain"), 2, ""},
      {"joining a list and a paragraph", n, at(n, "\n\n```"), 2, ""},
      {"splitting a paragraph", n, at(n, "over"), 0, "\n"},
      {"opening a fence", n, at(n, "- one"), 0, "```\n"},
      {"closing the fence early", n, at(n, "code\n"), 0, "```\n"},
      {"removing a fence", n, at(n, "```\ncode"), 3, ""},
      {"opening a list", n, at(n, "plain words"), 0, "- "},
      {"indenting after a list", n, at(n, "```\ncode"), 0, "  "},
      {"a setext underline", n, at(n, "over two lines\n") + 15, 0, "===\n"},
      {"a lazy quote line", n, at(n, "\n\nlast"), 1, ""},
      {"at the start", n, 0, 0, "x"},
      {"at the start, a heading lost", n, 0, 2, ""},
      {"at the end", n, n.size(), 0, "a"},
      {"at the end, a new paragraph", n, n.size(), 0, "\n\nnew"},
      {"at the end, a space", n, n.size(), 0, " "},
      {"at the end, a deletion", n, n.size() - 3, 3, ""},
      {"a definition", n, n.size(), 0, "\n\n[x]: https://c.org"},
      {"a footnote", n, n.size(), 0, "\n\n[^1]: note"},
      {"everything replaced", n, 0, n.size(), "*new*"},
      {"everything removed", n, 0, n.size(), ""},
      {"into an empty text", "", 0, 0, "# h"},
      {"a table's delimiter row", "a | b\n\nnext", 6, 0, "--|--\n"},
      {"one long line", std::string(200, 'x') + " y", 100, 0, "zz"},
      {"one long line, a link", std::string(200, 'x') + " y", 100, 0, " http://d.org "},
      {"one long line, indentation", "    " + std::string(50, 'x'), 0, 0, " "},
  };
  for (const Edit& edit : edits) {
    MdStyleCache cache;
    cache.update(edit.before, std::nullopt);
    const std::string after = apply(edit);
    // The cache gets the new text together with the edit that led to it, so the lengths here must
    // agree with what apply did.
    cache.update(after, MdTextEdit{edit.start, edit.removed, edit.inserted.size()});
    expect_as_whole(cache, after, edit.name);
  }
}

// Typing a note through every construct, a key at a time, and deleting it
// again from the end.
TEST(MdStyleCache, TypingKeyByKeyStaysAsWhole) {
  MdStyleCache cache;
  std::string text;
  cache.update(text, std::nullopt);
  // A check after each key also covers half-typed constructs, such as an opened "**" or a fence
  // that is not closed yet. The same cache is used throughout, so an error kept from one step
  // would show in later ones.
  for (std::size_t k = 0; k < kNote.size(); ++k) {
    text.insert(text.size(), 1, kNote[k]);
    // The text has already grown, so the new character sits at the size minus one.
    cache.update(text, MdTextEdit{text.size() - 1, 0, 1});
    expect_as_whole(cache, text, "typed");
  }
  // Single characters go at 7, 20, 33 and so on, working forward through a text that shrinks by
  // one each time. The first is a newline after the title, which puts the paragraph right below
  // the heading.
  for (std::size_t start = 7; start < text.size(); start += 13) {
    text.erase(start, 1);
    cache.update(text, MdTextEdit{start, 1, 0});
    expect_as_whole(cache, text, "deleted");
  }
}

}  // namespace
