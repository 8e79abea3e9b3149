/*
 * Pins how element paths are put together and compared, and how nodes are looked up by them. Paths
 * are slash-separated segments, each a key or a # with the sibling position. The later tests use
 * such paths to reach nodes through id and index maps, one of them stale, and to walk an ordered
 * map for entries under a path.
 */
#include "commit/element_path.h"

#include <gtest/gtest.h>

#include <map>

#include "commit/node_lookup.h"

namespace oskel {
namespace {

TEST(ElementPath, ChildPathsUseKeysOrSiblingPositions) {
  EXPECT_EQ(child_path("", std::nullopt, 0), "#0");
  EXPECT_EQ(child_path("", "app", 5), "app");
  EXPECT_EQ(child_path("a", std::nullopt, 12), "a/#12");
  EXPECT_EQ(child_path("a", "b", 12), "a/b");
  // An empty key still counts as a key, so position 3 is ignored and the path ends in a bare
  // slash.
  EXPECT_EQ(child_path("a", "", 3), "a/");
}

TEST(ElementPath, SegmentsAreWholePieces) {
  EXPECT_EQ(element_path_has_segment<int>("a/memo/b", 7, "memo"), 7);
  EXPECT_EQ(element_path_has_segment<int>("a/memo2", 7, "memo"), std::nullopt);
  EXPECT_EQ(element_path_has_segment<int>(std::nullopt, 7, "memo"), std::nullopt);
  // Empty segments are compared too; no name is had by every path.
  EXPECT_TRUE(key_path_has_segment("a//b", ""));
  EXPECT_FALSE(key_path_has_segment("a/b", ""));
  EXPECT_TRUE(key_path_has_segment("a/b", std::nullopt));
  EXPECT_FALSE(key_path_has_segment("a/bc", "b"));
}

TEST(ElementPath, BelowMeansAfterASlash) {
  EXPECT_TRUE(path_is_below("list/row", "list"));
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
  // Positions in the path are skipped, so a/b matches #0/a/#2/b. The keyed c in a/c/b is not
  // skipped, and x/a/b fails on #0/a/b because the path runs out of keys first.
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

namespace oskel {
namespace {

TEST(NodeLookup, FindsNodesByPathEvenWithStaleMaps) {
  NodeList nodes(2);
  nodes[0].path = "main";
  nodes[0].node_id = 1;
  nodes[1].path = "main/list";
  nodes[1].node_id = 2;
  PathIdMap ids{{"main", 1}, {"main/list", 2}};
  NodeIdMap index;
  index.insert_or_assign(1, 0);
  index.insert_or_assign(2, 1);
  EXPECT_EQ(node_index_by_path(nodes, ids, index, "main/list"), 1u);
  index.insert_or_assign(2, 0);  // stale: points at another node
  EXPECT_EQ(node_index_by_path(nodes, ids, index, "main/list"), 1u);
  EXPECT_EQ(node_index_by_path(nodes, ids, index, "nothing"), std::nullopt);
}

TEST(NodeLookup, NextEntryBelowAPath) {
  // A slash sorts before the letter i, so listing comes after list/row/inner. The search starts at
  // list itself, which is not below list, and leaves the iterator on the hit; the caller steps
  // past it before asking again.
  const std::map<std::string, int> lists{{"list", 0}, {"list/row/inner", 1}, {"listing", 2}};
  auto it = lists.begin();
  ASSERT_TRUE(next_entry_below_path(it, lists.end(), "list"));
  EXPECT_EQ(it->first, "list/row/inner");
  ++it;
  EXPECT_FALSE(next_entry_below_path(it, lists.end(), "list"));
}

}  // namespace
}  // namespace oskel
