/*
 * Checks how slash-separated element paths are built, compared for containment and matched against
 * key queries, with literal inputs and no window.
 */
#include "oskel-runtime/element_path.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(ElementPath, ChildPathsUseKeysOrSiblingPositions) {
  EXPECT_EQ(child_path("", std::nullopt, 0), "#0");
  EXPECT_EQ(child_path("", "app", 5), "app");
  EXPECT_EQ(child_path("a", std::nullopt, 12), "a/#12");
  EXPECT_EQ(child_path("a", "b", 12), "a/b");
  // An empty key still counts as a key: the path ends in a bare slash and does not fall back to
  // "#3".
  EXPECT_EQ(child_path("a", "", 3), "a/");
}

TEST(ElementPath, BelowMeansAfterASlash) {
  EXPECT_TRUE(path_is_below("list/row", "list"));
  // "list" is a string prefix of "listing/row", so a prefix test that ignored the slash would fail
  // here.
  EXPECT_FALSE(path_is_below("listing/row", "list"));
  EXPECT_FALSE(path_is_below("list", "list"));
  EXPECT_TRUE(path_is_inside("list", "list"));
}

TEST(ElementPath, KeyPathsMatchKeyedSegmentsFromTheEnd) {
  struct Case {
    const char* query;
    const char* path;
    std::optional<std::string_view> key;
    bool matches;
  };
  const Case cases[] = {
      {"a/b", "#0/a/#2/b", "b", true},
      {"a/b", "x/a/b", "b", true},
      {"a/b", "a/c/b", "b", false},
      {"x/a/b", "#0/a/b", "b", false},
      {"b", "anything/b", "b", true},
      {"list/row", "main/list/#0/row", "row", true},
      {"row", "main/#1", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_path_matches(c.query, c.path, c.key), c.matches) << c.query << " ~ " << c.path;
  }
}

}  // namespace
}  // namespace oskel
