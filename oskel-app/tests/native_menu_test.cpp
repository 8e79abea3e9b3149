// The menu bar model: validation, finding and activating items by id or
// title, what a desktop run reports once per version, and activations that
// outlive their menu.

#include "oskel-app/native_menu.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

// An item's action writes here when its queued closure runs, so the length of the vector is the
// number of items that ran against this State.
struct State {
  std::vector<std::string> ran;
};
using Handle = AppHandle<State>;
using Item = NativeMenuItem<State>;

// Every item's action records the same word, so a test can tell how many items ran but not which
// ones.
Item item(std::string id, std::string title, bool enabled = true) {
  Item i;
  i.id = std::move(id);
  i.title = std::move(title);
  i.enabled = enabled;
  i.action = [](State& s) { s.ran.push_back("ran"); };
  return i;
}

// Only the flag is set. Two separators therefore carry identical ids, which the validation cases
// rely on to show that separators are exempt from the duplicate check.
Item separator() {
  Item i;
  i.separator = true;
  return i;
}

Item titled(Item i, std::string menu) {
  i.menu = {NativeMenuPlacement::titled, std::move(menu)};
  return i;
}

// Copies the texts out under the menu lock, so callers compare plain strings after it is released.
std::vector<std::string> error_texts(Handle& app) {
  PoisonMutex::Guard lock(app.menu_lock());
  std::vector<std::string> out;
  for (const NativeMenuError& e : app.menu().errors) out.push_back(native_menu_error_text(e));
  return out;
}

// Runs what activations queued; the names of the items that ran.
std::vector<std::string> run_queued(Handle& app) {
  // Each call starts from a fresh State, so a result covers only the closures taken by that call
  // and nothing from an earlier one.
  State state;
  for (auto& closure : app.take_closures()) closure(state);
  return state.ran;
}

