// The story tree: the filter, the listing order, group rows with their
// first entries and counts, and keeping the selection in sight.

#include "oskel-playground/tree_rows.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

using Row = PlaygroundTreeRow;
using List = std::vector<std::string>;

// Flattens each row to a short text so that whole trees compare at once: "1 Forms/Btn@1" is a
// group at depth 1 whose first entry is 1, and "2 #2" is entry 2 at depth 2.
List shown(const std::vector<Row>& rows) {
  List out;
  for (const Row& r : rows)
    out.push_back(std::to_string(r.depth) + " " +
                  (r.kind == Row::Kind::folder ? r.folder + "@" + std::to_string(r.first)
                                               : "#" + std::to_string(r.story)));
  return out;
}

// The entries are listed in their own order, so a number in the expected rows is both the index
// and the place in the list. Home has no slash in its name and lands in the group Scenes.
PlaygroundState forms() {
  PlaygroundState s;
  s.entries = {{"Home", EntryKind::scene},
               {"Forms/Btn/Primary", EntryKind::scene},
               {"Forms/Btn/Secondary", EntryKind::scene},
               {"Forms/Input", EntryKind::scene}};
  s.listed = {0, 1, 2, 3};
  return s;
}

// The filter is split at blanks and each word is looked for in the whole name, so "ms/b" matches
// across a slash. A filter without words matches, and case is ignored beyond ASCII too, as "öl"
// finds "Öl".
TEST(PlaygroundTree, TheFilterNeedsEveryWordInAnyOrderIgnoringCase) {
  struct Case {
    const char* name;
    const char* filter;
    bool match;
  } cases[] = {
      {"Forms/Btn/Primary", "btn prim", true},
      {"Forms/Btn/Secondary", "btn prim", false},
      {"Forms/Btn/Primary", "PRIM  forms", true},
      {"Forms/Btn/Primary", " \t ", true},
      {"Forms/Btn/Primary", "", true},
      {"Ärger/Öl", "öl ä", true},
      {"Forms/Btn/Primary", "ms/b", true},
      {"Forms", "formsx", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(playground_filter_match(c.name, c.filter), c.match) << c.name << " / " << c.filter;
}

// The group is what stands before the last slash, so "a//b" gives "a/" and "/Top" gives an empty
// group. Only a name with no slash takes its group from the kind of entry.
TEST(PlaygroundTree, GroupsParentsAndTheClosedStateFollowTheNames) {
  struct Case {
    const char* name;
    EntryKind kind;
    const char* group;
    List paths;
  } cases[] = {
      {"Home", EntryKind::scene, "Scenes", {"Scenes"}},
      {"Card", EntryKind::story, "Pages", {"Pages"}},
      {"Forms/Btn/Primary", EntryKind::scene, "Forms/Btn", {"Forms", "Forms/Btn"}},
      {"Misc/", EntryKind::story, "Misc", {"Misc"}},
      {"/Top", EntryKind::scene, "", {""}},
      {"a//b", EntryKind::scene, "a/", {"a", "a/"}},
  };
  for (const Case& c : cases) {
    const PlaygroundEntry entry{c.name, c.kind};
    EXPECT_EQ(playground_entry_group(entry), c.group) << c.name;
    EXPECT_EQ(playground_group_paths(entry), c.paths) << c.name;
  }
  EXPECT_EQ(playground_parent_group("Forms/Btn"), "Forms");
  EXPECT_EQ(playground_parent_group("Forms"), std::nullopt);

  PlaygroundState s = forms();
  s.collapsed = {"Forms"};
  s.filter.text = " \t ";  // blank: no filter
  EXPECT_TRUE(playground_group_collapsed(s, "Forms"));
  // Only the group's own path counts here: Forms/Btn is not reported as collapsed although its
  // parent is, and its row is hidden all the same.
  EXPECT_FALSE(playground_group_collapsed(s, "Forms/Btn"));
  EXPECT_EQ(playground_first_tree_entry(s), 0u);
  s.filter.text = "inp";
  // Forms is still in the collapsed list; the typed filter overrides it.
  EXPECT_FALSE(playground_group_collapsed(s, "Forms"));
  EXPECT_EQ(playground_first_tree_entry(s), 3u);
  s.filter.text = "nothing";
  EXPECT_EQ(playground_first_tree_entry(s), std::nullopt);
}

TEST(PlaygroundTree, ListingKeepsGroupsTogetherAndPutsNamedGroupsFirst) {
  const std::vector<PlaygroundEntry> entries{{"Home", EntryKind::scene},
                                             {"Forms/Input", EntryKind::scene},
                                             {"Forms/Button", EntryKind::story},
                                             {"Card", EntryKind::story}};
  // Card, entry 3, belongs to Pages and moves to the front. The others keep their order behind it.
  EXPECT_EQ(playground_group_listing(entries, {0, 1, 2, 3}, {"Pages"}),
            (std::vector<std::size_t>{3, 0, 1, 2}));
  EXPECT_EQ(playground_group_listing(entries, {0, 1, 2, 3}, {}),
            (std::vector<std::size_t>{0, 1, 2, 3}));
  const std::vector<PlaygroundEntry> mixed{
      {"A/x", EntryKind::scene}, {"B/y", EntryKind::scene}, {"A/z", EntryKind::scene}};
  // A/z moves up beside A/x, since a group stands where its first entry stood.
  EXPECT_EQ(playground_group_listing(mixed, {0, 1, 2}, {}), (std::vector<std::size_t>{0, 2, 1}));
}

TEST(PlaygroundTree, GroupRowsCarryTheirFirstEntryAndCountsFollowTheFilter) {
  PlaygroundState s = forms();
  EXPECT_EQ(shown(playground_tree_rows(s)),
            (List{"0 Scenes@0", "1 #0", "0 Forms@1", "1 Forms/Btn@1", "2 #1", "2 #2", "1 #3"}));
  EXPECT_EQ(playground_group_count(s.entries, s.listed, "Forms", ""), 3u);
  s.filter = edit_model_from_str("second");
  // Entry 1 is filtered out, yet both groups still carry it as their first entry. Only the rows
  // and the count follow the filter.
  EXPECT_EQ(shown(playground_tree_rows(s)), (List{"0 Forms@1", "1 Forms/Btn@1", "2 #2"}));
  EXPECT_EQ(playground_group_count(s.entries, s.listed, "Forms", s.filter.text), 1u);
  s.filter = edit_model_from_str("nothing");
  EXPECT_TRUE(playground_tree_rows(s).empty());
}

TEST(PlaygroundTree, ClosedGroupsHideTheirContentsUnlessAFilterIsTyped) {
  PlaygroundState s = forms();
  s.collapsed = {"Forms/Btn"};
  // The closed group keeps its own row and loses entries 1 and 2. Entry 3 stays because it sits
  // directly in Forms.
  EXPECT_EQ(shown(playground_tree_rows(s)),
            (List{"0 Scenes@0", "1 #0", "0 Forms@1", "1 Forms/Btn@1", "1 #3"}));
  s.collapsed = {"Forms"};
  EXPECT_EQ(shown(playground_tree_rows(s)), (List{"0 Scenes@0", "1 #0", "0 Forms@1"}));
  s.filter = edit_model_from_str("prim");
  EXPECT_EQ(shown(playground_tree_rows(s)), (List{"0 Forms@1", "1 Forms/Btn@1", "2 #1"}));
  // The filter opened the groups without touching the collapsed list, so a blank filter brings
  // back the closed tree.
  s.filter = edit_model_from_str("   ");
  EXPECT_EQ(shown(playground_tree_rows(s)), (List{"0 Scenes@0", "1 #0", "0 Forms@1"}));
}

TEST(PlaygroundTree, RevealOpensTheEntrysGroupsAndRepairSelectsTheTopClosedGroup) {
  PlaygroundState s = forms();
  s.collapsed = {"Forms", "Scenes", "Forms/Btn"};
  s.selected_folder = "Forms/Btn";
  // Entry 2 lies in Forms/Btn, so that group and its parent are opened and Scenes stays closed.
  // The result tells whether anything had to change, and an index past the entries gives false.
  EXPECT_TRUE(playground_reveal_entry(s, 2));
  EXPECT_EQ(s.collapsed, List{"Scenes"});
  EXPECT_FALSE(s.selected_folder);
  EXPECT_FALSE(playground_reveal_entry(s, 2));  // nothing left to open
  EXPECT_FALSE(playground_reveal_entry(s, 99));

  // The current entry's group closes: its row is gone, the group takes the
  // selection; a selected group whose ancestors close moves to the top-most.
  s.current = 2;
  // The inner group is listed first on purpose: the top-most closed group is found from the path,
  // not from the order of this list.
  s.collapsed = {"Forms/Btn", "Forms"};
  playground_repair_selection(s);
  EXPECT_EQ(s.selected_folder, "Forms");
  s.selected_folder = "Forms/Btn";
  s.collapsed = {"Forms/Btn", "Forms"};
  playground_repair_selection(s);
  EXPECT_EQ(s.selected_folder, "Forms");
  s.selected_folder.reset();
  // With the playground closed the repair selects nothing, even though the current entry is still
  // inside closed groups.
  s.open = false;
  playground_repair_selection(s);
  EXPECT_FALSE(s.selected_folder);
}

}  // namespace
}  // namespace oskel
