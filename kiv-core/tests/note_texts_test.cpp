/*
 * Checks the functions that turn note records into text: labels and search text for a note's
 * source, one text or one record made from several notes, the split between a summary and the
 * rest, and the test for bodies that say nothing. The cases call the functions directly and
 * compare whole strings, so spacing and blank lines are part of what they fix. Records come from
 * the note helper and are then changed field by field; no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include "kiv-core/format.h"

namespace kiv::core {
namespace {

// Records built without an id share "aaaaaa", so pass one where two notes must differ by id.
NoteRecord note(std::string body, std::string created, std::string id = "aaaaaa") {
  NoteRecord r;
  r.body = std::move(body);
  r.note.created = std::move(created);
  r.note.id = std::move(id);
  return r;
}

TEST(SourceTexts, LabelLinksAndPagesShortly) {
  struct Case {
    const char* url;
    const char* host;
  } hosts[] = {
      {"https://www.ExAmple.COM:8443/path?q=1", "example.com"},
      {"  http://user@Docs.Site.org#top ", "docs.site.org"},
      {"file:///home/ada/My%20File.pdf", "My File.pdf"},
      {"file:///home/ada/", ""},
      {"ftp://example.com/x", ""},
      {"example.com", ""},
  };
  for (const auto& c : hosts) EXPECT_EQ(url_host_label(c.url), c.host) << c.url;

  // The first separator ends the title, unless nothing would stand before it, as in " | Site". A
  // title may have 42 characters: 43 become 41 plus the ellipsis. In the last row the cut after 41
  // leaves a space at the end, which goes before the ellipsis is added.
  struct Title {
    std::string page;
    std::string title;
  } titles[] = {
      {"Article \xE2\x80\x94 Site \xC2\xB7 Blog", "Article"},
      {"Long article name | Site \xC2\xB7 X", "Long article name"},
      {"Docs - Product", "Docs"},
      {" | Site", " | Site"},
      {"No separators here", "No separators here"},
      {std::string(42, 'a'), std::string(42, 'a')},
      {std::string(43, 'a'), std::string(41, 'a') + "\xE2\x80\xA6"},
      {std::string(40, 'a') + "  " + std::string(5, 'b'), std::string(40, 'a') + "\xE2\x80\xA6"},
  };
  for (const auto& c : titles) EXPECT_EQ(short_page_title(c.page), c.title) << c.page;

  // The source "capture" gives way to the page title, while "voice" is kept as the label. A URL's
  // host wins over both.
  EXPECT_EQ(note_source_label("capture", "Docs | Product", ""), "Docs");
  EXPECT_EQ(note_source_label("capture", "", ""), "");
  EXPECT_EQ(note_source_label("voice", "", ""), "voice");
  EXPECT_EQ(note_source_label("Safari", "Page", "https://www.a.io/x"), "a.io");
  // With a URL the page title moves to a second line; without one it follows the source after a
  // middle dot. "capture" is left out here too.
  EXPECT_EQ(note_source_line("Safari", "Page", "https://a.io"),
            "Safari \xC2\xB7 https://a.io\nPage");
  EXPECT_EQ(note_source_line("capture", "", "https://a.io"), "https://a.io");
  EXPECT_EQ(note_source_line("note", "Page", ""), "note \xC2\xB7 Page");
  EXPECT_EQ(note_source_line("capture", "Page", ""), "Page");
  // Lower-casing reaches beyond ASCII, and the bare host is added after the URL. The literals are
  // split because "b" and "e" are hex digits and would be read as part of the \x escape.
  EXPECT_EQ(note_source_search_text("Capture",
                                    "\xC3\x9C"
                                    "ber",
                                    "https://A.io"),
            "capture \xC3\xBC"
            "ber https://a.io a.io");
}

TEST(MergedTexts, JoinNotesWithTheirSourcesAndImages) {
  NoteRecord a = note("# First\n\nbody a  ", "1");
  a.note.source = "Safari";
  a.note.url = "https://a.io";
  NoteRecord b = note("second", "2");
  b.note.images = {"/v/attachments/bbbbbb/1.png"};
  std::vector<NoteRecord> both = {a, b};
  // The heading is each note's title, and the body still follows in full, less its trailing
  // spaces. The image of the second note does not appear in this text.
  EXPECT_EQ(merged_notes_text(both),
            "## First\n\nSafari \xC2\xB7 https://a.io\n\n# First\n\nbody a\n\n---\n\n## "
            "second\n\nsecond");
  // For a single note the prompt has no title heading and starts with the source line, if there is
  // one; image paths go in a list at the end.
  EXPECT_EQ(agent_prompt_text(std::span(both).subspan(0, 1)),
            "Safari \xC2\xB7 https://a.io\n\n# First\n\nbody a");
  EXPECT_EQ(agent_prompt_text(std::span(both).subspan(1, 1)),
            "second\n\nImages:\n- /v/attachments/bbbbbb/1.png");
}

TEST(MergeNoteContent, OrdersByCreationAndKeepsSharedOrigins) {
  NoteRecord late = note("Later text", "2026-03-02", "bbbbbb");
  late.note.tags = {"b", "a"};
  late.note.transcript = " said later ";
  late.note.images = {"/2.png", ""};
  NoteRecord early = note("Drawing", "2026-03-01", "cccccc");
  early.note.tags = {"a", ""};
  early.note.pin = true;
  early.note.images = {"/1.png"};
  early.note.audio = {"/1.m4a"};
  // The later note stands first, so the image order below proves sorting by creation time. Empty
  // images and tags are dropped, and one pinned note pins the result.
  std::vector<NoteRecord> notes = {late, early};
  MergedNote merged = merge_note_content(notes);
  EXPECT_EQ(merged.body, "Later text");  // the placeholder adds nothing to a shared origin
  EXPECT_EQ(merged.images, (std::vector<std::string>{"/1.png", "/2.png"}));
  EXPECT_EQ(merged.audio, std::vector<std::string>{"/1.m4a"});
  EXPECT_EQ(merged.tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(merged.transcript, "said later");
  EXPECT_TRUE(merged.pin);

  // With two different URLs no single origin fits the result: url and source stay empty, and each
  // part carries its own source line instead.
  notes[0].note.url = "https://one.io";
  notes[1].note.url = "https://two.io";
  notes[1].body = "two\nlines";
  merged = merge_note_content(notes);
  EXPECT_EQ(merged.body, "https://two.io\n\ntwo\nlines\n\n---\n\nhttps://one.io\n\nLater text");
  EXPECT_EQ(merged.url, "");
  EXPECT_EQ(merged.source, "");

  // When all bodies are placeholders the earliest one is kept, trimmed, so the result is not
  // empty.
  std::vector<NoteRecord> placeholders = {note("Voice note", "2"), note(" drawing ", "1")};
  EXPECT_EQ(merge_note_content(placeholders).body, "drawing");
}

// The block needs a heading line of exactly "## Summary" and a later "---" line. If either is
// absent, the whole text comes back unchanged as the second part, with an empty summary.
TEST(SplitSummary, SplitsOnlyACompleteSummaryBlock) {
  EXPECT_EQ(split_summary("  ## Summary\n\nShort\n\n---\n\nRest\nmore"),
            (SummarySplit{"Short", "Rest\nmore"}));
  EXPECT_EQ(split_summary("## Summary\r\nA\r\n --- \r\nB"), (SummarySplit{"A", "B"}));
  EXPECT_EQ(split_summary("## Summary\n\nNo rule"), (SummarySplit{"", "## Summary\n\nNo rule"}));
  EXPECT_EQ(split_summary("## Summary of it\n---\nx"),
            (SummarySplit{"", "## Summary of it\n---\nx"}));
  EXPECT_EQ(split_summary("Body"), (SummarySplit{"", "Body"}));
}

// The whole trimmed body is compared without regard to case, so a second line or a plural "s"
// makes it real content.
TEST(PlaceholderBody, RecognisesTheWordsThatSayNothing) {
  for (const char* body : {"", "  ", "Annotation", " VOICE NOTE ", "untitled", "Drawing"})
    EXPECT_TRUE(is_placeholder_body(body)) << body;
  for (const char* body : {"Drawing\nmore", "Drawings", "note"})
    EXPECT_FALSE(is_placeholder_body(body)) << body;
}

}  // namespace
}  // namespace kiv::core
