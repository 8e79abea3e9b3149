/*
 * Tests the two halves of the snippet feature: `parse_snippets` turns the settings text into
 * triggers and their expansions, and `expand_snippets` puts the expansions into a transcript. The
 * parser sorts longer triggers first. That order matters because the expansion takes the first
 * snippet that matches at a place.
 */
#include "kiv-speech/snippets.h"

#include <gtest/gtest.h>

namespace kiv::speech {
namespace {

using List = std::vector<Snippet>;

TEST(Snippets, ParsesTheSettingsText) {
  EXPECT_EQ(parse_snippets("brb = be right back"), (List{{"brb", "be right back"}}));
  // Spaces around both parts go and runs inside the trigger shrink to one, while a typed backslash
  // and n become a line break.
  EXPECT_EQ(parse_snippets("  my   address  =  12 Main St\\nSpringfield "),
            (List{{"my address", "12 Main St\nSpringfield"}}));
  EXPECT_EQ(parse_snippets("a=b=c"), (List{{"a", "b=c"}}));
  // A line without a trigger, an expansion or an equals sign is skipped and the rest still count.
  EXPECT_EQ(parse_snippets("= x\ny =\nno equals\nok=fine"), (List{{"ok", "fine"}}));
  // Triggers of equal length keep the order of the text, so "ok" stays ahead of "hi".
  EXPECT_EQ(parse_snippets("ok=1\nokay then=2\nhi=3"),
            (List{{"okay then", "2"}, {"ok", "1"}, {"hi", "3"}}));
  EXPECT_EQ(parse_snippets("a=1\r\nb=2\r\n"), parse_snippets("a=1\nb=2\n"));
  EXPECT_EQ(parse_snippets("caf\xC3 = x\xFF"), (List{{"caf\uFFFD", "x\uFFFD"}}));
  EXPECT_EQ(parse_snippets("é=1\nab=2"), (List{{"ab", "2"}, {"é", "1"}}));  // characters, not bytes

  std::string many;
  // The skipped lines do not use up the limit, and it applies before sorting: the entries kept are
  // the earliest, all numbered below 200.
  for (int i = 0; i < 250; ++i) many += "= skipped\nt" + std::to_string(i) + "=x\n";
  List parsed = parse_snippets(many);
  ASSERT_EQ(parsed.size(), kMaxSnippets);
  EXPECT_EQ(parsed.front().trigger, "t100");  // four characters sort first
  EXPECT_EQ(parsed.back().trigger, "t9");
  for (const Snippet& s : parsed) EXPECT_LT(std::stoi(s.trigger.substr(1)), 200);
}

TEST(Snippets, ExpandsWholeWordTriggers) {
  const List email = {{"my email", "me at home"}};
  struct Case {
    const char* text;
    const char* expected;
  };
  // When the trigger is the whole text, closing punctuation goes with it, but a space before the
  // dot keeps the dot. "my emails" and "tomy email" check the word boundary on either side.
  const Case cases[] = {
      {"My email.", "me at home"},
      {" my email?!。 ", "me at home"},
      {"my email,", "me at home"},
      {"my email .", "me at home ."},
      {"send it to my email today", "send it to me at home today"},
      {"my emails", "my emails"},
      {"tomy email", "tomy email"},
      {"", ""},
      {"(my email)", "(me at home)"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_snippets(c.text, email), c.expected) << c.text;

  EXPECT_EQ(expand_snippets("my email", {}), "my email");
  EXPECT_EQ(expand_snippets("say Café now", List{{"café", "coffee"}}), "say coffee now");
  EXPECT_EQ(expand_snippets("sig", List{{"sig", "Best,\nAnna"}}), "Best,\nAnna");
  // With equal triggers the earlier snippet wins.
  EXPECT_EQ(expand_snippets("x hi y", List{{"hi", "first"}, {"hi", "second"}}), "x first y");
  EXPECT_EQ(expand_snippets("brb brb", List{{"brb", "be right back"}}),
            "be right back be right back");
  // ß lower-cases to itself while "SS" does not match it character by character.
  EXPECT_EQ(expand_snippets("STRASSE", List{{"straße", "x"}}), "STRASSE");
}

}  // namespace
}  // namespace kiv::speech