TEST(NativeMenu, ValidationStopsAtTheFirstFault) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::optional<std::string> text;
  };
  // A text of nullopt means the list is valid. Blank means whitespace only, and the ideographic
  // space counts as such. Ids are still compared untrimmed: " a" and "a" may coexist, while "   "
  // alone is refused. A separator is excused from having an id and title, but not from naming a
  // proper menu.
  const Case cases[] = {
      {"empty", {}, std::nullopt},
      {"blank menu title", {titled(item("a", "A"), " \t")}, "invalid menu: empty menu title"},
      {"separator in a blank menu", {titled(separator(), "")}, "invalid menu: empty menu title"},
      {"id of spaces", {item("   ", "A")}, "invalid menu: empty id or title"},
      {"ideographic space title", {item("a", "\u3000")}, "invalid menu: empty id or title"},
      {"duplicate id",
       {item("open", "A"), item("x", "B"), item("open", "C")},
       "invalid menu: duplicate id open"},
      {"ids compared as written", {item(" a", "A"), item("a", "B")}, std::nullopt},
      {"separators never collide", {separator(), separator(), item("a", "A")}, std::nullopt},
      {"named menu", {titled(item("a", "A"), "File")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fault = validate_native_menu(c.items);
    EXPECT_EQ(fault ? std::optional(native_menu_error_text(*fault)) : std::nullopt, c.text);
  }
}

TEST(NativeMenu, ItemsAreActivatedByIdOrByATitleOnlyOneHas) {
  auto app = std::make_shared<Handle>();
  native_menu_set_items(*app, {item("open", "Open"), separator(), item("s1", "Same"),
                               item("s2", "Same"), item("gone", "Gone", false)});
  // The handle has to live through the whole loop, because activation is refused once it is gone.
  const auto handle = native_menu_update(app, true);
  struct Case {
    std::string text;
    std::optional<std::string> error;
  };
  // "Same" is the title of both s1 and s2, so it is refused, while the id "s2" still picks one of
  // them. Errors quote the text that was asked for: "Gone" finds the disabled item by title and is
  // reported as "Gone", not by its id.
  const Case cases[] = {
      {"open", std::nullopt},
      {"Open", std::nullopt},
      {"s2", std::nullopt},
      {"Same", "ambiguous menu title: Same; use its id"},
      {"gone", "menu item is disabled: gone"},
      {"Gone", "menu item is disabled: Gone"},
      {"", "unknown menu item: "},
      {"nothing", "unknown menu item: nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = native_menu_activate(app, c.text);
    EXPECT_EQ(result ? std::nullopt : std::optional(native_menu_error_text(result.error())),
              c.error);
    // Only a found item runs, and only once its closure runs on the UI thread.
    EXPECT_EQ(run_queued(*app).size(), c.error ? 0u : 1u);
  }
}

TEST(NativeMenu, ActivationsNeedARunnerAndTheVersionTheyWereMadeFor) {
  auto app = std::make_shared<Handle>();
  native_menu_set_items(*app, {item("open", "Open")});
  const std::string not_running = "the menu's app is not running";
  EXPECT_EQ(native_menu_error_text(native_menu_activate(app, "open").error()), not_running);

  {
    // The block bounds the handle's lifetime, and the menu counts as running only inside it.
    const auto handle = native_menu_update(app, true);
    ASSERT_TRUE(native_menu_activate(app, "open"));
    // The new list has the same id and title, yet the activation queued before it does nothing: a
    // closure is tied to the version, not to the id.
    native_menu_set_items(*app, {item("open", "Open")});  // a new version
    EXPECT_TRUE(run_queued(*app).empty());
    // Left queued on purpose, so that it is still pending when the handle is dropped at the
    // closing brace.
    ASSERT_TRUE(native_menu_activate(app, "open"));
  }
  // Dropping the handle detached the menu: the queued run does nothing.
  EXPECT_TRUE(run_queued(*app).empty());
  EXPECT_EQ(native_menu_error_text(native_menu_activate(app, "open").error()), not_running);
  // Detaching also empties the model itself, so the old items do not linger in the app.
  PoisonMutex::Guard lock(app->menu_lock());
  EXPECT_TRUE(app->menu().items.empty());
}

TEST(NativeMenu, ADesktopRunReportsEachVersionOnce) {
  const std::string unsupported = "native menus are unsupported on this platform";
  {
    auto app = std::make_shared<Handle>();
    testing::internal::CaptureStderr();
    auto handle = native_menu_update(app, false);  // empty: nothing to say
    native_menu_set_items(*app, {item("open", "Open")});
    native_menu_sync(handle);
    // The second sync sees the version already reported and stays silent. Two lists set and three
    // syncs made give two lines.
    native_menu_sync(handle);
    native_menu_set_items(*app, {item("open", "Open"), item("save", "Save")});
    native_menu_sync(handle);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "oskel: " + unsupported + "\noskel: " + unsupported + "\n");
    // The error list keeps both entries although their text is equal; it is the version that
    // limits reports, not the message.
    EXPECT_EQ(error_texts(*app), (std::vector{unsupported, unsupported}));
  }
  {
    auto app = std::make_shared<Handle>();
    native_menu_set_items(*app, {item("open", "Open")});
    testing::internal::CaptureStderr();
    // With true passed, a valid menu gives neither output nor a recorded error.
    auto handle = native_menu_update(app, true);
    native_menu_sync(handle);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(error_texts(*app).empty());
  }
}

TEST(NativeMenu, AnInvalidModelIsDroppedAtAttachAndReportedLater) {
  auto app = std::make_shared<Handle>();
  native_menu_set_items(*app, {item("a", "A"), item("a", "B")});
  testing::internal::CaptureStderr();
  auto handle = native_menu_update(app, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // kept, not printed
  EXPECT_EQ(error_texts(*app), std::vector<std::string>{"invalid menu: duplicate id a"});
  {
    // The guard gets a block of its own because error_texts takes the same lock again further
    // down.
    PoisonMutex::Guard lock(app->menu_lock());
    EXPECT_TRUE(app->menu().items.empty());
  }

  native_menu_set_items(*app, {item("b", "B"), item("b", "C")});
  // GoogleTest allows one stderr capture at a time, so the earlier one had to be collected before
  // this starts.
  testing::internal::CaptureStderr();
  native_menu_sync(handle);
  // Only the validation fault is printed; the unsupported notice does not follow for the same
  // version.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "oskel: invalid menu: duplicate id b\n");
  // One error comes from the attach and one from the sync: a later fault is added to the list and
  // does not replace the first.
  EXPECT_EQ(error_texts(*app).size(), 2u);
}

}  // namespace
}  // namespace oskel
