/*
 * Checks the YAML block writer in three ways: against fixed expected texts, by a round trip
 * through the reader, and byte for byte against libyaml's emitter. write_entry puts one value into
 * the mapping {k: value}, so the style choice is tested where a value stands.
 * expect_rewrite_reads_back parses, writes, parses and writes again, then compares both the trees
 * and the texts. The generated tests seed their random numbers with constants, so a failing input
 * comes up again on the next run.
 */
#include "yaml/write.h"

#include <gtest/gtest.h>
#include <yaml.h>

#include <random>
#include <string>

#include "yaml/parse.h"
#include "yaml/resolve.h"

namespace kiv::yaml {
namespace {

// The key k needs no quotes, so what stands between `k: ` and the final newline is the writer's
// choice for the value alone.
std::string write_entry(const Node& value) {
  return write_block(Node::mapping({{Node::string("k"), value}}));
}

struct StringCase {
  std::string text;
  std::string written;  // the whole text for the mapping {k: text}
};

// The rows are grouped by what forces a style. A text that would resolve to null, a boolean or a
// number takes single quotes, while `yes` and `1.2.3` stay plain. Indicators depend on their
// place: `a:b` and `a#b` are plain, but `a: b` would read as a mapping and `a #b` would lose its
// end to a comment. Tabs, control characters and the breaks U+0085 and U+2028 need double quotes
// with escapes; other line breaks lead to a literal block.
TEST(YamlWrite, ChoosesTheStyleThatReadsBackAsTheSameString) {
  const StringCase cases[] = {
      {"calm", "k: calm\n"},
      {"", "k: ''\n"},
      {"~", "k: '~'\n"},
      {"null", "k: 'null'\n"},
      {"NULL", "k: 'NULL'\n"},
      {"true", "k: 'true'\n"},
      {"FALSE", "k: 'FALSE'\n"},
      {"yes", "k: yes\n"},
      {"2026", "k: '2026'\n"},
      {"-12", "k: '-12'\n"},
      {"0x1F", "k: '0x1F'\n"},
      {"0o17", "k: '0o17'\n"},
      {"0b101", "k: '0b101'\n"},
      {"1.5", "k: '1.5'\n"},
      {"1e3", "k: '1e3'\n"},
      {".inf", "k: '.inf'\n"},
      {"-.Inf", "k: '-.Inf'\n"},
      {".nan", "k: '.nan'\n"},
      {"0755", "k: '0755'\n"},
      {"+0755", "k: '+0755'\n"},
      {"1.2.3", "k: 1.2.3\n"},
      {"2026-03-14T09:26:53.589Z", "k: 2026-03-14T09:26:53.589Z\n"},
      {"a: b", "k: 'a: b'\n"},
      {"a:b", "k: a:b\n"},
      {"ends:", "k: 'ends:'\n"},
      {"a #b", "k: 'a #b'\n"},
      {"a#b", "k: a#b\n"},
      {"- x", "k: '- x'\n"},
      {"-x", "k: -x\n"},
      {"---", "k: '---'\n"},
      {"---x", "k: '---x'\n"},
      {"...", "k: '...'\n"},
      {"#tag", "k: '#tag'\n"},
      {"[a]", "k: '[a]'\n"},
      {"a[b]", "k: a[b]\n"},
      {"*ref", "k: '*ref'\n"},
      {"!x", "k: '!x'\n"},
      {"%x", "k: '%x'\n"},
      {"@x", "k: '@x'\n"},
      {"`x", "k: '`x'\n"},
      {"it's", "k: it's\n"},
      {"'quoted'", "k: '''quoted'''\n"},
      {"\"q\"", "k: '\"q\"'\n"},
      {" lead", "k: ' lead'\n"},
      {"trail ", "k: 'trail '\n"},
      {"tab\there", "k: \"tab\\there\"\n"},
      {"bell\a", "k: \"bell\\a\"\n"},
      {"cr\r", "k: \"cr\\r\"\n"},
      {"bom\xEF\xBB\xBF", "k: \"bom\\uFEFF\"\n"},
      {"ls\xE2\x80\xA8", "k: \"ls\\L\"\n"},
      {"nel\xC2\x85", "k: \"nel\\N\"\n"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "k: caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n"},
      {"party \xF0\x9F\x8E\x89", "k: party \xF0\x9F\x8E\x89\n"},
      {"nbsp\xC2\xA0x", "k: nbsp\xC2\xA0x\n"},
      {"buy stamps\nand tape", "k: |-\n  buy stamps\n  and tape\n"},
      {"one\n", "k: |\n  one\n"},
      {"one\n\n", "k: |+\n  one\n\n"},
      {"\n", "k: |2+\n\n"},
      {"a\n\nb", "k: |-\n  a\n\n  b\n"},
      {" indented\nx", "k: |2-\n   indented\n  x\n"},
      {"\nlead", "k: |2-\n\n  lead\n"},
      {"x\n  deeper", "k: |-\n  x\n    deeper\n"},
      {"- a\n- b", "k: |-\n  - a\n  - b\n"},
      {"a\n---\nb", "k: |-\n  a\n  ---\n  b\n"},
      {"space \nbreak", "k: \"space \\nbreak\"\n"},
      {"ends\nspace ", "k: \"ends\\nspace \"\n"},
      {"tab\tin\nblock", "k: \"tab\\tin\\nblock\"\n"},
      {"break\n space", "k: |-\n  break\n   space\n"},
  };
  // A literal block's header describes both ends of the text. `-` means no final newline, no sign
  // means exactly one, and `+` keeps more, so "one\n\n" gets `|+`; a lone "\n" also needs `+`, as
  // it has no content line to end. The digit 2 states the indentation when the text begins with a
  // space or a newline, because the reader would otherwise take it from the first line. A space
  // just before a newline or at the very end rules the block out.
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT, so one run reports each row that differs.
    EXPECT_EQ(write_entry(Node::string(c.text)), c.written) << "text: " << c.text;
  }
}

// A sequence under a key is not indented further: `- a` stands in the same column as `list`. A
// collection inside a sequence starts on the line of its dash and its later entries line up with
// the first, as `- - b` and `    - c` show. Empty collections have no entry to show, so they take
// the flow forms `[]` and `{}`.
TEST(YamlWrite, WritesCollectionsInBlockStyle) {
  // Node::plain text keeps its digits and stays unquoted; the same text as Node::string would come
  // out in quotes, like `1.5` in the table above.
  Node cost = Node::mapping({
      {Node::string("cleanup"), Node::mapping({{Node::string("cost"), Node::plain("0.00012")},
                                               {Node::string("model"), Node::string("gpt")}})},
      {Node::string("list"),
       Node::sequence({Node::string("a"), Node::sequence({Node::string("b"), Node::string("c")}),
                       Node::mapping({{Node::string("x"), Node::plain("1")},
                                      {Node::string("y"), Node::sequence()}}),
                       Node::string("two\nlines")})},
      {Node::string("empty"), Node::mapping()},
  });
  Node root = Node::mapping({{Node::string("cost"), cost},
                             {Node::string("images"), Node::sequence()},
                             {Node::string("tags"), Node::sequence({Node::string("x")})}});
  EXPECT_EQ(write_block(root),
            "cost:\n"
            "  cleanup:\n"
            "    cost: 0.00012\n"
            "    model: gpt\n"
            "  list:\n"
            "  - a\n"
            "  - - b\n"
            "    - c\n"
            "  - x: 1\n"
            "    y: []\n"
            "  - |-\n"
            "    two\n"
            "    lines\n"
            "  empty: {}\n"
            "images: []\n"
            "tags:\n"
            "- x\n");
}

// Quotes are what keeps the last two keys apart: plain 12 is a number and '12' is a string, and
// both may stand in one mapping. An empty plain scalar is spelled out as null, but with a tag the
// tag stands alone, as in `empty: !e`.
TEST(YamlWrite, KeepsTagsAndWritesNumbersAsRead) {
  Node tagged_map = Node::mapping({{Node::string("a"), Node::plain("1")}});
  tagged_map.tag = "!thing";
  Node tagged_list = Node::sequence({Node::string("x")});
  // Three spellings of a tag are covered: a local one such as !thing is written as it is, one
  // under tag:yaml.org,2002: shrinks to `!!`, and another full tag goes into `!<...>`. The `!!str`
  // before 12 already makes it a string, so no quotes are added.
  tagged_list.tag = "tag:example.com,2000:list";
  Node core = Node::plain("12");
  core.tag = "tag:yaml.org,2002:str";
  Node empty = Node::plain("");
  empty.tag = "!e";
  Node root = Node::mapping({{Node::string("hex"), Node::plain("0x1F")},
                             {Node::string("inf"), Node::plain("-.inf")},
                             {Node::string("nothing"), Node::plain("")},
                             {Node::string("tilde"), Node::plain("~")},
                             {Node::string("flag"), Node::boolean(true)},
                             {Node::string("map"), tagged_map},
                             {Node::string("list"), tagged_list},
                             {Node::string("core"), core},
                             {Node::string("empty"), empty},
                             {Node::plain("12"), Node::string("int key")},
                             {Node::string("12"), Node::string("string key")}});
  EXPECT_EQ(write_block(root),
            "hex: 0x1F\n"
            "inf: -.inf\n"
            "nothing: null\n"
            "tilde: ~\n"
            "flag: true\n"
            "map: !thing\n"
            "  a: 1\n"
            "list: !<tag:example.com,2000:list>\n"
            "- x\n"
            "core: !!str 12\n"
            "empty: !e\n"
            "12: int key\n"
            "'12': string key\n");
}

// Reads `text`, writes what it read and reads that again: the same tree.
void expect_rewrite_reads_back(const std::string& text) {
  auto first = parse_documents(text);
  if (!first || first->size() != 1) return;  // only what the reader accepts
  const std::string written = write_block((*first)[0]);
  auto again = parse_documents(written);
  // ASSERT leaves only this helper. That keeps the lines below from using a failed result, but a
  // caller that loops has to ask HasFailure() if it wants to stop.
  ASSERT_TRUE(again) << again.error().message << "\nread: " << text << "written: " << written;
  ASSERT_EQ(again->size(), 1u) << written;
  EXPECT_EQ((*again)[0], (*first)[0]) << "read: " << text << "written: " << written;
  // The second writing must also equal the first, so writing the same tree again and again doesn't
  // change the text.
  EXPECT_EQ(write_block((*again)[0]), written);
}

// Tags with "%XX" escapes used to be written decoded, so the note no longer read.
TEST(YamlWrite, WritesTagsSoThatTheyReadBackTheSame) {
  // The escapes stand before values, before a key, after `!!` and inside `!<...>`. Some decode to
  // characters that a tag can't hold raw, such as %00 and %20, others to ones with a meaning in
  // YAML, such as %2C for the comma and %21 for `!`.
  for (const char* text :
       {"x: !a%07b c\n", "!!%00 x\n", "x: !a%2Cb c\n", "x: !a%20b c\n", "x: !a%21b c\n",
        "!a%23b%25 x: y\n", "x: !<tag:a,b%20c!> d\n", "x: !!%E2%82%AC y\n", "x: !%21 y\n"})
    expect_rewrite_reads_back(text);

  // This tag is set in code and was never escaped. The space, the comma and the second `!` must be
  // escaped, while the first `!` has to stay because it opens a local tag.
  Node spaced = Node::plain("c");
  spaced.tag = "!a b,c!";
  EXPECT_EQ(write_entry(spaced), "k: !a%20b%2Cc%21 c\n");
}

TEST(YamlWrite, WritesGeneratedTagsSoThatTheyReadBackTheSame) {
  // Besides ordinary tag characters and YAML indicators, the pieces hold escapes for UTF-8
  // sequences of one to four bytes and broken ones: %FF is not UTF-8, %ZZ is not hexadecimal, and
  // %2 is cut short unless the next piece completes it, as `7` does to give %27. Tags the reader
  // refuses are skipped by the helper.
  const std::string_view pieces[] = {
      "a",   "Z",   "7",   "-",   "_",      ";",         "/",
      "?",   ":",   "@",   "&",   "=",      "+",         "$",
      ".",   "~",   "*",   "'",   "(",      ")",         "!",
      ",",   "[",   "]",   "#",   "%07",    "%20",       "%2C",
      "%21", "%25", "%00", "%3E", "%C3%A9", "%E2%82%AC", "%F0%9F%98%80",
      "%FF", "%ZZ", "%2",  "<",   ">",      "\\"};
  // The text before and after the pieces: local, `!!`, verbatim and a named handle.
  const std::string_view forms[][2] = {{"!", ""}, {"!!", ""}, {"!<", ">"}, {"!e!", ""}};
  std::mt19937 rng(51);
  for (int round = 0; round < 8000; ++round) {
    const auto& form = forms[rng() % std::size(forms)];
    std::string tag(form[0]);
    // Zero to five pieces, so a bare `!` or `!!` occurs as well. The form `!<` with the pieces a
    // and %20 gives `!<a%20>`.
    for (unsigned n = rng() % 6; n > 0; --n) tag += pieces[rng() % std::size(pieces)];
    tag += form[1];
    // The handle `!e!` means nothing until a %TAG directive declares it, and `---` must separate
    // directives from the content.
    const std::string directive = form[0] == "!e!" ? "%TAG !e! tag:e.org,2026:\n---\n" : "";
    // One tag is tried in three places: on a plain value, on a key and on a block sequence, where
    // the content starts on the next line.
    expect_rewrite_reads_back(directive + "k: " + tag + " v\n" + tag + " j: w\nl: " + tag +
                              "\n  - x\n");
    // Stops at the first bad tag instead of repeating similar failures for the remaining rounds.
    if (HasFailure()) return;
  }
}

// A key that is too long, has a line break or is a collection can't stand in front of `: ` on one
// line. It follows `? ` instead, and its value gets a line of its own that starts with `: `;
// nested collections begin right there, as in `: - a`.
TEST(YamlWrite, UsesExplicitKeysForLongOrMultiLineKeys) {
  std::string long_key(200, 'k');
  Node root = Node::mapping({{Node::string(long_key), Node::string("v")},
                             {Node::string("two\nlines"), Node::sequence({Node::string("a")})},
                             {Node::sequence({Node::string("x")}),
                              Node::mapping({{Node::string("b"), Node::string("c")}})}});
  std::string text = write_block(root);
  EXPECT_EQ(text, "? " + long_key + "\n: v\n? |-\n  two\n  lines\n: - a\n? - x\n: b: c\n");
  auto back = parse_documents(text);
  ASSERT_TRUE(back) << back.error().message;
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0], root);
}

