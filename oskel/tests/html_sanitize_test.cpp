/*
 * Feeds small HTML fragments to sanitize_html and compares the whole returned string, so escaping,
 * quoting and dropped parts are pinned character by character. One table drives text, tags,
 * attributes, addresses, styles and comments through the same loop. NUL characters get a check of
 * their own, because a C string in the table would end at the first one. The second test uses an
 * input above the size limit, with a two-byte character placed right on the cut.
 */
#include "oskel/html_sanitize.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace oskel {
namespace {

struct Case {
  const char* input;
  const char* output;
};

TEST(SanitizeHtml, KeepsMarkupAndDropsWhatCanRunOrFetch) {
  // Near misses sit next to each other. "</scripty>" does not close a script, so
  // "<script>x</scripty>z</script>w" leaves only "w". An unquoted value takes the slash in
  // "src=x/>", while a space before it keeps the tag self-closing.
  const Case cases[] = {
      {"a < b", "a &lt; b"},
      {"1<2", "1&lt;2"},
      {"&amp; &lt;x", "&amp; &lt;x"},
      {"<script>x</script>y", "y"},
      {"<SCRIPT>x</Script >y", "y"},
      {"<script>x</scripty>z</script>w", "w"},
      {"<script>x", ""},
      {"a<script/>b</script>c", "ac"},
      {"<b>bold</b>", "<b>bold</b>"},
      {"<B CLASS=x>", "<b class=\"x\">"},
      {"<img src=x onerror=y>", "<img src=\"x\">"},
      {"<img src=x ONERROR=y />", "<img src=\"x\" />"},
      {"<img src=x/>", "<img src=\"x/\">"},
      {"<a href='javascript:alert(1)'>t</a>", "<a>t</a>"},
      {"<a href='java\tscript:alert(1)'>t</a>", "<a>t</a>"},
      {"<a href='java\nscript:alert(1)'>t</a>", "<a>t</a>"},
      {"<a href='JavaScript:alert(1)'>t</a>", "<a>t</a>"},
      {"<a href='&#106;&#x61;vascript&colon;alert(1)'>t</a>", "<a>t</a>"},
      {"<a href='&#0000106avascript:x'>t</a>", "<a>t</a>"},
      {"<a href='page?a=1&b=2'>", "<a>"},
      {"<a href='https://x.org/page?a=1&b=2'>", "<a href=\"https://x.org/page?a=1&b=2\">"},
      {"<a href='//evil.org/x'>", "<a>"},
      {"<a href='docs/x.html'>", "<a href=\"docs/x.html\">"},
      {"<img src=data:image/png;base64,AAAA>", "<img src=\"data:image/png;base64,AAAA\">"},
      {"<a href=data:image/png;base64,AAAA>", "<a>"},
      {"<img src='data:image/svg+xml;base64,AAAA'>", "<img>"},
      {"<img srcset='a.png 1x, data:image/png;base64,A,B 2x'>",
       "<img srcset=\"a.png 1x, data:image/png;base64,A,B 2x\">"},
      {"<img srcset='a.png 1x, data:image/svg+xml,x 2x'>", "<img>"},
      {"<img srcset=' '>", "<img>"},
      {"<p style=\"color:red\">", "<p style=\"color:red\">"},
      {"<p style=\"background:url(x)\">", "<p>"},
      {"<p style=\"width:expr/**/ession(1)\">", "<p>"},
      {"<p style=\"color:red/* open\">", "<p>"},
      {"<p style=\"a:&#x75;rl(x)\">", "<p>"},
      {"<style>p{color:red}</style>", "<style>p{color:red}</style>"},
      {"<style>@import 'x';</style>y", "y"},
      {"<!-- a --> b", " b"},
      {"x<!---->y<!-->z", "xyz"},
      {"a<!-- b --!>c", "ac"},
      {"x<!-- a", "x"},
      {"<![CDATA[x]]>y", "y"},
      {"<!DOCTYPE html>x<?php y ?>z", "xz"},
      {"a</ b>c</>d", "acd"},
      {"<textarea>t</textarea>", "t"},
      {"<form><input></form>", "<input>"},
      {"<span data-pill=\"user:7\">Anna</span>", "<span data-pill=\"user:7\">Anna</span>"},
      {"<b title='a\"<>&amp;'>", "<b title=\"a&quot;&lt;&gt;&amp;\">"},
      {"<b x$y=1 z=2>", "<b z=\"2\">"},
      {"<b title=\"open", ""},
      {"<iframe srcdoc=x></iframe >after", "after"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_html(c.input), c.output) << "input: " << c.input;
  // NUL characters go before anything is read.
  using namespace std::string_view_literals;
  // The sv literal carries its length, so the text after the first NUL reaches the function.
  // "<scr\0ipt>" is a script tag only once the NUL is gone, which is why the removal has to come
  // before tags are read.
  EXPECT_EQ(sanitize_html("a\0b<scr\0ipt>x</script>"sv), "ab");
}

TEST(SanitizeHtml, CutsLongInputOnACharacterBoundary) {
  std::string input(5 * 1024 * 1024, 'a');
  // The lead byte is the last one that fits and its continuation byte the first that does not, so
  // the cut has to step back one byte.
  input[kMaxSanitizedHtml - 1] = '\xC3';  // "é" straddles the limit
  input[kMaxSanitizedHtml] = '\xA9';
  std::string out = sanitize_html(input);
  EXPECT_EQ(out.size(), kMaxSanitizedHtml - 1);
  EXPECT_TRUE(kiv::is_valid_utf8(out));
}

}  // namespace
}  // namespace oskel
