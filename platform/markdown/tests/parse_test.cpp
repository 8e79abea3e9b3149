/*
 * Checks parse() through the events it returns. Most tests are tables of cases whose events are
 * printed by trace() and compared with an expected string, which covers nesting, offsets and
 * source slices at once. Others read what the trace leaves out: list tightness, collected
 * definitions and the info string. The last two feed extreme and random input to
 * expect_well_formed, which looks at structure only and not at which events come out.
 */
#include "markdown/parse.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kiv::markdown {
namespace {

// Folds an event's attributes into its name: a level 2 heading is "h2", a list starting at 3 is
// "ol3", a link to /u is "a(/u)". Tightness, titles, info strings and column alignments are not
// printed, so a trace cannot test them.
std::string tag_name(const Document& d, const Event& e) {
  switch (e.tag) {
    case Tag::paragraph:
      return "p";
    case Tag::heading:
      return "h" + std::to_string(e.heading_level);
    case Tag::block_quote:
      return "quote";
    case Tag::code_block:
      return e.code_kind == CodeBlockKind::fenced ? "fence" : "indented";
    case Tag::html_block:
      return "html";
    case Tag::footnote_definition:
      return "fn(" + std::string(e.label) + ")";
    case Tag::list:
      return e.ordered ? "ol" + std::to_string(e.first_number) : "ul";
    case Tag::item:
      return "li";
    case Tag::table:
      return "table";
    case Tag::table_head:
      return "thead";
    case Tag::table_row:
      return "tr";
    case Tag::table_cell:
      return "td";
    case Tag::emphasis:
      return "em";
    case Tag::strong:
      return "strong";
    case Tag::strikethrough:
      return "del";
    case Tag::link:
      return "a(" + link_target(d, e).destination + ")";
    case Tag::image:
      return "img(" + link_target(d, e).destination + ")";
  }
  // Reached for a tag that no case handles; the "?" then shows up in the failed comparison.
  return "?";
}

// A compact trace of the events: containers as "<name@start-end … >", leaves
// with the source text they cover, so a case reads like the document.
std::string trace(std::string_view text, const Options& options = {}) {
  std::string out;
  const Document document = parse(text, options);
  for (const Event& e : document.events) {
    // One space goes before each event but the first, so the expected strings have a space before
    // every closing ">".
    if (!out.empty()) out += ' ';
    const std::string range = std::to_string(e.start) + "-" + std::to_string(e.end);
    // The slice is the source as written, so code and math show their delimiters: "a `b*c*` d"
    // prints code'`b*c*`'. substr throws if start lies past the end of the text.
    const std::string slice(text.substr(e.start, e.end - e.start));
    switch (e.kind) {
      case EventKind::start:
        out += "<" + tag_name(document, e) + "@" + range;
        break;
      // Prints neither tag nor range, so the trace alone does not show whether an end matches its
      // start; expect_well_formed compares those.
      case EventKind::end:
        out += ">";
        break;
      case EventKind::text:
        out += "'" + slice + "'";
        break;
      case EventKind::code:
        out += "code'" + slice + "'";
        break;
      case EventKind::html:
        out += "html'" + slice + "'";
        break;
      case EventKind::inline_html:
        out += "tag'" + slice + "'";
        break;
      case EventKind::inline_math:
        out += "math'" + slice + "'";
        break;
      case EventKind::display_math:
        out += "display'" + slice + "'";
        break;
      case EventKind::footnote_reference:
        out += "ref(" + std::string(e.label) + ")@" + range;
        break;
      case EventKind::soft_break:
        out += "SB";
        break;
      // A hard break prints its range because it covers more than the newline: in "a  \nb" it is
      // 1-4, two spaces and the newline.
      case EventKind::hard_break:
        out += "HB@" + range;
        break;
      case EventKind::rule:
        out += "HR@" + range;
        break;
      case EventKind::task_marker:
        out += (e.checked ? "[x]@" : "[ ]@") + range;
        break;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string_view text;
  std::string_view expected;
};

// Used for the extension cases and the well-formedness checks; the other tests run with default
// options.
constexpr Options kAll{.tables = true,
                       .strikethrough = true,
                       .task_lists = true,
                       .math = true,
                       .wiki_links = true,
                       .footnotes = true};

// EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
void check(const Case& c, const Options& options) {
  EXPECT_EQ(trace(c.text, options), c.expected) << c.name << ": " << c.text;
}

TEST(MarkdownParse, Blocks) {
  // Offsets are bytes with an exclusive end, and a block's range takes in its final newline:
  // "hello\n" is a paragraph 0-6 around text 0-5. Containers start at their marker and their
  // content after it, so "- a\n- b\n" is a list 0-8 with items 0-4 and 4-8 and paragraphs 2-4 and
  // 6-8. A paragraph in a quote spans the markers of its later lines, though no text event covers
  // them.
  const Case cases[] = {
      {"empty text", "", ""},
      {"paragraph", "hello\n", "<p@0-6 'hello' >"},
      {"two paragraphs", "a\n\nb", "<p@0-2 'a' > <p@3-4 'b' >"},
      {"atx heading with closing run", "# Title #\n", "<h1@0-10 'Title' >"},
      {"atx heading indented", "  ### x", "<h3@0-7 'x' >"},
      {"seven hashes are text", "####### x", "<p@0-9 '####### x' >"},
      {"hash without space is text", "#x", "<p@0-2 '#x' >"},
      {"setext level 1", "Title\n===\n", "<h1@0-10 'Title' >"},
      {"setext level 2", "a\nb\n---\n", "<h2@0-8 'a' SB 'b' >"},
      {"rule", "***\n", "HR@0-4"},
      {"rule after paragraph needs blank line for dashes", "a\n\n---", "<p@0-2 'a' > HR@3-6"},
      {"fenced code", "```js\nx = 1\n```\nafter", "<fence@0-16 'x = 1\n' > <p@16-21 'after' >"},
      {"unclosed fence runs to the end", "~~~\na\n\nb", "<fence@0-8 'a\n' '\n' 'b' >"},
      {"indented code", "    code\n\n    more\n\n", "<indented@0-19 'code\n' '\n' 'more\n' >"},
      {"indented code cannot interrupt a paragraph", "a\n    b", "<p@0-7 'a' SB 'b' >"},
      {"block quote", "> a\n> b\n", "<quote@0-8 <p@2-8 'a' SB 'b' > >"},
      {"nested quotes", "> a\n> > b\n", "<quote@0-10 <p@2-4 'a' > <quote@6-10 <p@8-10 'b' > > >"},
      {"lazy continuation", "> a\nb\n", "<quote@0-6 <p@2-6 'a' SB 'b' > >"},
      {"bullet list", "- a\n- b\n", "<ul@0-8 <li@0-4 <p@2-4 'a' > > <li@4-8 <p@6-8 'b' > > >"},
      {"ordered list keeps its start", "3) a\n4) b",
       "<ol3@0-9 <li@0-5 <p@3-5 'a' > > <li@5-9 <p@8-9 'b' > > >"},
      {"changing the bullet starts a new list", "- a\n+ b",
       "<ul@0-4 <li@0-4 <p@2-4 'a' > > > <ul@4-7 <li@4-7 <p@6-7 'b' > > >"},
      {"nested list", "- a\n  - b\n",
       "<ul@0-10 <li@0-10 <p@2-4 'a' > <ul@6-10 <li@6-10 <p@8-10 'b' > > > > >"},
      {"only 1 may interrupt a paragraph", "a\n2. b", "<p@0-6 'a' SB '2. b' >"},
      {"list item with code inside", "- ```\n  x\n  ```\n",
       "<ul@0-16 <li@0-16 <fence@2-16 'x\n' > > >"},
      {"paragraph of definitions only", "[a]: /x\n", ""},
      {"html block ends at a blank line", "<div>\n*a*\n\nb",
       "<html@0-10 html'<div>\n' html'*a*\n' > <p@11-12 'b' >"},
      {"comment block ends at its closer", "<!-- a\n-->\nb",
       "<html@0-11 html'<!-- a\n' html'-->\n' > <p@11-12 'b' >"},
      {"a lone tag cannot interrupt a paragraph", "a\n<span>", "<p@0-8 'a' SB tag'<span>' >"},
      {"a block tag can", "a\n<div>", "<p@0-2 'a' > <html@2-7 html'<div>' >"},
      {"html inside a list item", "- <pre>\n  x</pre>\n- b",
       "<ul@0-21 <li@0-18 <html@2-18 html'<pre>\n' html'x</pre>\n' > > <li@18-21 <p@20-21 'b' > > "
       ">"},
  };
  for (const Case& c : cases) check(c, {});
}

TEST(MarkdownParse, Inlines) {
  // Neighbouring text events are not merged: a delimiter that stays text is an event of its own,
  // so "snake_case_name" gives five. In "*a**b*" the inner run could both open and close, and 1 +
  // 2 is a multiple of three, so it pairs with neither star and the outer two match. An escape
  // leaves its backslash out of the text event. Labels match without regard to case, so [r] finds
  // [R]. When links nest, the inner one wins and the outer brackets become text.
  const Case cases[] = {
      {"strong", "**bold**", "<p@0-8 <strong@0-8 'bold' > >"},
      {"emphasis in strong", "**a *b* c**", "<p@0-11 <strong@0-11 'a ' <em@4-7 'b' > ' c' > >"},
      {"triple run", "***x***", "<p@0-7 <em@0-7 <strong@1-6 'x' > > >"},
      {"underscore inside a word stays text", "snake_case_name",
       "<p@0-15 'snake' '_' 'case' '_' 'name' >"},
      {"rule of three", "*a**b*", "<p@0-6 <em@0-6 'a' '**' 'b' > >"},
      {"unmatched delimiters stay text", "**a", "<p@0-3 '**' 'a' >"},
      {"code span", "a `b*c*` d", "<p@0-10 'a ' code'`b*c*`' ' d' >"},
      {"double backtick code", "``a`b``", "<p@0-7 code'``a`b``' >"},
      {"unmatched backticks are text", "``a`", "<p@0-4 '``a`' >"},
      {"escape", "\\*x\\*", "<p@0-5 '*' 'x' '*' >"},
      {"soft break", "a\nb", "<p@0-3 'a' SB 'b' >"},
      {"hard break by spaces", "a  \nb", "<p@0-5 'a' HB@1-4 'b' >"},
      {"hard break by backslash", "a\\\nb", "<p@0-4 'a' HB@1-3 'b' >"},
      {"inline link with title", "[t](https://x.y \"T\")", "<p@0-20 <a(https://x.y)@0-20 't' > >"},
      {"link with angle destination", "[t](<a b>)", "<p@0-10 <a(a b)@0-10 't' > >"},
      {"empty destination", "[t]()", "<p@0-5 <a()@0-5 't' > >"},
      {"reference link", "[t][r]\n\n[R]: /u\n", "<p@0-7 <a(/u)@0-6 't' > >"},
      {"collapsed and shortcut references", "[r][] [r]\n\n[r]: /u",
       "<p@0-10 <a(/u)@0-5 'r' > ' ' <a(/u)@6-9 'r' > >"},
      {"undefined reference is text", "[t][nope]", "<p@0-9 '[' 't' ']' '[' 'nope' ']' >"},
      {"image", "![alt *x*](a.png)", "<p@0-17 <img(a.png)@0-17 'alt ' <em@6-9 'x' > > >"},
      {"no links in links", "[a [b](x)](y)", "<p@0-13 '[' 'a ' <a(x)@3-9 'b' > ']' '(y)' >"},
      {"autolink", "<https://a.b/c>", "<p@0-15 <a(https://a.b/c)@0-15 'https://a.b/c' > >"},
      {"email autolink", "<me@x.org>", "<p@0-10 <a(me@x.org)@0-10 'me@x.org' > >"},
      {"inline html", "a <b class=\"x\">c</b> <!-- n --> <?p?> <!X y>",
       "<p@0-44 'a ' tag'<b class=\"x\">' 'c' tag'</b>' ' ' tag'<!-- n -->' ' ' tag'<?p?>' ' ' "
       "tag'<!X y>' >"},
      {"not a tag", "a <1> <b c=> <b", "<p@0-15 'a <1> <b c=> <b' >"},
      {"link spanning lines", "[a\nb](u)", "<p@0-8 <a(u)@0-8 'a' SB 'b' > >"},
      {"emphasis in a quote keeps source offsets", "> *a\n> b*",
       "<quote@0-9 <p@2-9 <em@2-9 'a' SB 'b' > > >"},
  };
  for (const Case& c : cases) check(c, {});
}

TEST(MarkdownParse, Extensions) {
  const Case cases[] = {
      {"task items", "- [x] done\n- [ ] todo",
       "<ul@0-21 <li@0-11 <p@2-11 [x]@2-5 'done' > > <li@11-21 <p@13-21 [ ]@13-16 'todo' > > >"},
      {"a box needs a space after it", "- [x]done",
       "<ul@0-9 <li@0-9 <p@2-9 '[' 'x' ']' 'done' > > >"},
      {"a box outside a list is text", "[x] a", "<p@0-5 '[' 'x' ']' ' a' >"},
      {"strikethrough", "~~gone~~ ~x~", "<p@0-12 <del@0-8 'gone' > ' ' <del@9-12 'x' > >"},
      {"three tildes are text", "x ~~~a~~~", "<p@0-9 'x ' '~~~' 'a' '~~~' >"},
      {"table", "| a | b |\n|:-|--:|\n| 1 | *2* |\n",
       "<table@0-31 <thead@0-10 <td@1-4 'a' > <td@5-8 'b' > > "
       "<tr@19-31 <td@20-23 '1' > <td@24-29 <em@25-28 '2' > > > >"},
      {"escaped pipe stays in the cell", "a|b\n-|-\nx\\|y|z",
       "<table@0-14 <thead@0-4 <td@0-1 'a' > <td@2-3 'b' > > <tr@8-14 <td@8-12 'x' '|' 'y' > "
       "<td@13-14 'z' > > >"},
      {"inline and display math", "$x^2$ and $$\\sum *a*$$",
       "<p@0-22 math'$x^2$' ' and ' display'$$\\sum *a*$$' >"},
      {"prices are not math", "$5 and $6", "<p@0-9 '$5 and $6' >"},
      {"math needs its closer untouched by spaces", "$ a$ $a $", "<p@0-9 '$ a$ $a $' >"},
      {"footnote reference and definition", "a[^1]\n\n[^1]: note\n    more\n\nb",
       "<p@0-6 'a' ref(1)@1-5 > <fn(1)@7-27 <p@13-27 'note' SB 'more' > > <p@28-29 'b' >"},
      {"a footnote needs a label", "[^] [^a b]", "<p@0-10 '[' '^' ']' ' ' '[' '^a b' ']' >"},
      {"wiki link", "see [[Note A]]", "<p@0-14 'see ' <a(Note A)@4-14 'Note A' > >"},
      {"wiki link with text", "[[a b|*c*]]", "<p@0-11 <a(a b)@0-11 '*c*' > >"},
      {"no brackets inside a wiki link", "[[a[b]]", "<p@0-7 '[' '[' 'a' '[' 'b' ']' ']' >"},
      {"delimiter row must match the header", "a|b\n--|\n", "<p@0-8 'a|b' SB '--|' >"},
  };
  for (const Case& c : cases) check(c, kAll);
  // With strikethrough off the tildes do not split the text, so it is one event. Brackets still do
  // in the next check, because they are link syntax whatever the options.
  EXPECT_EQ(trace("~~a~~"), "<p@0-5 '~~a~~' >") << "strikethrough is off by default";
  EXPECT_EQ(trace("- [x] a"), "<ul@0-7 <li@0-7 <p@2-7 '[' 'x' ']' ' a' > > >");
}

TEST(MarkdownParse, ListsKnowWhetherTheyAreTight) {
  // A blank line between two items, or between two blocks of one item, makes a list loose; one
  // after the last item does not.
  const struct {
    std::string_view text;
    bool tight;
  } cases[] = {
      {"- a\n- b\n", true},
      {"- a\n\n- b\n", false},
      {"- a\n\n  b\n", false},
      {"- a\n- b\n\n", true},
  };
  for (const auto& c : cases) {
    const Document document = parse(c.text);
    // Guards the indexing below, since a failed ASSERT leaves the test at once. The first event is
    // the list's start, as the root has none.
    ASSERT_FALSE(document.events.empty()) << c.text;
    EXPECT_EQ(document.events[0].tag, Tag::list);
    EXPECT_EQ(document.events[0].tight, c.tight) << c.text;
  }
}

TEST(MarkdownParse, CollectsLinkReferenceDefinitions) {
  // Only two of the three candidates count: "[no]: /z" directly follows a paragraph line, and a
  // definition cannot interrupt a paragraph.
  const std::string_view text = "[Foo  Bar]: <a b> 'T'\n[x]:\n  /y\n\npara\n[no]: /z";
  const Document document = parse(text);
  ASSERT_EQ(document.definitions.size(), 2u);
  // The label is lower-cased and its two spaces become one. The end, 21, lies before the newline.
  EXPECT_EQ(document.definitions[0],
            (LinkDefinition{
                .label = "foo bar", .destination = "a b", .title = "T", .start = 0, .end = 21}));
  EXPECT_EQ(document.definitions[1].destination, "/y");
  // A destination may stand on the line after its label; the range then spans both lines, again
  // without the last newline.
  EXPECT_EQ(text.substr(document.definitions[1].start,
                        document.definitions[1].end - document.definitions[1].start),
            "[x]:\n  /y");
}

TEST(MarkdownParse, FencedCodeKeepsItsInfoString) {
  const Document document = parse("```rust  \nfn\n```");
  ASSERT_FALSE(document.events.empty());
  // The two spaces after "rust" are not part of the info string.
  EXPECT_EQ(document.events[0].info, "rust");
}

// Every start has an end with the same tag and range, ranges stay inside the
// text and inside their parent, whatever the input.
void expect_well_formed(std::string_view text) {
  // All the extensions of kAll are on, so that as many constructs as possible can meet in one
  // input.
  const Document document = parse(text, kAll);
  // A stack of the open start events. The pointers stay valid because the document is not changed
  // during the loop.
  std::vector<const Event*> open;
  for (const Event& e : document.events) {
    ASSERT_LE(e.start, e.end) << text;
    ASSERT_LE(e.end, text.size()) << text;
    // Checked before the push below, so a start event is compared with its container and not with
    // itself; an end event is compared with its own start.
    if (!open.empty()) {
      ASSERT_GE(e.start, open.back()->start) << text;
      ASSERT_LE(e.end, open.back()->end) << text;
    }
    if (e.kind == EventKind::start) open.push_back(&e);
    // An end has to close the innermost open element. The check for an empty stack comes first
    // because back() on an empty vector is undefined.
    if (e.kind == EventKind::end) {
      ASSERT_FALSE(open.empty()) << text;
      ASSERT_EQ(open.back()->tag, e.tag) << text;
      ASSERT_EQ(open.back()->start, e.start) << text;
      open.pop_back();
    }
  }
  ASSERT_TRUE(open.empty()) << text;
}

TEST(MarkdownParse, HostileInputStaysBoundedAndWellFormed) {
  // Long runs of openers, mostly without closers, where a parser that rescans the rest of the text
  // for each one would take quadratic time, or one that recurses for each would run out of stack.
  // No time limit is asserted, so slowness shows only in how long the test runs.
  const std::string inputs[] = {
      std::string(100000, '>') + " x",
      std::string(100000, '*') + "a",
      "*a " + std::string(50000, '_') + std::string(50000, '*'),
      std::string(100000, '['),
      std::string(50000, '[') + std::string(50000, ']'),
      std::string(100000, '`'),
      [] {
        // Run lengths cycle from 1 to 50, so 49 runs of other lengths lie between a run and the
        // next one of its own length.
        std::string s;
        for (int i = 0; i < 5000; ++i) s += std::string(i % 50 + 1, '`') + "x";
        return s;
      }(),
      [] {
        // There is no ")" anywhere, so none of the 20,000 attempts can end as an inline link.
        std::string s;
        for (int i = 0; i < 20000; ++i) s += "[a](\"";
        return s;
      }(),
      [] {
        // Each line is indented one space more than the line before, up to 599, which tries list
        // nesting and deep indentation together.
        std::string s;
        for (int i = 0; i < 600; ++i) s += std::string(static_cast<std::size_t>(i), ' ') + "- a\n";
        return s;
      }(),
      [] {
        // Ten thousand markers on one line, each of which could open a list inside the item before
        // it.
        std::string s;
        for (int i = 0; i < 10000; ++i) s += "- ";
        return s + "x";
      }(),
      std::string("\r\n\t- \t> \t```\r\n\0\t", 16),  // the NUL is part of the input
      [] {
        // Openers of comments, other HTML constructs and quoted attributes, none of which gets its
        // closer.
        std::string s;
        for (int i = 0; i < 20000; ++i) s += "<!-- <? <![CDATA[ <!X <a b=\" <a c='";
        return s;
      }(),
      [] {
        std::string s;
        for (int i = 0; i < 20000; ++i) s += "$a $$b [[c ";
        return s;
      }(),
  };
  // A failed ASSERT returns only from expect_well_formed, so the remaining inputs are still tried.
  for (const std::string& input : inputs) expect_well_formed(input);

  // Nesting past the limit reads as text instead of opening containers.
  const Document deep = parse(std::string(1000, '>') + " x");
  std::size_t quotes = 0;
  // Counts starts only, since an end event carries the same tag.
  for (const Event& e : deep.events)
    if (e.kind == EventKind::start && e.tag == Tag::block_quote) ++quotes;
  EXPECT_LT(quotes, kMaxNesting);
}

TEST(MarkdownParse, RandomMarkdownIsWellFormed) {
  // Pieces of markup rather than random bytes, so that half-finished and overlapping constructs
  // come up often.
  const std::string_view pieces[] = {
      "*",  "**",  "_",     "~~",   "`",   "[",         "]",       "(",        ")",    "![",
      "<",  ">",   "> ",    "- ",   "1. ", "# ",        "\n",      "\n\n",     "    ", "\t",
      "|",  "-|-", "a",     "b c",  "\\",  "[x] ",      "```",     "http://a", "$",    "$$",
      "[[", "]]",  "<div>", "<!--", "-->", "<b x='1'>", "[r]: /u", "===",      "---"};
  // The seed is fixed and the standard defines this generator's sequence, so a failing round comes
  // back on the next run. Using % instead of a library distribution keeps the texts the same
  // across standard libraries.
  std::mt19937 random(40);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Between 0 and 39 pieces, so the empty text is tried as well.
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    expect_well_formed(text);
    // Stops at the first bad text, because the ASSERT inside the helper does not end this loop.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kiv::markdown
