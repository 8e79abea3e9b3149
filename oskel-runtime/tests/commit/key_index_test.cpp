// Key lookups through the index agree with a scan of the list.

#include "oskel-runtime/key_index.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

// Makes bare nodes with just a path and perhaps a key. A null key leaves the node unkeyed, which
// differs from an empty key.
NodeList nodes_of(std::initializer_list<std::pair<const char*, const char*>> paths_and_keys) {
  NodeList nodes;
  for (const auto& [path, key] : paths_and_keys) {
    RetainedNode n;
    n.path = path;
    if (key) n.key = key;
    nodes.push_back(std::move(n));
  }
  return nodes;
}

TEST(KeyIndex, LooksUpKeysAndKeyPathsLikeAScan) {
  const NodeList nodes = nodes_of({{"#0", nullptr},
                                   {"#0/other", "other"},
                                   {"#0/other/row", "row"},
                                   {"#0/list", "list"},
                                   {"#0/list/#0/row", "row"},
                                   {"#0/a/#2/b", "b"},
                                   {"a/c/b", "b"}});
  KeyIndex index;
  rebuild_key_index(index, nodes);
  struct Case {
    const char* query;
    std::optional<uint32_t> expected;
  };
  // The first match in list order wins: row gives 2 although 4 has that key too, and b gives 5
  // rather than 6. The query list/row skips the position #0 and reaches 4; x/a/b finds nothing, as
  // no x stands above a.
  for (const Case c : {Case{"row", 2}, Case{"list/row", 4}, Case{"a/b", 5}, Case{"x/a/b", {}},
                       Case{"b", 5}, Case{"missing", {}}}) {
    EXPECT_EQ(key_index_lookup(index, nodes, c.query), c.expected) << c.query;
    EXPECT_EQ(find_node_by_key_path(nodes, c.query), c.expected) << c.query;
  }
}

TEST(KeyIndex, SpanKeysListEachTextNodeOnce) {
  NodeList nodes = nodes_of({{"#0", nullptr}, {"#0/t", "t"}, {"#0/u", "u"}});
  ElementText one, two;
  for (const char* key : {"link", "link", "link"}) one.links.push_back(TextSpan{{}, key, {}, 0, 0});
  two.links.push_back(TextSpan{{}, "doc/link", {}, 0, 0});
  nodes[1].text = Rc<ElementText>::make(std::move(one));
  nodes[2].text = Rc<ElementText>::make(std::move(two));
  KeyIndex index;
  rebuild_key_index(index, nodes);
  // Three spans with one key list node 1 once. Asking for doc/link also returns node 1, whose
  // spans hold only the last segment, while asking for link does not return node 2.
  EXPECT_EQ(key_index_find_path(index, "link"), (std::vector<uint32_t>{1}));
  EXPECT_EQ(key_index_find_path(index, "doc/link"), (std::vector<uint32_t>{1, 2}));
}

TEST(KeyIndex, RebuildsForBigBatchesOrASecondRequestOfOneTree) {
  const NodeList nodes = nodes_of({{"a", "a"}});
  KeyIndex index;
  // The last two arguments are the tree's number and the size of the batch. Three lookups do not
  // pay for a rebuild until the same tree is asked about again; nine do so at once.
  EXPECT_FALSE(key_index_prepare(index, nodes, 1, 3));
  EXPECT_TRUE(key_index_prepare(index, nodes, 1, 3));   // asked again for the same tree
  EXPECT_FALSE(key_index_prepare(index, nodes, 2, 3));  // a commit later
  EXPECT_TRUE(key_index_prepare(index, nodes, 3, 9));
}

}  // namespace
}  // namespace oskel
