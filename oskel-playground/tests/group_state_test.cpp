// The story list's group states: what the one-shot loader closes and what
// the saver is handed, for both starting states of the groups.

#include "oskel-playground/group_state.h"

#include <gtest/gtest.h>

#include "oskel-playground/tree_rows.h"

namespace oskel {
namespace {

using List = std::vector<std::string>;

// Groups in order of first appearance: Scenes, Forms, Forms/Btn, Pages.
PlaygroundState listed(bool start_collapsed) {
  PlaygroundState s;
  // "Home" and "Card" have no '/', so their kind decides between "Scenes" and "Pages". "Forms" is
  // a parent of "Forms/Btn" and also holds "Forms/Input" directly.
  s.entries = {{"Home", EntryKind::scene},
               {"Forms/Btn/Primary", EntryKind::scene},
               {"Forms/Input", EntryKind::scene},
               {"Card", EntryKind::story}};
  s.listed = {0, 1, 2, 3};
  s.groups_start_collapsed = start_collapsed;
  return s;
}

const List kAll = {"Scenes", "Forms", "Forms/Btn", "Pages"};

TEST(PlaygroundGroups, StoryGroupsFollowTheListedEntriesOnce) {
  EXPECT_EQ(playground_story_groups(listed(false)), kAll);
  // Entries 3 and 2 are "Card" and "Forms/Input", so "Pages" comes first, and "Forms/Btn" is
  // absent because only entry 1 lies in it.
  PlaygroundState s = listed(false);
  s.listed = {3, 2};  // only what is listed counts, in listed order
  EXPECT_EQ(playground_story_groups(s), (List{"Pages", "Forms"}));
}

// The stored list means closed groups when groups start open, and open groups when they start
// collapsed. In the last case "Forms" is stored as open, so the other three groups end up closed.
TEST(PlaygroundGroups, TheLoaderClosesTheStoredGroupsOrEveryOtherOneOnce) {
  struct Case {
    bool start_collapsed;
    List stored;
    List collapsed;
  } cases[] = {
      {false, {}, {}},
      {false, {"Forms/Btn", "Gone"}, {"Forms/Btn"}},  // a path no longer listed is dropped
      {true, {}, kAll},
      {true, {"Forms", "Gone"}, {"Scenes", "Forms/Btn", "Pages"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start_collapsed << " " << c.stored.size());
    PlaygroundState s = listed(c.start_collapsed);
    s.collapsed = {"Pages"};  // whatever was there before is replaced
    int calls = 0;
    s.group_loader = [&] {
      ++calls;
      return c.stored;
    };
    playground_load_groups(s);
    EXPECT_EQ(s.collapsed, c.collapsed);
    // Emptied so that a second load, if it took effect, would show in the list as well as in the
    // call count.
    s.collapsed.clear();
    playground_load_groups(s);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(s.collapsed.empty());
  }
}

// The saver's list follows the same two meanings as the loader's. Closed groups are saved in the
// order they were closed, so closing "Forms" after "Pages" gives "Pages", "Forms"; open groups
// come in listed order.
TEST(PlaygroundGroups, TheSaverGetsTheClosedGroupsOrTheOpenOnesWhenGroupsStartCollapsed) {
  struct Case {
    const char* what;
    bool start_collapsed;
    List collapsed;
    std::string group;
    FolderOpen mode;
    // An empty list is a real save: closing the last open group hands the saver no groups, which
    // must differ from no call at all.
    std::optional<List> saved;  // none: the saver is not called
  } cases[] = {
      {"close", false, {}, "Forms", FolderOpen::close, List{"Forms"}},
      {"open", false, {"Forms", "Pages"}, "Forms", FolderOpen::open, List{"Pages"}},
      {"toggle closed", false, {"Pages"}, "Forms", FolderOpen::toggle, List{"Pages", "Forms"}},
      {"close a closed one", false, {"Forms"}, "Forms", FolderOpen::close, std::nullopt},
      {"open an open one", false, {}, "Forms", FolderOpen::open, std::nullopt},
      {"open, collapsed start", true, kAll, "Forms", FolderOpen::open, List{"Forms"}},
      {"toggle, collapsed start",
       true,
       {"Scenes", "Forms/Btn"},
       "Forms/Btn",
       FolderOpen::toggle,
       List{"Forms", "Forms/Btn", "Pages"}},
      {"close the last open one",
       true,
       {"Scenes", "Forms", "Forms/Btn"},
       "Pages",
       FolderOpen::close,
       List{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaygroundState s = listed(c.start_collapsed);
    s.collapsed = c.collapsed;
    std::optional<List> saved;
    s.group_saver = [&](const List& groups) { saved = groups; };
    playground_set_group_state(s, c.group, c.mode);
    EXPECT_EQ(saved, c.saved);
  }
}

TEST(PlaygroundGroups, AGroupChangeWaitsForTheFilterToBeCleared) {
  PlaygroundState s = listed(false);
  // A filter with a word in it blocks the change, while the " \t" set further down counts as
  // cleared because only white space is left after trimming.
  s.filter.text = " btn ";
  bool saved = false;
  s.group_saver = [&](const List&) { saved = true; };
  playground_set_group_state(s, "Forms", FolderOpen::close);
  EXPECT_TRUE(s.collapsed.empty());
  EXPECT_FALSE(saved);
  s.filter.text = " \t";
  playground_set_group_state(s, "Forms", FolderOpen::close);
  EXPECT_EQ(s.collapsed, List{"Forms"});
  EXPECT_TRUE(saved);
}

// Entry 1 lies two folders deep, and closing the outer one hides it, so the selection goes to
// "Forms", whose row remains.
TEST(PlaygroundGroups, ACollapseMovesTheSelectionToTheClosedGroupRow) {
  PlaygroundState s = listed(false);
  s.current = 1;  // Forms/Btn/Primary
  playground_set_group_state(s, "Forms", FolderOpen::close);
  EXPECT_EQ(s.selected_folder, "Forms");
}

// Revealing entry 1 opens "Forms" and "Forms/Btn" and leaves "Scenes" closed. The saver then gets
// the one closed group, or the three open ones when groups start collapsed.
TEST(PlaygroundGroups, RevealStoresTheGroupsItOpenedOnly) {
  for (const bool start_collapsed : {false, true}) {
    SCOPED_TRACE(start_collapsed);
    PlaygroundState s = listed(start_collapsed);
    s.collapsed = {"Scenes", "Forms", "Forms/Btn"};
    // Collects each call instead of the last one only, to show that the second reveal, which opens
    // nothing, saves nothing.
    std::vector<List> saved;
    s.group_saver = [&](const List& groups) { saved.push_back(groups); };
    EXPECT_TRUE(playground_reveal_entry(s, 1));
    EXPECT_EQ(s.collapsed, List{"Scenes"});
    const List expected = start_collapsed ? List{"Forms", "Forms/Btn", "Pages"} : List{"Scenes"};
    EXPECT_EQ(saved, std::vector<List>{expected});
    EXPECT_FALSE(playground_reveal_entry(s, 1));
    EXPECT_EQ(saved.size(), 1u);
  }
}

}  // namespace
}  // namespace oskel
