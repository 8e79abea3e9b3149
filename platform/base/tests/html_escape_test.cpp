/*
 * Runs html_escape over a table of texts and checks that it adds the escaped form after what the
 * output already holds.
 */
#include "base/html_escape.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(HtmlEscape, ReplacesMarkupCharactersAndAppends) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"", "prefix:"},
      {"plain ünïcode text", "prefix:plain ünïcode text"},
      {"a<b>&\"c\"", "prefix:a&lt;b&gt;&amp;&quot;c&quot;"},
      {"&amp;", "prefix:&amp;amp;"},
      {"it's\nfine", "prefix:it's\nfine"},
  };
  for (const Case& c : cases) {
    std::string out = "prefix:";
    html_escape(c.text, out);
    EXPECT_EQ(out, c.want) << c.text;
  }
}

}  // namespace
}  // namespace kiv
