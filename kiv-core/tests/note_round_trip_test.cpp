// Property: any record the reader can produce, written and read back, is the
// same record, and writing it again gives the same bytes.

#include <gtest/gtest.h>

#include <random>

#include "kiv-core/note.h"

namespace kiv::core {
namespace {

// Makes random records from a seed, so a failing round comes up again on the next run. It stays
// within what the reader can return: where a field has a rule, such as no empty list entries or a
// body that does not start with a line break, the generator keeps to it, since otherwise a record
// could differ after reading without any error in the writer.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  NoteRecord record() {
    NoteRecord r;
    std::string id;
    for (int i = 0; i < 6; ++i) id += "0123456789abcdefghijklmnopqrstuvwxyz"[below(36)];
    // The name carries the same id as the note, because the reader is given this name along with
    // the text.
    r.file_name = "2026-03-14-" + id + ".md";
    Note& n = r.note;
    n.id = id;
    n.archived = coin();
    n.done = coin();
    n.pin = coin();
    n.created = maybe_text();
    n.updated = coin() ? n.created : text();
    // Leaves updated empty only when created is empty too: created "a" with an empty draw for
    // updated gives "a" for both.
    if (n.updated.empty()) n.updated = n.created;
    n.due = maybe_text();
    n.reminded = maybe_text();
    n.section = maybe_text();
    n.source = maybe_text();
    n.url = maybe_text();
    n.page = maybe_text();
    n.transcript = maybe_text();
    n.tags = list();
    n.images = list();
    n.audio = list();
    n.suggested_tags = list();
    // Keys may be empty or repeat; a repeated key overwrites the first, so two draws can leave one
    // entry.
    for (int i = below(3); i > 0; --i) n.image_text[text()] = text();
    for (int i = below(4); i > 0; --i) {
      std::string key = text();
      if (key == "id" || key == "tags" || key == "pin") key += "_";
      n.extra[key] = value(0);
    }
    // Reader strips leading breaks of the body, so the body starts elsewhere.
    r.body = below(4) == 0 ? "" : "x" + text() + (coin() ? "\n" : "");
    return r;
  }

 private:
  // Gives 0 to n - 1; n must be at least 1, or the distribution gets an upper bound below its
  // lower one.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool coin() { return below(2) == 0; }

  std::string text() {
    // Pieces that YAML could take for something else when left unquoted: indicators, quotes,
    // breaks, and words that read as booleans, nulls or numbers. The NUL is built by length
    // because a "\0" literal would end up as an empty string.
    static const std::vector<std::string> pieces = {"a",
                                                    "Z",
                                                    "7",
                                                    "0",
                                                    " ",
                                                    " ",
                                                    "\n",
                                                    ":",
                                                    "#",
                                                    "-",
                                                    "---",
                                                    "'",
                                                    "\"",
                                                    "\\",
                                                    "\t",
                                                    "\r",
                                                    "true",
                                                    "null",
                                                    "~",
                                                    "1.5",
                                                    "0x",
                                                    "[",
                                                    "]",
                                                    "{",
                                                    "!",
                                                    "&",
                                                    "*",
                                                    "|",
                                                    ">",
                                                    "%",
                                                    "@",
                                                    "caf\xC3\xA9",
                                                    "\xE6\x97\xA5",
                                                    "\xF0\x9F\x8E\x89",
                                                    "\xEF\xBB\xBF",
                                                    "\xE2\x80\xA8",
                                                    "\xC2\x85",
                                                    std::string(1, '\0')};
    std::string out;
    // Up to five pieces are joined without a gap, so they form new traps: "0x" and "7" make "0x7",
    // which has to stay a string.
    for (int i = below(6); i > 0; --i) out += pieces[below(static_cast<int>(pieces.size()))];
    return out;
  }
  std::string maybe_text() { return coin() ? "" : text(); }

  std::vector<std::string> list() {
    std::vector<std::string> out;
    for (int i = below(4); i > 0; --i) {
      std::string t = text();
      // Empty entries are dropped, not drawn again, so a list may be shorter than its count.
      if (!t.empty()) out.push_back(t);
    }
    return out;
  }

  yaml::Node value(int depth) {
    // From depth 3 on only the three scalar cases can be drawn, which ends the recursion:
    // collections occur at depths 0 to 2.
    switch (below(depth > 2 ? 3 : 5)) {
      case 0:
        return yaml::Node::string(text());
      case 1: {
        static const char* numbers[] = {"1", "-2", "0.5", "1e3", "0x1F", "true", "null", ".inf"};
        return yaml::Node::plain(numbers[below(8)]);
      }
      case 2: {
        yaml::Node node = yaml::Node::string(text());
        node.tag = "!mine";
        return node;
      }
      case 3: {
        yaml::Node node = yaml::Node::sequence();
        for (int i = below(3); i > 0; --i) node.items.push_back(value(depth + 1));
        return node;
      }
      default: {
        yaml::Node node = yaml::Node::mapping();
        // The counter in the key keeps the keys of one mapping distinct even when text() gives the
        // same string twice: "k2" and "k1" already differ.
        for (int i = below(3); i > 0; --i)
          node.entries.push_back(
              {yaml::Node::string("k" + std::to_string(i) + text()), value(depth + 1)});
        return node;
      }
    }
  }

  // Each draw advances this, so a record depends on all draws before it; adding one changes every
  // later record.
  std::mt19937 rng_;
};

TEST(NoteFileRoundTrip, WriteThenReadGivesTheSameRecord) {
  Generator generate(20260314);
  for (int round = 0; round < 3000; ++round) {
    NoteRecord record = generate.record();
    std::string text = note_file_text(record);
    auto back = parse_note_file(record.file_name, text);
    ASSERT_TRUE(back) << text;
    // Compares the whole record, file name, body and extra keys included; the assertion stops at
    // the first bad round and prints its text.
    ASSERT_EQ(*back, record) << text;
    ASSERT_EQ(note_file_text(*back), text);
  }
}

}  // namespace
}  // namespace kiv::core

namespace kiv::core {
namespace {

// Hand-edited files can hold anything: damaged copies of a real note must
// read as a note or as unreadable, never crash, and what reads must write
// back to a file that reads the same.
TEST(NoteFileReader, SurvivesDamagedFiles) {
  Generator generate(99);
  // The edits have an engine of their own, so changing how they are drawn leaves the generated
  // records as they are.
  std::mt19937 rng(5);
  // Ends with a control character and a lone first byte of a two-byte UTF-8 character, so the
  // damaged text may not be valid UTF-8.
  const std::string noise = "-: \n\r\t'\"[]{}#&*!|>%@`,?\\~\x01\xC3";
  for (int round = 0; round < 3000; ++round) {
    NoteRecord record = generate.record();
    std::string text = note_file_text(record);
    for (int edits = 1 + rng() % 4; edits > 0; --edits) {
      // May be one past the last byte, where an insert is still valid; the other two edits skip
      // that place, so a round can leave the text unchanged.
      size_t at = rng() % (text.size() + 1);
      switch (rng() % 3) {
        case 0:
          text.insert(at, 1, noise[rng() % noise.size()]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = noise[rng() % noise.size()];
      }
    }
    auto damaged = parse_note_file(record.file_name, text);
    // Unreadable is an accepted outcome; the checks below are for what still reads as a note.
    if (!damaged) continue;
    auto again = parse_note_file(record.file_name, note_file_text(*damaged));
    ASSERT_TRUE(again) << text;
    // Bodies that start with line breaks lose them; everything else holds.
    EXPECT_EQ(again->note, damaged->note) << text;
  }
}

}  // namespace
}  // namespace kiv::core
