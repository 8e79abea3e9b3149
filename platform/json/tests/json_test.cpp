/*
 * Runs the JSON functions on literal texts and compares values, error kinds and message prefixes.
 * The cases cover member order, error positions, the nesting limit, repeated keys, objects large
 * enough for the hashed lookup, files in a temporary folder, the typed getters and dumping of
 * invalid UTF-8. Positions are written out as numbers, so a change in how bytes are counted shows
 * up here.
 */
#include "json/json.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::json {
namespace {

TEST(Json, ParsesAndKeepsMemberOrder) {
  const Result<Json> parsed = parse_json(R"( {"zeta": 1, "alpha": [true, null], "mid": "x"} )");
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(dump_json(*parsed), R"({"zeta":1,"alpha":[true,null],"mid":"x"})");
  EXPECT_EQ(dump_json(*parsed, 2),
            "{\n  \"zeta\": 1,\n  \"alpha\": [\n    true,\n    null\n  ],\n"
            "  \"mid\": \"x\"\n}");
}

// Columns are 1-based and name the byte at which the parser gave up. After "tru" that is the
// newline, column 11; for an overflowing number it is the number's last digit, so 1e400 starting
// at column 9 is reported at column 13.
TEST(Json, ParseErrorsSayWhere) {
  struct Case {
    std::string_view text;
    std::string_view starts_with;
  } const cases[] = {
      {"", "line 1, column 1: "},
      {"{\"a\": 1,}", "line 1, column 9: "},
      {"{\n  \"a\": tru\n}", "line 2, column 11: "},
      {"[1, 2]\n[3]", "line 2, column 1: "},        // a second value
      {"{\"a\": \"\xFF\"}", "line 1, column 8: "},  // invalid UTF-8 in a string
      {"// note\n{}", "line 1, column 1: "},        // no comments
      // A number no double holds: the reason and the place, not an abort.
      {"{\n  \"id\": 1e400}", "line 2, column 13: number overflow"},
      {"[-1e999]", "line 1, column 7: number overflow"},
  };
  for (const Case& c : cases) {
    const Result<Json> parsed = parse_json(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().kind, ErrorKind::parse);
    // Compares only the beginning, so most of nlohmann's wording can change without breaking the
    // test.
    EXPECT_EQ(parsed.error().message.substr(0, c.starts_with.size()), c.starts_with)
        << parsed.error().message;
    EXPECT_EQ(parsed.error().message.find("json.exception"), std::string::npos);
  }
}

// nested(2) gives [[1]]: `depth` arrays around one inner value.
std::string nested(int depth, std::string_view inner = "1") {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Deep nesting used to overflow the stack when the value was copied.
TEST(Json, RefusesNestingPastTheLimitAndSaysWhere) {
  EXPECT_TRUE(parse_json(nested(kMaxDepth)));
  // An object uses up a level just as an array does, so 511 arrays inside it reach exactly 512.
  EXPECT_TRUE(parse_json(R"({"a":)" + nested(kMaxDepth - 1) + "}"));
  // The column is that of the first bracket past the limit. In the second case {"a": takes 5 bytes
  // and one level, so the 512th "[" is the one refused, at 5 + 512 = 517. The last text never
  // closes its arrays, yet the depth is reported, because parsing stops there before the end is
  // seen.
  struct Case {
    std::string text;
    std::string starts_with;
  } const cases[] = {
      {nested(kMaxDepth + 1), "line 1, column 513: nesting deeper than 512 levels"},
      {R"({"a":)" + nested(70'000) + R"(,"b":1})", "line 1, column 517: nesting deeper"},
      // Brackets inside strings do not count.
      {R"(["[[[\"[",)" + nested(kMaxDepth) + "]", "line 1, column 522: nesting deeper"},
      {"{\"id\":" + std::string(100'000, '['), "line 1, column 518: nesting deeper"},
  };
  for (const Case& c : cases) {
    const Result<Json> parsed = parse_json(c.text);
    ASSERT_FALSE(parsed) << c.text.substr(0, 40);
    EXPECT_EQ(parsed.error().kind, ErrorKind::parse);
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(parsed.error().message.rfind(c.starts_with, 0), 0u) << parsed.error().message;
  }
}

TEST(Json, NotesRepeatedKeysWithTheirPathsAndKeepsTheLaterValue) {
  const Result<ParsedJson> parsed = parse_json_noting_repeats(
      R"({"a":1,"b":[{"c":1,"c":{"d":2}}],"a":3,"e":{"f":{"g":0,"g":1}}})");
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(dump_json(parsed->value), R"({"a":3,"b":[{"c":{"d":2}}],"e":{"f":{"g":1}}})");
  std::vector<std::vector<std::string>> paths;
  for (const RepeatedKey& repeat : parsed->repeated_keys) paths.push_back(repeat.path);
  // Repeats come in the order in which the second occurrence is met: the inner "c" before the
  // outer "a". Array elements appear in a path as their index, here "0".
  EXPECT_EQ(paths,
            (std::vector<std::vector<std::string>>{{"b", "0", "c"}, {"a"}, {"e", "f", "g"}}));
}

// Members were looked up with a linear scan per key: 80,000 took seconds.
TEST(Json, ReadsManyMembersInOrderWithRepeatsPastTheScanLimit) {
  std::string text = "{";
  constexpr int kCount = 80'000;
  for (int i = 0; i < kCount; ++i)
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // "k5" was stored while the object was still small enough to scan, "k79999" long after the
  // switch to hashing, so both must be found through the index.
  text += R"("k5":"again","k79999":"last"})";
  const Result<ParsedJson> parsed = parse_json_noting_repeats(text);
  ASSERT_TRUE(parsed) << parsed.error().message;
  // A repeat replaces the value in place and adds no member.
  ASSERT_EQ(parsed->value.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(parsed->value.begin().key(), "k0");
  EXPECT_EQ(get_string(parsed->value, "k5"), "again");
  EXPECT_EQ(get_string(parsed->value, "k79999"), "last");
  EXPECT_EQ(parsed->repeated_keys.size(), 2u);

  // Keys of a parsed object are distinct, as append_new_member requires. The comparison covers
  // order too, since members sit in a vector.
  Json copy = Json::object();
  for (const auto& [key, value] : parsed->value.items()) append_new_member(copy, key, value);
  EXPECT_EQ(copy, parsed->value);
}

TEST(Json, ReadsFilesAndNamesTheFileInErrors) {
  const testkit::TempFolder temp;
  const std::filesystem::path& folder = temp.path();
  temp.write("good.json", R"({"bytes": 5})");
  temp.write("bad.json", "{\"bytes\": }");

  EXPECT_EQ(get_uint(read_json_file(folder / "good.json").value(), "bytes"), 5u);
  const Result<Json> bad = read_json_file(folder / "bad.json");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ErrorKind::parse);
  EXPECT_EQ(bad.error().message.rfind((folder / "bad.json").string() + ": line 1, column 11: ", 0),
            0u)
      << bad.error().message;
  // The kind from the file layer passes through instead of turning into a parse error.
  EXPECT_EQ(read_json_file(folder / "missing.json").error().kind, ErrorKind::not_found);
}

TEST(Json, TypedGettersGiveNothingForTheWrongTypeAndNeverThrow) {
  const Json object = parse_json(R"({
    "text": "Buy milk.", "flag": true, "count": 42, "negative": -3, "big": 18446744073709551615,
    "fraction": 1024.5, "whole_float": 1024.0, "null": null, "list": [1]
  })")
                          .value();

  EXPECT_EQ(get_string(object, "text"), "Buy milk.");
  EXPECT_EQ(get_string(object, "count"), std::nullopt);
  EXPECT_EQ(get_bool(object, "flag"), true);
  EXPECT_EQ(get_bool(object, "text"), std::nullopt);  // "yes"-like texts are not booleans
  EXPECT_EQ(get_int(object, "count"), 42);
  EXPECT_EQ(get_int(object, "negative"), -3);
  EXPECT_EQ(get_int(object, "big"), std::nullopt);  // does not fit
  EXPECT_EQ(get_uint(object, "big"), 18446744073709551615u);
  EXPECT_EQ(get_uint(object, "negative"), std::nullopt);
  EXPECT_EQ(get_int(object, "fraction"), std::nullopt);
  // A number written with a fraction stays a float, even if its value is whole.
  EXPECT_EQ(get_int(object, "whole_float"), std::nullopt);
  EXPECT_EQ(get_number(object, "whole_float"), 1024.0);
  EXPECT_EQ(get_number(object, "count"), 42.0);
  EXPECT_EQ(get_number(object, "null"), std::nullopt);
  EXPECT_EQ(get_string(object, "missing"), std::nullopt);
  EXPECT_EQ(get_string(object, "Text"), std::nullopt);  // keys are exact

  // The fallback stands in for a wrong type as well as for a missing key.
  EXPECT_EQ(get_string_or(object, "missing", "fallback"), "fallback");
  EXPECT_EQ(get_bool_or(object, "count", false), false);
  EXPECT_EQ(get_int_or(object, "text", 7), 7);
  EXPECT_EQ(get_number_or(object, "fraction", 0), 1024.5);

  // Not an object at all: every lookup is simply absent.
  for (const Json& other : {Json::array({1}), Json("text"), Json()}) {
    EXPECT_EQ(find_member(other, "text"), nullptr);
    EXPECT_EQ(get_string(other, "text"), std::nullopt);
  }
}

TEST(Json, DumpReplacesInvalidUtf8InsteadOfThrowing) {
  Json object;
  object["text"] = std::string("ok\xFF");
  // The single bad byte becomes the three bytes of U+FFFD, and the text around it stays.
  EXPECT_EQ(dump_json(object), "{\"text\":\"ok\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace kiv::json
