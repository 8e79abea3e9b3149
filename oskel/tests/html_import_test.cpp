/*
 * Tests the conversion between HTML and the edit model in both directions, mostly by tables of
 * literal input and exact expected output. Import cases compare the text, line entries and marks;
 * export cases compare the HTML written for a range of a model. Reference decoding, attribute
 * lookup and the link filter are tested on their own, and the last test feeds an export back
 * through the import.
 */
#include "oskel/html_import.h"

#include <gmock/gmock.h>

#include "oskel/html_export.h"

namespace oskel {
namespace {

// Expected line entries, each a kind and a nesting level in one 16-bit value. Those made without a
// level use the default of line_entry.
uint16_t para = line_entry(LineKind::paragraph);
uint16_t bullet(uint8_t level = 0) {
  return line_entry(LineKind::bullet, level);
}
uint16_t numbered = line_entry(LineKind::numbered);
uint16_t quote = line_entry(LineKind::quote);
uint16_t code = line_entry(LineKind::code);

// Takes the text last, unlike EditMark itself, so that marks without one can leave it out. For a
// link the text is the target, for a pill its identifier.
EditMark mark(MarkKind kind, uint64_t start, uint64_t end, std::string text = {}) {
  return EditMark{kind, std::move(text), start, end};
}

struct ImportCase {
  std::string html;
  std::string text;
  // One entry per line of text. Five nested lists still give level 3, the deepest level, and an
  // item outside a list is a plain paragraph.
  std::vector<uint16_t> lines;
  std::vector<uint32_t> continued = {};
  // Offsets into the text, with the end left out. In "abc" with a normal-weight span around "b",
  // strong splits into 0 to 1 and 2 to 3. Weight 700 is strong and 550 is not.
  std::vector<EditMark> marks = {};
};

// Script and style contents vanish, and an unclosed comment swallows the rest. References that are
// unknown or name a surrogate stay as written, and each of the two invalid bytes becomes U+FFFD.
// Spaces at the start of a paragraph go, one at its end stays, and those between blocks make no
// line.
TEST(ImportHtml, ReadsBlocksLinesAndMarks) {
  // A link target is judged after its references are decoded, so "&#106;avascript:x" leaves plain
  // text without a mark. A tab inside the scheme does not stop "HT\tTPS:" from being accepted, and
  // the mark keeps the target with that tab.
  const ImportCase cases[] = {
      {"<p>a</p><p>b</p>", "a\nb", {para, para}},
      {"<p>a<br>b</p>", "a\nb", {para, para}, {1}},
      {"<p>a<br></p>", "a", {para}},
      {"<p>a<br><br>b</p>", "a\n\nb", {para, para, para}, {1, 2}},
      {"<br><p>x</p>", "\nx", {para, para}},
      {"<ul><li>a</li><ul><li>b</li></ul></ul>", "a\nb", {bullet(0), bullet(1)}},
      {"<ul><ul><ul><ul><ul><li>deep</li></ul></ul></ul></ul></ul>", "deep", {bullet(3)}},
      {"<ol><li>x</li></ol>", "x", {numbered}},
      {"<li>x</li>", "x", {para}},
      {"<blockquote>q</blockquote>", "q", {quote}},
      {"<blockquote><ul><li>i</li></ul></blockquote>", "i", {bullet()}},
      {"<pre><code>\nx\ny\n</code></pre>", "x\ny", {code, code}},
      {"<p><code>c</code></p>", "c", {para}, {}, {mark(MarkKind::code, 0, 1)}},
      {"<b>a</b> <i>b</i>",
       "a b",
       {para},
       {},
       {mark(MarkKind::strong, 0, 1), mark(MarkKind::em, 2, 3)}},
      {"<span style=\"font-weight: 700\">w</span>",
       "w",
       {para},
       {},
       {mark(MarkKind::strong, 0, 1)}},
      {"<b>a<span style='font-weight:normal'>b</span>c</b>",
       "abc",
       {para},
       {},
       {mark(MarkKind::strong, 0, 1), mark(MarkKind::strong, 2, 3)}},
      {"<p> a </p>", "a ", {para}},
      {"<a href=\"javascript:alert(1)\">x</a>", "x", {para}},
      {"<a href=\"HT\tTPS://x.org\">x</a>",
       "x",
       {para},
       {},
       {mark(MarkKind::link, 0, 1, "HT\tTPS://x.org")}},
      {"<a href=\"notes/a.md\">x</a>", "x", {para}, {}, {mark(MarkKind::link, 0, 1, "notes/a.md")}},
      {"<a href=\"&#106;avascript:x\">x</a>", "x", {para}},
      {"<span data-pill=\"user:&amp;7 \">Anna</span>",
       "Anna",
       {para},
       {},
       {mark(MarkKind::pill, 0, 4, "user:&7 ")}},
      {"a &amp; b &unknown; c", "a & b &unknown; c", {para}},
      {"&#x1F600;", "\xF0\x9F\x98\x80", {para}},
      {"&#xD800;", "&#xD800;", {para}},
      {"x <b", "x <b", {para}},
      {"<b/>text", "text", {para}, {}, {mark(MarkKind::strong, 0, 4)}},
      {"a<script>no</script><style>p{}</style>b", "ab", {para}},
      {"a<!-- b", "a", {para}},
      {"<p>x</p>\n  <p>y</p>", "x\ny", {para, para}},
      {"<h2>T</h2>body", "T\nbody", {para, para}, {}, {mark(MarkKind::strong, 0, 1)}},
      // An item takes its list's kind even inside "pre".
      {"<pre><ul><li>x</li></ul></pre>", "x", {bullet()}},
      {"<b><span style=\"font-weight: 550.0\">a</span>b</b>",
       "ab",
       {para},
       {},
       {mark(MarkKind::strong, 1, 2)}},
      {"<i>a</i> <p", "a <p", {para}, {}, {mark(MarkKind::em, 0, 1)}},
      {"a\xFF\xC3"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b",
       {para}},
  };
  for (const ImportCase& c : cases) {
    EditModel model = import_html(c.html);
    EXPECT_EQ(model.text, c.text) << c.html;
    EXPECT_EQ(model.line_kinds, c.lines) << c.html;
    EXPECT_EQ(model.continued_lines, c.continued) << c.html;
    EXPECT_EQ(model.marks, c.marks) << c.html;
    EXPECT_TRUE(model.rich);
    // The caret goes to the end of the imported text, counted in bytes.
    EXPECT_EQ(model.caret, model.text.size());
  }
}

// A '<' without a '>' ends the markup: the rest is kept as written, with only
// its references decoded, and starts no line of its own.
TEST(ImportHtml, AnUnclosedTagKeepsTheRestAsWritten) {
  // In the first case the rest joins the line of "a", though its paragraph was closed; the second
  // line comes from the newline in the rest. In the second case the tab before "<" becomes a
  // space, while the one after it is kept.
  const ImportCase cases[] = {
      {"<p>a</p><b  c\n d &amp; e", "a<b  c\n d & e", {para, para}},
      {"x\t<y\x01\tz", "x <y\x01\tz", {para}},
      {"<b>k</b><p>m <", "k\nm <", {para, para}, {}, {mark(MarkKind::strong, 0, 1)}},
  };
  for (const ImportCase& c : cases) {
    EditModel model = import_html(c.html);
    EXPECT_EQ(model.text, c.text) << c.html;
    EXPECT_EQ(model.line_kinds, c.lines) << c.html;
    EXPECT_EQ(model.marks, c.marks) << c.html;
  }
}

TEST(ImportHtml, DecodesReferencesAndAttributes) {
  // Names match in all lower or all upper case, but the mixed "&Lt;" below does not. A plus sign
  // before the digits is accepted, so "&#x+41;" gives "A".
  EXPECT_EQ(html_decode_text("&lt;&LT;&nbsp;&#65;&#x+41;&#+66;&bull;"),
            "<<\xC2\xA0"
            "AAB\xE2\x80\xA2");
  // 1114112 is 0x110000, one past the last code point, so the reference stays as written, as do
  // the malformed ones.
  EXPECT_EQ(html_decode_text("&Lt; & ;&#xZZ;&#1114112;"), "&Lt; & ;&#xZZ;&#1114112;");
  // The name matches without regard to case, spaces around "=" are skipped, and the value comes
  // back decoded.
  EXPECT_EQ(html_attr_value("class=x HREF = 'a&amp;b' ", "href"), "a&b");
  // A quote that is never closed takes the rest of the input. An attribute without a value gives
  // nullopt, and an unquoted value ends at a slash.
  EXPECT_EQ(html_attr_value("checked href=\"open", "href"), "open");
  EXPECT_EQ(html_attr_value("hidden", "hidden"), std::nullopt);
  EXPECT_EQ(html_attr_value("data-x=a/b", "data-x"), "a");
}

// In "a/b:c" the slash comes before the colon, so there is no scheme and the link is relative. An
// empty scheme, as in ":x", is refused, and so is a target that is empty or only whitespace.
TEST(LinkHref, AllowsOnlyWebMailPhoneAndRelative) {
  for (const char* good :
       {"https://x.org", "HTTP://x", "mailto:a@b", "tel:+1", "notes/a.md", "#top", "?q=1", "a/b:c"})
    EXPECT_TRUE(is_allowed_link_href(good)) << good;
  for (const char* bad : {"", " \t", "javascript:x", "JaVa\nScript:x", "file:///etc/passwd",
                          "data:text/html,x", ":x", "vbscript:x"})
    EXPECT_FALSE(is_allowed_link_href(bad)) << bad;
}

// Sets just these four fields and leaves the others at their defaults. The caller must give one
// entry in lines for each line of text, as nothing here checks it.
EditModel model_of(std::string text, std::vector<uint16_t> lines,
                   std::vector<uint32_t> continued = {}, std::vector<EditMark> marks = {}) {
  EditModel model;
  model.text = std::move(text);
  model.line_kinds = std::move(lines);
  model.continued_lines = std::move(continued);
  model.marks = std::move(marks);
  return model;
}

struct ExportCase {
  EditModel model;
  // A half-open range of offsets into the text. An empty range in a paragraph writes nothing, but
  // in a bullet it still writes an empty item. Range 3 to 7 of "one\ntwo" starts at the line
  // break, and the empty piece of "one" is left out.
  uint64_t start, end;
  std::string html;
};

// Overlapping marks are cut into runs so that tags nest: strong 0 to 3 with em 2 to 3 closes
// strong at 2 and opens it again around em. A link goes outside strong whatever their order in the
// model. Code lines drop their marks, and a pill cut by the range, or a link with a refused
// target, keeps only its text.
TEST(ExportHtml, WritesBlocksListsAndMarks) {
  // A nested list sits directly inside its parent list, beside the items. A first line at level 2
  // opens three lists at once. A continued line that starts the range, as in 4 to 7, opens a block
  // of its own.
  const ExportCase cases[] = {
      {model_of("hello", {para}), 1, 4, "<p>ell</p>"},
      {model_of("hello", {para}), 2, 2, ""},
      {model_of("x", {bullet()}), 1, 1, "<ul><li></li></ul>"},
      {model_of("one\ntwo", {para, para}), 3, 7, "<p>two</p>"},
      {model_of("one\ntwo", {para, para}, {1}), 0, 7, "<p>one<br>two</p>"},
      {model_of("one\ntwo", {para, para}), 0, 7, "<p>one</p><p>two</p>"},
      {model_of("one\ntwo", {para, para}, {1}), 4, 7, "<p>two</p>"},
      {model_of("a\n<b\nc", {code, code, code}, {}, {mark(MarkKind::strong, 0, 1)}), 0, 6,
       "<pre><code>a\n&lt;b\nc</code></pre>"},
      {model_of("a<b", {para}, {}, {mark(MarkKind::strong, 0, 3)}), 0, 3,
       "<p><strong>a&lt;b</strong></p>"},
      {model_of("a b", {para}, {}, {mark(MarkKind::strong, 0, 3), mark(MarkKind::em, 2, 3)}), 0, 3,
       "<p><strong>a </strong><strong><em>b</em></strong></p>"},
      {model_of("docs", {para}, {}, {mark(MarkKind::link, 0, 4, "https://x.org/?a=1&b=\"2\"")}), 0,
       4, "<p><a href=\"https://x.org/?a=1&amp;b=&quot;2&quot;\">docs</a></p>"},
      {model_of("docs", {para}, {},
                {mark(MarkKind::strong, 0, 4), mark(MarkKind::link, 0, 4, "https://x.org")}),
       0, 4, "<p><a href=\"https://x.org\"><strong>docs</strong></a></p>"},
      {model_of("run", {para}, {}, {mark(MarkKind::link, 0, 3, "javascript:alert(1)")}), 0, 3,
       "<p>run</p>"},
      {model_of("hi Anna", {para}, {}, {mark(MarkKind::pill, 3, 7, "user:7")}), 0, 7,
       "<p>hi <span data-pill=\"user:7\">Anna</span></p>"},
      {model_of("hi Anna", {para}, {}, {mark(MarkKind::pill, 3, 7, "user:7")}), 0, 5,
       "<p>hi An</p>"},
      {model_of("a\nb\nc", {bullet(0), bullet(1), bullet(0)}), 0, 5,
       "<ul><li>a</li><ul><li>b</li></ul><li>c</li></ul>"},
      {model_of("x", {line_entry(LineKind::numbered, 2)}), 0, 1,
       "<ol><ol><ol><li>x</li></ol></ol></ol>"},
      {model_of("a\nb", {bullet(0), line_entry(LineKind::numbered, 1)}), 0, 3,
       "<ul><li>a</li><ol><li>b</li></ol></ul>"},
      {model_of("q\nr", {quote, quote}, {1}), 0, 3, "<blockquote>q<br>r</blockquote>"},
  };
  for (const ExportCase& c : cases)
    EXPECT_EQ(edit_html_export(c.model, c.start, c.end), c.html) << c.model.text;
}

TEST(ExportHtml, ImportReadsTheExportBack) {
  // The link covers 10 to 14 and em 10 to 17, so the export has to split em at 14. Import must
  // join the two pieces again, or the marks would not compare equal.
  EditModel model = model_of(
      "Title\nsee docs for Anna\nfirst\nnested\nquoted\nint x;\nint y;",
      {para, para, bullet(0), line_entry(LineKind::numbered, 1), quote, code, code}, {},
      {mark(MarkKind::strong, 0, 5), mark(MarkKind::link, 10, 14, "https://x.org/a?b=1&c=2"),
       mark(MarkKind::em, 10, 17), mark(MarkKind::pill, 19, 23, "user:7")});
  EditModel back = import_html(edit_html_export(model, 0, model.text.size()));
  EXPECT_EQ(back.text, model.text);
  EXPECT_EQ(back.line_kinds, model.line_kinds);
  EXPECT_EQ(back.continued_lines, model.continued_lines);
  std::vector<EditMark> expected = model.marks;
  // Marks are compared in order, so the expected ones are sorted by start, then end, then kind:
  // the link ending at 14 comes before the em ending at 17.
  std::sort(expected.begin(), expected.end(), [](const EditMark& a, const EditMark& b) {
    return std::tie(a.start, a.end, a.kind) < std::tie(b.start, b.end, b.kind);
  });
  EXPECT_EQ(back.marks, expected);
}

}  // namespace
}  // namespace oskel
