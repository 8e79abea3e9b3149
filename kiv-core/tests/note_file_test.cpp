/*
 * Checks the note file format in both directions: the exact text written for a record and the
 * record read from a text. The file name gives the id, YAML front matter between dashed lines
 * gives the fields, and the rest is the body. Writing follows one strict form, while reading
 * accepts much that a person may type by hand. Several tests write a record and read it again to
 * show that nothing is lost.
 */
#include <gtest/gtest.h>

#include "kiv-core/note.h"
#include "yaml/parse.h"

namespace kiv::core {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// NoteRecord. Inside the unnamed namespace below it would not be found, and failures would not
// print the file text.
void PrintTo(const NoteRecord& record, std::ostream* out) {
  *out << record.file_name << ":\n" << note_file_text(record);
}

namespace {

constexpr const char* kName = "2026-03-14-k3x9q2.md";

// A text that cannot be read is recorded as a failure and replaced by an empty record, so the
// remaining cases still run.
NoteRecord read(std::string_view content, std::string_view name = kName) {
  auto record = parse_note_file(name, content);
  EXPECT_TRUE(record) << content;
  return record.value_or(NoteRecord{});
}

// Only the pattern counts, not the calendar: "0000-99-99" passes because its places hold digits.
// Capitals are refused in the id and in the extension.
TEST(NoteFileName, AcceptsOnlyTheExactShape) {
  struct Case {
    const char* name;
    const char* id;  // nullptr: not a note file
  } cases[] = {
      {"2026-03-14-k3x9q2.md", "k3x9q2"},
      {"0000-99-99-000000.md", "000000"},
      {"notes.md", nullptr},
      {"2026-03-14-K3X9Q2.md", nullptr},
      {"2026-03-14-k3x9q.md", nullptr},
      {"2026-03-14-k3x9q22.md", nullptr},
      {"2026-03-14-k3x9q2.txt", nullptr},
      {"2026_03-14-k3x9q2.md", nullptr},
      {"2026-3a-14-k3x9q2.md", nullptr},
      {"2026-03-14-k3x9q-.md", nullptr},
      {"2026-03-14-k3x9q2.MD", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto id = note_id_from_file_name(c.name);
    // A null id marks a name that must be refused.
    if (c.id) {
      EXPECT_EQ(id, c.id) << c.name;
    } else {
      EXPECT_FALSE(id) << c.name;
    }
  }
}

TEST(NoteFileText, WritesTheVoiceNoteExampleByteForByte) {
  NoteRecord record;
  record.file_name = kName;
  record.note.created = "2026-03-14T09:26:53.589Z";
  record.note.id = "k3x9q2";
  record.note.pin = true;
  record.note.source = "voice";
  // Written bare, 2026 would read back as a number, so this tag gets quotes while "errands" does
  // not.
  record.note.tags = {"errands", "2026"};
  // Several lines without a final break are written as a "|-" block, which drops the break at its
  // end when read.
  record.note.transcript = "buy stamps\nand tape";
  record.note.updated = "2026-03-14T10:02:11.004Z";
  // The extras are added as priority, then mood, but are written in sorted order after the known
  // keys.
  record.note.extra["priority"] = yaml::Node::string("high");
  record.note.extra["mood"] = yaml::Node::string("calm");
  record.body = "Buy stamps and tape.";
  // Empty section, images and similar basic fields are still written, while audio, due, url and
  // other optional ones are left out when empty.
  const std::string expected =
      "---\n"
      "archived: false\n"
      "created: 2026-03-14T09:26:53.589Z\n"
      "done: false\n"
      "id: k3x9q2\n"
      "images: []\n"
      "pin: true\n"
      "section: ''\n"
      "source: voice\n"
      "tags:\n"
      "- errands\n"
      "- '2026'\n"
      "transcript: |-\n"
      "  buy stamps\n"
      "  and tape\n"
      "updated: 2026-03-14T10:02:11.004Z\n"
      "mood: calm\n"
      "priority: high\n"
      "---\n"
      "Buy stamps and tape.\n";
  EXPECT_EQ(note_file_text(record), expected);
  // Reading takes away the final break that writing added, so the body compares equal.
  EXPECT_EQ(read(expected), record);
}

TEST(NoteFileText, WritesEveryFieldInTheCanonicalOrder) {
  NoteRecord record;
  record.file_name = kName;
  Note& n = record.note;
  n.archived = true;
  n.audio = {"/v/attachments/k3x9q2/1-abcdef.m4a"};
  n.created = "c";
  n.done = true;
  n.due = "2026-03-15T08:00:00.000Z";
  n.id = "k3x9q2";
  n.images = {"/v/attachments/k3x9q2/2-abcdef.png"};
  // The map sorts its keys, so a.png is written before b.png although it was given second.
  n.image_text = {{"b.png", "two"}, {"a.png", "one"}};
  n.reminded = "2026-03-15T08:00:00.000Z";
  n.section = "work";
  n.source = "note";
  // The quotes in the output keep this a text; bare, it would read back as a boolean.
  n.suggested_tags = {"true"};
  n.url = "https://example.com/a?b=c#d";
  n.page = "Example: a page";
  // The final break belongs to the value, so the block is written with "|" and not "|-".
  n.transcript = "ends\n";
  n.updated = "u";
  // A plain node is written without quotes, so a number under an unknown key stays a number.
  n.extra["cost"] =
      yaml::Node::mapping({{yaml::Node::string("cleanup"), yaml::Node::plain("0.0001")}});
  // Keys are compared by their bytes, which puts the capital P before the small c of "cost".
  n.extra["Priority"] = yaml::Node::plain("1");
  // This extra must not appear in the output: a second "tags" key would make the file unreadable,
  // since duplicate keys are refused.
  n.extra["tags"] = yaml::Node::string("ignored: known keys win");
  // Breaks at the start are dropped and one break is added at the end, so "Hello\n" becomes
  // "Hello\n\n" in the file.
  record.body = "\n\nHello\n";
  EXPECT_EQ(note_file_text(record),
            "---\n"
            "archived: true\n"
            "audio:\n"
            "- /v/attachments/k3x9q2/1-abcdef.m4a\n"
            "created: c\n"
            "done: true\n"
            "due: 2026-03-15T08:00:00.000Z\n"
            "id: k3x9q2\n"
            "images:\n"
            "- /v/attachments/k3x9q2/2-abcdef.png\n"
            "image_text:\n"
            "  a.png: one\n"
            "  b.png: two\n"
            "pin: false\n"
            "reminded: 2026-03-15T08:00:00.000Z\n"
            "section: work\n"
            "source: note\n"
            "suggested_tags:\n"
            "- 'true'\n"
            "url: https://example.com/a?b=c#d\n"
            "page: 'Example: a page'\n"
            "tags: []\n"
            "transcript: |\n"
            "  ends\n"
            "updated: u\n"
            "Priority: 1\n"
            "cost:\n"
            "  cleanup: 0.0001\n"
            "---\n"
            "Hello\n\n");
}

// The reader ends the front matter at the first line that begins with three dashes, whatever
// follows them. A key such as "---x" at the start of a line would cut the file short there.
TEST(NoteFileText, QuotesValuesThatWouldStartAClosingLine) {
  NoteRecord record;
  record.file_name = kName;
  record.note.id = "k3x9q2";
  record.note.section = "---";
  record.note.extra["---x"] = yaml::Node::string("--- y");
  record.note.extra["z"] = yaml::Node::string("a\n---\nb");
  std::string text = note_file_text(record);
  EXPECT_NE(text.find("section: '---'\n"), std::string::npos);
  EXPECT_NE(text.find("'---x': '--- y'\n"), std::string::npos);
  // Block lines are indented by two spaces, so the dashes do not begin the line and need no
  // quotes.
  EXPECT_NE(text.find("z: |-\n  a\n  ---\n  b\n"), std::string::npos);
  EXPECT_EQ(read(text), record);
}

// One hand-written file with its expected body. The check is a plain function pointer, so the
// lambdas used for it cannot capture anything.
struct ReadCase {
  const char* what;
  const char* content;
  const char* body;
  void (*check)(const Note&);
};

TEST(NoteFileReader, ReadsHandEditedFilesLeniently) {
  // Only three dashes are taken as the closing line. What follows them on that line goes to the
  // body: "----" leaves "-", and "--- " leaves a space. Without a closing line the whole text is
  // the body and no field is read.
  const ReadCase cases[] = {
      {"no front matter", "Just a line\n", "Just a line",
       [](const Note& n) {
         // The id is taken from the file name, so a file without front matter still has one. The
         // times have no such source and stay empty.
         EXPECT_EQ(n.id, "k3x9q2");
         EXPECT_EQ(n.created, "");
         EXPECT_EQ(n.updated, "");
         EXPECT_TRUE(n.tags.empty());
       }},
      {"front matter id never wins", "---\nid: zzzzzz\n---\nx\n", "x",
       [](const Note& n) { EXPECT_EQ(n.id, "k3x9q2"); }},
      {"yes is not a boolean", "---\npin: yes\ndone: 1\narchived: True\n---\n", "",
       [](const Note& n) {
         // Only the words for true and false count as booleans, with "True" accepted; "yes" and 1
         // leave the field false.
         EXPECT_FALSE(n.pin);
         EXPECT_FALSE(n.done);
         EXPECT_TRUE(n.archived);
       }},
      {"numbers are not texts", "---\npage: 12\nsource: true\nurl: ~\n---\n", "",
       [](const Note& n) {
         // A number, a boolean and a null are not turned into text here, unlike for the section
         // below.
         EXPECT_EQ(n.page, "");
         EXPECT_EQ(n.source, "");
         EXPECT_EQ(n.url, "");
       }},
      {"section takes numbers and booleans",
       "---\nsection: 2024\nimage_text: {a.png: 0x1F, b.png: false, c.png: ~, d.png: [x], 7: "
       "dropped}\n---\n",
       "",
       [](const Note& n) {
         EXPECT_EQ(n.section, "2024");
         // Values become text by their meaning: 0x1F is 16 + 15, so "31". A null or a list gives
         // an empty text, and the entry with the number 7 as its key is dropped.
         EXPECT_EQ(n.image_text,
                   (std::map<std::string, std::string>{
                       {"a.png", "31"}, {"b.png", "false"}, {"c.png", ""}, {"d.png", ""}}));
       }},
      {"section drops tagged values",
       "---\nsection: !x work\ncreated: !x 2026\nurl: !x site\n---\n", "",
       [](const Note& n) {
         // An unknown tag makes section and created ignore the value, while url still takes its
         // text.
         EXPECT_EQ(n.section, "");
         EXPECT_EQ(n.created, "");
         EXPECT_EQ(n.url, "site");
       }},
      {"a single tag", "---\ntags: work\nimages: 3.5\naudio: ''\n---\n", "",
       [](const Note& n) {
         // A single value counts as a list of one, and a number gives its text. An empty text
         // gives no entry at all.
         EXPECT_EQ(n.tags, std::vector<std::string>{"work"});
         EXPECT_EQ(n.images, std::vector<std::string>{"3.5"});
         EXPECT_TRUE(n.audio.empty());
       }},
      {"list items filtered",
       "---\ntags: [a, '', 3, null, true, [x], {y: 1}, !t z, !!str 0755]\n---\n", "",
       [](const Note& n) {
         // Empty, null, nested and unknown-tagged items fall out. The !!str tag keeps 0755 as
         // written instead of reading it as a number.
         EXPECT_EQ(n.tags, (std::vector<std::string>{"a", "3", "true", "0755"}));
       }},
      {"unknown keys kept whole",
       "---\nPriority: 1\n12: x\ncost: {a: [1, 2]}\n!t tagged: key\n---\n", "",
       [](const Note& n) {
         // Four keys are in the file but three are kept: 12 is a number, not a text, so it is
         // dropped.
         ASSERT_EQ(n.extra.size(), 3u);
         EXPECT_EQ(n.extra.begin()->first, "Priority");
         EXPECT_EQ(n.extra.at("Priority"), yaml::Node::plain("1"));
         EXPECT_TRUE(n.extra.at("cost").is_mapping());
         EXPECT_EQ(n.extra.at("tagged").text, "key");
       }},
      {"empty updated takes created", "---\ncreated: '2026'\nupdated: ''\n---\n", "",
       [](const Note& n) { EXPECT_EQ(n.updated, "2026"); }},
      {"empty front matter", "---\n---\nBody\n", "Body", [](const Note&) {}},
      {"front matter that is a list", "---\n- a\n- b\n---\nBody", "Body",
       [](const Note& n) { EXPECT_TRUE(n.extra.empty()); }},
      {"scalar front matter", "---\njust text\n---\nBody", "Body", [](const Note&) {}},
      {"white space front matter", "---\n  \n\t\n---\n\n\nBody\n\n", "Body\n", [](const Note&) {}},
      {"four bytes never hold front matter", "---\n", "---", [](const Note&) {}},
      {"no closing line", "---\ntags: [a]\nbody\n", "---\ntags: [a]\nbody",
       [](const Note& n) { EXPECT_TRUE(n.tags.empty()); }},
      {"dashes on the closing line stay in the body", "---\npin: true\n----\nBody\n", "-\nBody",
       [](const Note& n) { EXPECT_TRUE(n.pin); }},
      {"closing line with trailing text", "---\npin: true\n--- \nBody\n", " \nBody",
       [](const Note& n) { EXPECT_TRUE(n.pin); }},
      {"document end marker", "---\npin: true\n...\n---\nBody\n", "Body",
       [](const Note& n) { EXPECT_TRUE(n.pin); }},
      {"comments and flow style",
       "---\n# by hand\ntags: [work, \"ideas\"]   # two\ncreated: 2026-03-14\n---\nBody\n", "Body",
       [](const Note& n) {
         EXPECT_EQ(n.tags, (std::vector<std::string>{"work", "ideas"}));
         EXPECT_EQ(n.created, "2026-03-14");
       }},
      {"folded and quoted transcript",
       "---\ntranscript: >\n  one\n  two\nsource: \"vo\\u00EDce\"\n---\n", "",
       [](const Note& n) {
         // A folded block turns the break between its lines into a space and keeps the one at its
         // end.
         EXPECT_EQ(n.transcript, "one two\n");
         // The literal is split because a hex escape takes every hex digit after it: "\xADce"
         // would be read as one number.
         EXPECT_EQ(n.source,
                   "vo\xC3\xAD"
                   "ce");
       }},
      {"aliases", "---\nsection: &s work\ncost: *s\n---\n", "",
       [](const Note& n) { EXPECT_EQ(n.extra.at("cost").text, "work"); }},
      {"byte-order mark and CRLF",
       "\xEF\xBB\xBF---\r\npin: true\r\ntags:\r\n- a\r\n---\r\nLine 1\r\nLine 2\r\n",
       "Line 1\r\nLine 2\r",
       [](const Note& n) {
         // Neither the byte-order mark before the dashes nor the carriage return after them may
         // hide the front matter.
         EXPECT_TRUE(n.pin);
         EXPECT_EQ(n.tags, std::vector<std::string>{"a"});
       }},
      {"byte-order mark without front matter", "\xEF\xBB\xBFHello\n", "Hello", [](const Note&) {}},
      {"leading breaks of the body", "---\npin: true\n---\r\n\r\n\nBody\r\n\n", "Body\r\n",
       [](const Note&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NoteRecord record = read(c.content);
    EXPECT_EQ(record.file_name, kName);
    EXPECT_EQ(record.body, c.body);
    c.check(record.note);
  }
}

TEST(NoteFileReader, RefusesUnreadableFrontMatter) {
  // Each of these fails as a whole instead of giving a note with empty fields. Duplicate keys
  // count at any depth, a second YAML document is refused, and a lone comment is refused although
  // empty front matter is accepted.
  const char* cases[] = {
      "---\n# only a comment\n---\nBody\n",      "---\ntags: [a\n---\nBody\n",
      "---\npin: true\npin: false\n---\n",       "---\ncost:\n  a: 1\n  a: 2\n---\n",
      "---\nextra: [{k: 1, k: 2}]\n---\n",       "---\na: 1\n...\nb: 2\n---\n",
      "---\ntitle: \"unterminated\n---\nBody\n", "---\na: *missing\n---\n",
  };
  for (const char* content : cases) {
    EXPECT_FALSE(parse_note_file(kName, content)) << content;
  }
  // The content is fine here; the name alone, which holds no id, makes the reading fail.
  EXPECT_FALSE(parse_note_file("notes.md", "Just a line\n"));
}

TEST(NoteFileRoundTrip, CrlfFileWrittenBackGetsItsFinalBreak) {
  NoteRecord record = read("\xEF\xBB\xBF---\r\nsource: note\r\n---\r\nA\r\nB\r\n");
  // The "\r" of the last line stays in the body, so the single "\n" added on writing restores the
  // full CRLF ending.
  EXPECT_EQ(record.body, "A\r\nB\r");
  std::string text = note_file_text(record);
  // The front matter is written with plain "\n" breaks, while the breaks inside the body stay as
  // they were.
  EXPECT_TRUE(text.ends_with("---\nA\r\nB\r\n")) << text;
  EXPECT_EQ(read(text), record);
}

}  // namespace
}  // namespace kiv::core