// libyaml's own emitter, set up the way our writer behaves, as an oracle for
// the style choice and quoting of string values.
std::string libyaml_write(const std::string& text) {
  yaml_emitter_t emitter;
  yaml_emitter_initialize(&emitter);
  std::string out;
  // A lambda without captures converts to the C callback type, so `out` has to travel through the
  // `data` pointer. libyaml takes a return value of 0 as a write error.
  yaml_emitter_set_output(
      &emitter,
      [](void* data, unsigned char* buffer, size_t size) {
        static_cast<std::string*>(data)->append(reinterpret_cast<char*>(buffer), size);
        return 1;
      },
      &out);
  // Unicode output keeps é unescaped, and the width of -1 turns off line folding, so a long scalar
  // stays on one line.
  yaml_emitter_set_unicode(&emitter, 1);
  yaml_emitter_set_width(&emitter, -1);
  yaml_emitter_set_indent(&emitter, 2);
  yaml_event_t event;
  // The argument is evaluated before the call, so `event` is filled by the time it is emitted. The
  // emitter takes over the event's contents, which is why one variable serves for all of them
  // without yaml_event_delete.
  auto emit = [&](bool ok) { EXPECT_TRUE(ok && yaml_emitter_emit(&emitter, &event)); };
  auto scalar = [&](const std::string& value, yaml_scalar_style_t style) {
    // No tag is given, and both implicit flags are 1, so the emitter may leave the tag out in
    // plain and in quoted style.
    emit(yaml_scalar_event_initialize(
        &event, nullptr, nullptr, reinterpret_cast<yaml_char_t*>(const_cast<char*>(value.data())),
        static_cast<int>(value.size()), 1, 1, style));
  };
  // Events must nest: stream, document, mapping, then key and value, and the ends in reverse. The
  // 1 at the end of the document start makes it implicit, so no `---` is written.
  emit(yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING));
  emit(yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1));
  emit(yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE));
  scalar("k", YAML_ANY_SCALAR_STYLE);
  // libyaml's emitter doesn't check whether a plain text would resolve to a number or null, so
  // string_needs_quotes decides that here. A style is only a request: the emitter turns a literal
  // it can't use, as for "space \nbreak", into double quotes.
  yaml_scalar_style_t style = text.find('\n') != std::string::npos ? YAML_LITERAL_SCALAR_STYLE
                              : string_needs_quotes(text)          ? YAML_SINGLE_QUOTED_SCALAR_STYLE
                                                                   : YAML_ANY_SCALAR_STYLE;
  scalar(text, style);
  emit(yaml_mapping_end_event_initialize(&event));
  emit(yaml_document_end_event_initialize(&event, 1));
  emit(yaml_stream_end_event_initialize(&event));
  yaml_emitter_delete(&emitter);
  if (out.ends_with("...\n")) out.resize(out.size() - 4);
  return out;
}

