// The sibling key check: siblings with one key fail it wherever they sit
// (a shared child list, the element's own children, or one in each), keys
// at different depths do not, and long sibling lists are checked by their
// hashes as short ones are by their texts.

#include "commit/sibling_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oskel/edit_binding.h"
#include "oskel/edit_model.h"
#include "oskel/rc.h"

namespace oskel {
namespace {

Element keyed(const std::string& key) {
  return Element().key(key);
}

Element with_children(std::vector<std::string> keys) {
  Element e;
  for (const std::string& key : keys) e = std::move(e).child(keyed(key));
  return e;
}

Element with_shared(std::vector<std::string> shared, std::vector<std::string> own) {
  Element e = with_children(std::move(own));
  std::vector<Element> list;
  for (const std::string& key : shared) list.push_back(keyed(key));
  e.shared_children = make_shared_children(std::move(list));
  return e;
}

Element holding_field(bool focused) {
  EditModel model = edit_model_from_str("x");
  model.focused = focused;
  std::vector<Element> list;
  list.push_back(Element().key("row").child(text_box_element(model, TextStyle{}).key("field")));
  list.push_back(keyed("other"));
  Element e;
  e.shared_children = make_shared_children(std::move(list));
  return e;
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("k" + std::to_string(i));
  return keys;
}

TEST(SiblingKeys, OneKeyTwiceAmongSiblingsFailsWhereverTheSiblingsComeFrom) {
  std::vector<std::string> nine_with_twin = numbered(8);
  nine_with_twin.push_back("k3");
  const struct {
    const char* name;
    Element tree;
    bool unique;
  } cases[] = {
      {"distinct", with_children({"a", "b", "c"}), true},
      {"own children", with_children({"a", "b", "a"}), false},
      {"shared list", with_shared({"a", "a"}, {}), false},
      {"one shared, one own", with_shared({"a"}, {"a"}), false},
      {"unkeyed siblings", with_children({}).child(Element()).child(Element()), true},
      {"the same key at two depths", keyed("a").child(with_children({"a"}).key("b")), true},
      {"a duplicate one level down", Element().child(with_children({"x", "x"})), false},
      {"eight distinct", with_children(numbered(8)), true},
      {"nine distinct, by hash", with_children(numbered(9)), true},
      {"nine with a duplicate, by hash", with_children(nine_with_twin), false},
      {"thirty distinct, sorted in full", with_children(numbered(30)), true},
      // A virtual stack's rows are its list's to rename; what they hold is
      // still checked.
      {"a virtual stack's own rows", with_children({"a", "a"}).virtualize(20), true},
      {"a duplicate inside a virtual stack's row",
       Element().virtualize(20).child(with_children({"x", "x"}).key("a")), false},
      // A shared list made holding the focused text field is never vouched
      // for, one level down included.
      {"a shared list holding the focused field", holding_field(true), false},
      {"below a shared list holding it", Element().child(holding_field(true)), false},
      {"a shared list holding a field without focus", holding_field(false), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(element_tree_keys_unique(c.tree), c.unique);
  }
}

TEST(SiblingKeys, TheCheckRenamesTheLaterDuplicateOnlyWhenItFails) {
  Element distinct = with_children({"a", "b"});
  EXPECT_FALSE(check_sibling_keys(distinct));
  Element twins = with_children({"a", "b", "a"});
  EXPECT_TRUE(check_sibling_keys(twins));
  ASSERT_EQ(twins.children.size(), 3u);
  EXPECT_EQ(*twins.children[2].key_text, "a#dup1");
  EXPECT_TRUE(element_tree_keys_unique(twins));
}

}  // namespace
}  // namespace oskel
