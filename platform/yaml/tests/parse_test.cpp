/*
 * Checks the parser, the scalar rules and the writer through their public functions. Parser tests
 * feed literal YAML to parse_documents and look at the nodes or at parts of the error message; the
 * resolver test runs one table through both plain_scalar_type and number_text. The last test ties
 * the three together: random trees are written, read back, compared and written again.
 */
#include "yaml/parse.h"

#include <gtest/gtest.h>

#include <random>

#include "yaml/resolve.h"
#include "yaml/write.h"

namespace kiv::yaml {
namespace {

// ASSERT macros return without a value, so they can't be used in a function that returns a Node; a
// failure is recorded and a default Node returned instead.
Node only_document(std::string_view text) {
  auto documents = parse_documents(text);
  EXPECT_TRUE(documents) << documents.error().message;
  if (!documents || documents->size() != 1) {
    ADD_FAILURE() << "expected one document in: " << text;
    return {};
  }
  return (*documents)[0];
}

TEST(YamlParse, KeepsStylesTagsAndOrder) {
  Node root = only_document(
      "b: plain\n"
      "a: 'single'\n"
      "c: \"double\\tq\"\n"
      "d: |\n  lit\n"
      "e: >-\n  fold\n  ed\n"
      "f: !thing {x: 1}\n"
      "g: !!str 12\n"
      "h: ! 12\n"
      "i: [1, two]\n");
  ASSERT_TRUE(root.is_mapping());
  ASSERT_EQ(root.entries.size(), 9u);
  EXPECT_EQ(root.entries[0].key.text, "b");
  EXPECT_EQ(root.entries[1].value.style, ScalarStyle::single_quoted);
  EXPECT_EQ(root.entries[2].value.text, "double\tq");
  EXPECT_EQ(root.entries[2].value.style, ScalarStyle::double_quoted);
  EXPECT_EQ(root.entries[3].value.text, "lit\n");
  EXPECT_EQ(root.entries[3].value.style, ScalarStyle::literal);
  EXPECT_EQ(root.entries[4].value.text, "fold ed");
  EXPECT_EQ(root.entries[5].value.tag, "!thing");
  // value_type reports the unknown tag, untagged_type the mapping under it.
  EXPECT_EQ(value_type(root.entries[5].value), ValueType::tagged);
  EXPECT_EQ(untagged_type(root.entries[5].value), ValueType::mapping);
  // Both tags make 12 a string: !!str by its name, the bare ! by turning off resolution.
  EXPECT_EQ(value_type(root.entries[6].value), ValueType::string);
  EXPECT_EQ(value_type(root.entries[7].value), ValueType::string);
  EXPECT_EQ(root.entries[8].value.items[0].text, "1");
}

TEST(YamlParse, CountsDocuments) {
  struct Case {
    const char* text;
    size_t documents;
  } cases[] = {
      {"", 0},
      {"# only a comment\n", 0},
      {"a: 1\n", 1},
      {"---\na: 1\n...\n", 1},
      {"a: 1\n---\nb: 2\n", 2},
      {"--- x\n--- y\n--- z\n", 3},
      {"---\n", 1},
  };
  // A bare "---" opens a document even with nothing in it, while empty text and comments open
  // none.
  for (const auto& c : cases) {
    auto documents = parse_documents(c.text);
    ASSERT_TRUE(documents) << c.text;
    EXPECT_EQ(documents->size(), c.documents) << c.text;
  }
}

// For duplicate keys the position is that of the second key, and a scalar key is quoted as spelled
// there: "0x10" followed by "16" reports "16". Such pairs clash because keys are compared by
// value, not by spelling.
TEST(YamlParse, ReportsErrorsWithTheirLine) {
  struct Case {
    const char* text;
    const char* message_start;
  } cases[] = {
      {"a: 1\nb: [x\n", "line 3, column 1: "},
      {"a: 1\n  b: 2\n", "line 2, column 4: mapping values are not allowed"},
      {"a: 1\nb: 2\na: 3\n", "line 3, column 1: duplicate key \"a\""},
      {"x:\n  y:\n    z: 1\n    z: 2\n", "line 4, column 5: duplicate key \"z\""},
      {"- {k: 1, k: 2}\n", "line 1, column 10: duplicate key \"k\""},
      {"1: a\n+1: b\n", "line 2, column 1: duplicate key \"+1\""},
      {"0x10: a\n16: b\n", "line 2, column 1: duplicate key \"16\""},
      {"~: a\nnull: b\n", "line 2, column 1: duplicate key \"null\""},
      {"? [a, b]\n: 1\n? [a, b]\n: 2\n", "line 3, column 3: duplicate key (a list)"},
      {"a: *nowhere\n", "line 1, column 4: unknown alias *nowhere"},
      {"a: b\x01\n", "line 1, column 1: control characters are not allowed"},
  };
  for (const auto& c : cases) {
    auto result = parse_documents(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().kind, ErrorKind::parse);
    // Just the start is compared, so the first case pins the position and leaves the rest of the
    // wording open.
    EXPECT_TRUE(result.error().message.starts_with(c.message_start))
        << c.text << " gave: " << result.error().message;
  }
}

// Type is compared before value: 1, '1' and 1.0 are an integer, a string and a float, so none of
// them clash, and neither do true and 'true'.
TEST(YamlParse, KeysThatDifferAsValuesAreNotDuplicates) {
  Node root = only_document("1: int\n'1': string\n1.0: float\ntrue: bool\n'true': text\n");
  EXPECT_EQ(root.entries.size(), 5u);
}

// Collection keys were compared with every earlier key: 16,000 took seconds.
TEST(YamlParse, FindsDuplicateCollectionKeysAmongMany) {
  std::string text;
  for (int i = 0; i < 16'000; ++i) text += "? [" + std::to_string(i) + ", {a: x}]\n: v\n";
  auto many = parse_documents(text);
  ASSERT_TRUE(many) << many.error().message;
  EXPECT_EQ((*many)[0].entries.size(), 16'000u);

  // Both pairs match by value inside a collection: +1 against 1 in a list, and 0x1 against 1 one
  // level deeper.
  const std::string_view clashes[] = {"? [1, {a: x}]\n: v\n? [+1, {a: x}]\n: w\n",
                                      "? {a: [1]}\n: v\n? {a: [0x1]}\n: w\n"};
  for (std::string_view clash : clashes) {
    auto result = parse_documents(text + std::string(clash));
    ASSERT_FALSE(result) << clash;
    EXPECT_NE(result.error().message.find("duplicate key (a "), std::string::npos)
        << result.error().message;
  }
  // Equal children in another order, another tag or another kind are new keys.
  EXPECT_TRUE(
      parse_documents("? {a: 1, b: 2}\n: v\n? {b: 2, a: 1}\n: w\n? !t {a: 1, b: 2}\n: x\n"
                      "? [a, 1]\n: y\n? [a1]\n: z\n"));
}

TEST(YamlParse, ExpandsAliasesButRefusesExplosions) {
  Node root = only_document("base: &b {x: 1}\ncopy: *b\n");
  EXPECT_EQ(root.entries[1].value, root.entries[0].value);

  // Each later list holds ten aliases to the one before, so a has 10 items, b expands to 100 and h
  // to 100,000,000, from a text of a few hundred bytes. The limit therefore has to count expanded
  // nodes, not written ones.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char previous = 'a';
  for (char name = 'b'; name <= 'h'; ++name, ++previous) {
    bomb += std::string(1, name) + ": &" + name + " [";
    for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", *" : "*") + previous;
    bomb += "]\n";
  }
  auto result = parse_documents(bomb);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("too many nodes"), std::string::npos);
}

TEST(YamlParse, RefusesDeepNesting) {
  std::string deep(200, '[');
  deep += std::string(200, ']');
  auto result = parse_documents(deep);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("nesting deeper than 128"), std::string::npos);
  EXPECT_TRUE(parse_documents(std::string(100, '[') + std::string(100, ']')));
}

// An empty number column means that number_text returns an empty string. Some rows sit at a limit:
// "0755" is a string because of its leading zero, "1e400" overflows a double and stays a string,
// and 99999999999999999999 is too big for an integer and becomes a float.
TEST(YamlResolve, ResolvesPlainScalarsByTheCoreSchema) {
  struct Case {
    const char* text;
    ValueType type;
    const char* number;
  } cases[] = {
      {"", ValueType::null, ""},
      {"~", ValueType::null, ""},
      {"Null", ValueType::null, ""},
      {"nULL", ValueType::string, ""},
      {"True", ValueType::boolean, ""},
      {"yes", ValueType::string, ""},
      {"on", ValueType::string, ""},
      {"12", ValueType::integer, "12"},
      {"-0", ValueType::integer, "0"},
      {"+7", ValueType::integer, "7"},
      {"0x1F", ValueType::integer, "31"},
      {"-0x10", ValueType::integer, "-16"},
      {"0o17", ValueType::integer, "15"},
      {"0b101", ValueType::integer, "5"},
      {"0755", ValueType::string, ""},
      {"-00", ValueType::string, ""},
      {"0x", ValueType::string, ""},
      {"0xG", ValueType::string, ""},
      {"1.5", ValueType::floating, "1.5"},
      {"1e3", ValueType::floating, "1000"},
      {".5", ValueType::floating, "0.5"},
      {"5.", ValueType::floating, "5"},
      {"-1.25E-2", ValueType::floating, "-0.0125"},
      {".inf", ValueType::floating, "inf"},
      {"-.INF", ValueType::floating, "-inf"},
      {".NaN", ValueType::floating, "NaN"},
      {"-.nan", ValueType::string, ""},
      {"1e400", ValueType::string, ""},
      {"1_000", ValueType::string, ""},
      {"18446744073709551615", ValueType::integer, "18446744073709551615"},
      {"-9223372036854775808", ValueType::integer, "-9223372036854775808"},
      {"99999999999999999999", ValueType::floating, "100000000000000000000"},
      {"2026-03-14", ValueType::string, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plain_scalar_type(c.text), c.type) << c.text;
    EXPECT_EQ(number_text(c.text), c.number) << c.text;
  }
}

// Random trees of every node shape, written and read back.
Node random_node(std::mt19937& rng, int depth) {
  // Besides simple words, these are texts that would change if written bare: "12" and "true" would
  // turn into other types, "a: b" into a mapping, "trail\n\n" has to keep both breaks, and the tab
  // needs an escape.
  static const std::vector<std::string> texts = {
      "a",     "",     "12",  "0755",        "true",        "~",
      "x y",   "a: b", "- z", "multi\nline", "trail\n\n",   " lead\nx",
      "tab\t", "#c",   "'q'", "\"d\"",       "caf\xC3\xA9", "\xF0\x9F\x8E\x89",
      "---"};
  // Beyond depth 3 the choice stops at 3, which leaves just scalars, so recursion ends at depth 4.
  int choice = std::uniform_int_distribution<int>(0, depth > 3 ? 3 : 6)(rng);
  auto text = [&] {
    return texts[std::uniform_int_distribution<size_t>(0, texts.size() - 1)(rng)];
  };
  switch (choice) {
    case 0:
    case 1:
      return Node::string(text());
    case 2:
      return Node::plain(
          std::vector<std::string>{"1", "-2.5", "0x1F", "true", "null", ".inf"}[rng() % 6]);
    case 3: {
      Node node = Node::string(text());
      if (rng() % 2) node.tag = rng() % 2 ? "!mine" : "tag:yaml.org,2002:str";
      return node;
    }
    case 4:
    case 5: {
      Node node = Node::sequence();
      int n = std::uniform_int_distribution<int>(0, 3)(rng);
      for (int i = 0; i < n; ++i) node.items.push_back(random_node(rng, depth + 1));
      if (rng() % 5 == 0) node.tag = "!list";
      return node;
    }
    default: {
      Node node = Node::mapping();
      int n = std::uniform_int_distribution<int>(0, 3)(rng);
      // The "k" and the index in front keep the keys of one mapping different even when text()
      // repeats; a duplicate key would make the parser refuse the written text.
      for (int i = 0; i < n; ++i)
        node.entries.push_back(
            {Node::string("k" + std::to_string(i) + text()), random_node(rng, depth + 1)});
      if (rng() % 5 == 0) node.tag = "!map";
      return node;
    }
  }
}

TEST(YamlRoundTrip, WrittenTreesReadBackEqual) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    Node root = random_node(rng, 0);
    std::string text = write_block(root);
    auto back = parse_documents(text);
    ASSERT_TRUE(back) << back.error().message << "\n" << text;
    ASSERT_EQ(back->size(), 1u) << text;
    ASSERT_EQ((*back)[0], root) << text;
    // operator== does not see a change of spelling such as 0x1F to 31; writing the tree again
    // does.
    EXPECT_EQ(write_block((*back)[0]), text);
  }
}

}  // namespace
}  // namespace kiv::yaml