TEST(YamlWrite, AgreesWithLibyamlsEmitterOnRandomTexts) {
  // Characters where the style rules differ; no astral or line-separator
  // characters, which libyaml escapes and we deliberately write as they are.
  const std::vector<std::string> alphabet = {"a",
                                             "b",
                                             "0",
                                             "1",
                                             " ",
                                             " ",
                                             "\n",
                                             "\n",
                                             ":",
                                             "#",
                                             "-",
                                             "'",
                                             "\"",
                                             "\\",
                                             "\t",
                                             "?",
                                             ",",
                                             "[",
                                             "{",
                                             "!",
                                             "&",
                                             "*",
                                             "|",
                                             ">",
                                             "%",
                                             "@",
                                             "`",
                                             ".",
                                             "~",
                                             "\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\r",
                                             "\x01",
                                             "\xC2\xA0"};
  std::mt19937 rng(7);
  for (int round = 0; round < 8000; ++round) {
    std::string text;
    int length = std::uniform_int_distribution<int>(0, 7)(rng);
    // Whole alphabet entries are drawn, not bytes, so multi-byte characters stay intact. Space and
    // newline are listed twice because their neighbours decide between block and quoted styles.
    for (int i = 0; i < length; ++i)
      text += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
    // The brackets in the message make leading and trailing spaces visible.
    ASSERT_EQ(write_entry(Node::string(text)), libyaml_write(text)) << "text: [" << text << "]";
  }
}

}  // namespace
}  // namespace kiv::yaml
