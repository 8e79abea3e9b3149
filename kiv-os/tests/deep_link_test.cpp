// The two forms of the program's own links, and everything that is neither.

#include "kiv-os/deep_link.h"

#include <gtest/gtest.h>

namespace {

using kiv::os::DeepLink;
using kiv::os::DeepLinkKind;
using kiv::os::parse_deep_link;

TEST(DeepLink, ParsesTheOpenAndNewForms) {
  const struct {
    const char* link;
    std::optional<DeepLink> expected;
  } cases[] = {
      {"kiv://open/AB12cd", DeepLink{DeepLinkKind::open, "ab12cd"}},
      {"kiv://open/AB12cd/", DeepLink{DeepLinkKind::open, "ab12cd"}},
      {"kiv://open/ab12c", std::nullopt},
      {"kiv://open/ab-12c", std::nullopt},
      {"kiv://open/ab12cd/x", std::nullopt},
      {"kiv://new?text=Buy+milk%21", DeepLink{DeepLinkKind::new_note, "Buy milk!"}},
      {"kiv://new/?text=a", DeepLink{DeepLinkKind::new_note, "a"}},
      {"kiv://new", DeepLink{DeepLinkKind::new_note, ""}},
      {"kiv://new?title=x&text=%ZZ", DeepLink{DeepLinkKind::new_note, "%ZZ"}},
      {"kiv://new?text=%e2%82%ac", DeepLink{DeepLinkKind::new_note, "\u20ac"}},
      {"kiv://new?text=a&text=b", DeepLink{DeepLinkKind::new_note, "a"}},
      {"kiv://new?text=100%", DeepLink{DeepLinkKind::new_note, "100%"}},
      {"kiv://new?text=%ff", DeepLink{DeepLinkKind::new_note, "\ufffd"}},
      {"kiv://new//", std::nullopt},
      {"KIV://new", std::nullopt},
      {"kiv://other?text=a", std::nullopt},
      {"https://kiv.app/new", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_deep_link(c.link), c.expected) << c.link;
}

}  // namespace
