/*
 * Checks the parsing of Markdown into styled spans, and the lookup of links and images by position
 * or as lists. Span results are flattened into one string per text by describe, so a single
 * comparison covers kind, range, enclosing construct and order. Link results are compared as
 * source ranges with their targets. Further tests feed in unclosed constructs, invalid bytes and a
 * note of over 100,000 characters.
 */
#include "kiv-ui/md_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kiv::ui::MdLink;
using kiv::ui::MdSpan;
using kiv::ui::SpanKind;

// "kind'text'" per span, with "{construct}" when a mark's construct is wider
// and "hN" for headings; spans joined by spaces in list order.
std::string describe(std::string_view text) {
  std::string out;
  for (const MdSpan& span : kiv::ui::md_spans(text)) {
    if (!out.empty()) out += ' ';
    // The kind is printed as its enumerator's number, so reordering SpanKind changes the expected
    // strings throughout.
    out += std::to_string(static_cast<int>(span.kind));
    if (span.kind == SpanKind::heading) out += "h" + std::to_string(span.heading_level);
    out += "'" + std::string(text.substr(span.start, span.end - span.start)) + "'";
    // The construct is the whole range a mark belongs to. It is left out when it equals the span
    // itself, as for list markers and for the escape "\*".
    if (span.construct_start != span.start || span.construct_end != span.end)
      out += "{" +
             std::string(
                 text.substr(span.construct_start, span.construct_end - span.construct_start)) +
             "}";
  }
  return out;
}

