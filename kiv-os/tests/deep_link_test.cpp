// The two forms of the program's own links, and everything that is neither.

#include "kiv-os/deep_link.h"

#include <gtest/gtest.h>

namespace {

using kiv::os::DeepLink;
using kiv::os::NewNote;
using kiv::os::Open;
using kiv::os::parse_deep_link;

TEST(DeepLink, ParsesTheOpenAndNewForms) {
  const struct {
    const char* link;
    // nullopt means the link is refused. That differs from NewNote{""}, which is an accepted link
    // that carries no text.
    std::optional<DeepLink> expected;
  } cases[] = {
      {"kiv://open/AB12cd", Open{"ab12cd"}},
      {"kiv://open/AB12cd/", Open{"ab12cd"}},
      {"kiv://open/ab12c", std::nullopt},
      {"kiv://open/ab-12c", std::nullopt},
      {"kiv://open/ab12cd/x", std::nullopt},
      {"kiv://new?text=Buy+milk%21", NewNote{"Buy milk!"}},
      {"kiv://new/?text=a", NewNote{"a"}},
      {"kiv://new", NewNote{""}},
      {"kiv://new?title=x&text=%ZZ", NewNote{"%ZZ"}},
      {"kiv://new?text=%e2%82%ac", NewNote{"\u20ac"}},
      {"kiv://new?text=a&text=b", NewNote{"a"}},
      {"kiv://new?text=100%", NewNote{"100%"}},
      {"kiv://new?text=%ff", NewNote{"\ufffd"}},
      {"kiv://new//", std::nullopt},
      {"KIV://new", std::nullopt},
      {"kiv://other?text=a", std::nullopt},
      {"https://kiv.app/new", std::nullopt},
  };
  // The table fixes the lenient side of the parser too: malformed escapes such as %ZZ or a
  // trailing % stay as typed, a byte that isn't valid UTF-8 becomes U+FFFD, and the first of two
  // text parameters wins. Ids come out in lower case, but an upper-case scheme is refused.
  for (const auto& c : cases) EXPECT_EQ(parse_deep_link(c.link), c.expected) << c.link;
}

}  // namespace