TEST(MdSpans, StyleEachConstructAndItsMarks) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // Content spans come first and marks follow, each group in text order: "**bold**" gives the bold
  // text, then both "**" marks with the whole construct in braces. A heading span stops before its
  // newline, and "===" gives level one to the line above. A "==" pair with a space on its inner
  // side makes no highlight. An image target may contain spaces, while an image without alt text
  // becomes a single mark.
  const Case cases[] = {
      {"", ""},
      {"**bold**", "3'bold' 1'**'{**bold**} 1'**'{**bold**}"},
      {"# Title #", "2h1'# Title #' 1'# '{# Title #} 1'#'{# Title #}"},
      {"## Two\n", "2h2'## Two' 1'## '{## Two}"},
      {"Title\n===", "2h1'Title' 0'==='"},
      {"- [x] done", "7'done' 0'- ' 0'[x] '"},
      {"- [ ] todo", "0'- ' 0'[ ] '"},
      {"3) step", "0'3) '"},
      {"> a\n> > b", "6'> a\n> > b' 0'> ' 0'> ' 0'> '"},
      {"*em* ~~del~~", "4'em' 8'del' 1'*'{*em*} 1'*'{*em*} 1'~~'{~~del~~} 1'~~'{~~del~~}"},
      {"a `code` $x$", "5'code' 5'x' 1'`'{`code`} 1'`'{`code`} 1'$'{$x$} 1'$'{$x$}"},
      {"```js\nx\n```\n", "5'```js\nx\n```' 0'```js' 0'```'"},
      {"```\nhttps://a.b ==x== \\*\n```", "5'```\nhttps://a.b ==x== \\*\n```' 0'```' 0'```'"},
      {"see [text](https://a.b)",
       "9'text' 1'['{[text](https://a.b)} 1'](https://a.b)'{[text](https://a.b)}"},
      {"[[Note|shown]]", "9'shown' 1'[[Note|'{[[Note|shown]]} 1']]'{[[Note|shown]]}"},
      {"![alt](a.png) ![](b.png)",
       "9'alt' 1'!['{![alt](a.png)} 1'](a.png)'{![alt](a.png)} 0'![](b.png)'"},
      {"a[^1]\n\n[^1]: note", "9'[^1]' 0'[^1]:'"},
      {"| a | b |\n|---|---|\n| 1 | 2 |",
       "3'| a | b |' 0'|' 0'|' 0'|' 0'|' 0'|' 0'|' 0'|' 0'|' 0'|' 0'|---|---|'"},
      {"***\n", "0'***'"},
      {"a <b>x</b>", "0'<b>' 0'</b>'"},
      {"<div>\nx\n</div>\n", "0'<div>\nx\n</div>' 0'<div>' 0'x' 0'</div>'"},
      {"\\*not em\\*", "1'\\*' 1'\\*'"},
      {"==hi== and ==x==", "10'hi' 10'x' 1'=='{==hi==} 1'=='{==hi==} 1'=='{==x==} 1'=='{==x==}"},
      {"== x== ==x == ==", ""},
      {"[r]\n\n[r]: https://a.b \"T\"\n", "9'r' 1'['{[r]} 1']'{[r]} 0'[r]: https://a.b \"T\"'"},
      {"![my cat](my cat.png)",
       "9'my cat' 1'!['{![my cat](my cat.png)} 1'](my cat.png)'{![my cat](my cat.png)}"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

TEST(MdSpans, BareUrlsStopBeforeTrailingPunctuation) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // Closing brackets and full stops at the end are left out, and so is anything from a no-break
  // space on. A letter directly before the scheme prevents a match, underscores inside an address
  // start no emphasis, and an address in code stays code.
  const Case cases[] = {
      {"(see https://a.b/c).", "9'https://a.b/c'"},
      {"xhttps://a.b", ""},
      {"http://a.b/snake_case_name end", "9'http://a.b/snake_case_name'"},
      {"go https://a.b\u00a0then", "9'https://a.b'"},
      {"`https://a.b`", "5'https://a.b' 1'`'{`https://a.b`} 1'`'{`https://a.b`}"},
      {"httpx https", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

TEST(MdSpans, HostileTextGivesSpansInsideTheText) {
  std::string text;
  // Each line opens several constructs and closes none of the inline ones, so the parser meets a
  // long pile of unmatched openers.
  for (int i = 0; i < 200; ++i) text += "> - [x] **a `b ~~c [d](e ==f ![g](h i) |\n";
  // These two bytes can never occur in valid UTF-8.
  text += "\xff\xfe==";
  for (const MdSpan& span : kiv::ui::md_spans(text)) {
    // Empty spans are not allowed either, hence strictly less.
    ASSERT_LT(span.start, span.end);
    ASSERT_LE(span.end, text.size());
  }
}

TEST(MdLinkAt, FindsWebAndFileLinksUnderThePosition) {
  const std::string_view text =
      "[site](https://a.b/x) [mail](mailto:me@a.b) `https://c.d` [f](file:///tmp/n.md) "
      "bare http://e.f/g.\n```\nhttps://in.code\n```";
  struct Case {
    std::size_t position;
    std::optional<MdLink> expected;
  };
  // Both ends of a link count as on it: 21 is just behind the first link and still finds it, and
  // 97 still finds the bare address, while 98 is past the full stop. Positions 25 (a mailto link),
  // 47 (inline code) and 113 (a fenced block) find nothing.
  const Case cases[] = {
      {2, MdLink{0, 21, "https://a.b/x"}},
      {21, MdLink{0, 21, "https://a.b/x"}},
      {25, std::nullopt},
      {47, std::nullopt},
      {60, MdLink{58, 79, "file:///tmp/n.md"}},
      {90, MdLink{85, 97, "http://e.f/g"}},
      {97, MdLink{85, 97, "http://e.f/g"}},
      {98, std::nullopt},
      {113, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kiv::ui::md_link_at(text, c.position), c.expected) << c.position;
  // md_parse_blocks returns just the target of the link at the position, or nothing where
  // md_link_at finds none.
  EXPECT_EQ(kiv::ui::md_parse_blocks(text, 3), "https://a.b/x");
  EXPECT_EQ(kiv::ui::md_parse_blocks(text, 47), std::nullopt);
}

// In a long note the link under the caret is found across paragraphs of
// plain text, with its reference defined far away, and plain paragraphs
// between blank lines hold none.
TEST(MdLinkAt, FindsLinksInALongNoteOnlyWhereTheyAre) {
  std::string plain;
  while (plain.size() < 50'000) plain += "A plain paragraph with no link in it.\n\n";
  const std::string text = "[ref]: https://far.away/\n\n" + plain + "see [ref] and " +
                           "<https://a.b>\n  \nhttps://c.d/e\n\n" + plain;
  // The longer search string skips the definition at the very start, which also begins with
  // "[ref]".
  const std::size_t ref = text.find("[ref] and");
  const std::size_t angle = text.find("<https://a.b>");
  const std::size_t bare = text.find("https://c.d/e");
  // The range is that of the use in the text, while the target comes from the definition more than
  // 50,000 characters earlier.
  EXPECT_EQ(kiv::ui::md_link_at(text, ref + 2), (MdLink{ref, ref + 5, "https://far.away/"}));
  // The range of an angle-bracket link includes the brackets, 13 characters, but its target leaves
  // them out.
  EXPECT_EQ(kiv::ui::md_link_at(text, angle + 3), (MdLink{angle, angle + 13, "https://a.b"}));
  // This position is the very end of its line. The line of two spaces above it separates the
  // paragraphs just as an empty one would.
  EXPECT_EQ(kiv::ui::md_link_at(text, bare + 13), (MdLink{bare, bare + 13, "https://c.d/e"}));
  EXPECT_EQ(kiv::ui::md_link_at(text, 30'000), std::nullopt);
  EXPECT_EQ(kiv::ui::md_link_at(text, text.size()), std::nullopt);
  EXPECT_EQ(kiv::ui::markdown_links(plain), std::vector<MdLink>{});
  EXPECT_EQ(kiv::ui::md_image_refs(plain), std::vector<MdLink>{});
}

TEST(MdLinks, ListsLinksInTextOrder) {
  const std::string_view text = "[a](<x y>) and <https://b.c> ![img](i.png) [r]\n\n[r]: /z";
  // The image and the definition line are not listed. The reference [r] is listed under its
  // resolved target, and "x y" loses its angle brackets. Unlike the lookup by position, the list
  // accepts "/z", which is neither a web nor a file address.
  const std::vector<MdLink> expected = {{0, 10, "x y"}, {15, 28, "https://b.c"}, {43, 46, "/z"}};
  EXPECT_EQ(kiv::ui::markdown_links(text), expected);
}

TEST(MdImages, SpacedTargetsCountAsImages) {
  const std::string_view text = "![a](b.png)\n![my cat](  my cat.png ) ![a[b]](x y.png) ![c](d)";
  // The four numbers are the image's range and then its alt text's range: "my cat" lies at 14 to
  // 20. The first and last images have no space in their targets, and the third is left out
  // because of the brackets in its alt text.
  const std::vector<kiv::ui::SpacedImage> spaced = {{12, 36, 14, 20}};
  EXPECT_EQ(kiv::ui::md_spaced_images(text), spaced);
  // References combine ordinary and spaced images in text order, and the blanks around a spaced
  // target are trimmed.
  const std::vector<MdLink> refs = {{0, 11, "b.png"}, {12, 36, "my cat.png"}, {54, 61, "d"}};
  EXPECT_EQ(kiv::ui::md_image_refs(text), refs);
  EXPECT_TRUE(kiv::ui::md_spaced_images("```\n![a](b c)\n```").empty());
}

}  // namespace
