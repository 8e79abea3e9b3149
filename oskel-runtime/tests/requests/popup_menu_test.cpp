/*
 * Follows a pop-up menu from request to answer. PopupFixture queues menus through the same call
 * that applies a handler's requests, open_popup_menu takes the oldest one and returns its
 * placement, and deliver_popup_result ends it by running the request's callback, which records
 * into picks. One menu is open at a time, so a queued menu waits until the one before it is
 * answered. Both calls return an optional, with opposite senses: nullopt from opening means there
 * is nothing to show, nullopt from delivering means the answer was accepted.
 */
#include "oskel-runtime/popup_menu.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/apply_requests.h"

namespace oskel {
namespace {

PopupMenuItem item(std::string id, bool enabled = true) {
  return {PopupMenuItem::Item{std::move(id), "Title", std::nullopt, enabled, false}};
}
// A submenu has no id of its own, only a title, so what can be picked is the items inside it. The
// fixed title lets a test offer "More" as an answer and see it refused.
PopupMenuItem submenu(std::vector<PopupMenuItem> items) {
  return {
      PopupMenuItem::Submenu{"More", std::make_shared<PopupMenu>(PopupMenu{std::move(items), {}})}};
}

// Ids must be unique across levels, so the a inside the submenu clashes with the outer one. In the
// second menu the empty id comes before the repeated b and is the one reported. The third menu
// passes although its highlight "nothing" matches no item.
TEST(PopupMenu, ValidationFindsTheFirstFault) {
  EXPECT_EQ(validate_popup_menu({{item("a"), submenu({item("a")})}, {}}), "duplicate item id a");
  EXPECT_EQ(validate_popup_menu({{item(""), item("b"), item("b")}, {}}), "an item has an empty id");
  EXPECT_EQ(
      validate_popup_menu(
          {{item("a"), {PopupMenuItem::Separator{}}, submenu({item("b")}), submenu({item("c")})},
           "nothing"}),
      std::nullopt);
}

struct PopupFixture : HubFixture {
  std::vector<std::string> picks;

  void queue(PopupMenu menu, PopupAnchor anchor = std::array<float, 2>{5, 6}) {
    WindowRequests r = window_requests_new(core());
    // The callback holds this, so the fixture must stay where it is while a menu is queued or
    // open. An answer without an id is a cancel and is recorded under that word.
    r.popup_menus.push_back(std::make_shared<std::optional<PopupMenuRequest>>(
        PopupMenuRequest{std::move(menu), std::move(anchor),
                         [this](const StateAccess&, std::optional<std::string> id,
                                WindowRequests&) { picks.push_back(id.value_or("cancel")); }}));
    apply_handler_requests(core(), r);
  }
};

TEST(PopupMenu, AnswersPickEnabledItemsAnywhereInTheMenu) {
  PopupFixture f;
  EXPECT_EQ(deliver_popup_result(f.core(), "x"), PopupMenuError::not_open);
  EXPECT_EQ(popup_menu_error_text(PopupMenuError::not_open, ""), "no pop-up menu is open");
  f.queue({{item("copy"), item("off", false), submenu({item("deep")})}, {}});
  f.queue({{item("second")}, {}});
  const auto placed = open_popup_menu(f.core());
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->x, 5);
  EXPECT_EQ(placed->y, 6);
  EXPECT_EQ(open_popup_menu(f.core()), std::nullopt);  // one open at a time
  // A refused answer leaves the menu open and runs no callback: after a submenu's title and a
  // disabled item are turned down, deep is still accepted, and it is the only pick recorded.
  EXPECT_EQ(deliver_popup_result(f.core(), "More"), PopupMenuError::no_such_item);
  EXPECT_EQ(deliver_popup_result(f.core(), "off"), PopupMenuError::item_disabled);
  EXPECT_EQ(popup_menu_error_text(PopupMenuError::item_disabled, "off"),
            "pop-up menu item off is disabled");
  EXPECT_EQ(deliver_popup_result(f.core(), "deep"), std::nullopt);
  EXPECT_EQ(f.picks, (std::vector<std::string>{"deep"}));
  EXPECT_FALSE(f.core().hub.popups.popup_open);
  EXPECT_EQ(f.core().hub.popups.requests.size(), 1u);
}

// A recorded run shows when a menu came up and how it ended, even with the
// trace log off: the notes go into the next scene record's events.
TEST(PopupMenu, OpeningAndAnsweringAreNotedForTheMotionRecorder) {
  PopupFixture f;
  // The recorder has to be in place before the first menu opens, or its opening would be missing
  // from the notes.
  motion_install_recorder(f.core().motion, MotionRecorder{});
  f.queue({{item("copy")}, {}});
  f.queue({{item("second")}, {}});
  ASSERT_TRUE(open_popup_menu(f.core()));
  EXPECT_EQ(deliver_popup_result(f.core(), "copy"), std::nullopt);
  ASSERT_TRUE(open_popup_menu(f.core()));
  EXPECT_EQ(deliver_popup_result(f.core(), std::nullopt), std::nullopt);
  EXPECT_EQ(f.core().motion.recorder->notes,
            (std::vector<std::string>{"popup-menu:open", "popup-menu:pick:copy", "popup-menu:open",
                                      "popup-menu:cancel"}));
  EXPECT_TRUE(f.core().hub.trace.trace_log.empty());
}

TEST(PopupMenu, BadMenusAndAnchorsAreReportedAndCancelled) {
  PopupFixture f;
  f.commit([](Cx&) { return Element().child(Element().key("there").size(20, 10)); });
  f.queue({{item("a"), submenu({item("a")})}, {}});
  f.queue({{item("b")}, {}}, std::string("missing"));
  // Both faulty: the menu's fault is the one told.
  f.queue({{item("")}, {}}, std::string("missing"));
  f.queue({{item("c")}, {}}, std::string("there"));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(open_popup_menu(f.core()), std::nullopt);
    // A request that fails to open still waits for its answer. Delivering the cancel succeeds
    // here, where not_open would come back if nothing were pending, and it is what makes the
    // callback record a cancel.
    EXPECT_EQ(deliver_popup_result(f.core(), std::nullopt), std::nullopt);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "oskel: pop-up menu: duplicate item id a\n"
            "oskel: pop-up menu: no element keyed missing to anchor to\n"
            "oskel: pop-up menu: an item has an empty id\n");
  const auto placed = open_popup_menu(f.core());
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->min_width, 20);
  EXPECT_EQ(placed->y, 10);  // below the anchor
  EXPECT_EQ(f.picks, (std::vector<std::string>{"cancel", "cancel", "cancel"}));

  // The current choice sits over the anchor; a key with a slash is a path.
  EXPECT_EQ(deliver_popup_result(f.core(), "c"), std::nullopt);
  f.queue({{item("d"), item("e")}, "e"}, std::string("#0/there"));
  const auto over = open_popup_menu(f.core());
  ASSERT_TRUE(over);
  // The item e is second in the menu, yet y is the anchor's own top edge, with no offset for the
  // row. Which row to line up is passed on in highlight_id.
  EXPECT_EQ(over->y, 0);
  EXPECT_EQ(over->highlight_id, "e");
}

// The menu takes the pointer: a press or a secondary press held in the
// window as the menu opens is cancelled.
TEST(PopupMenu, OpeningCancelsAPressTheMenuCutsShort) {
  struct Case {
    const char* name;
    bool press, secondary;
  } cases[] = {{"press", true, false}, {"secondary press", false, true}, {"none", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupFixture f;
    f.commit([](Cx&) { return Element().child(Element().key("there").size(20, 10)); });
    if (c.press) f.core().pointer.capture = PointerCapture{.key = "there"};
    if (c.secondary) f.core().pointer.secondary_press_key = "there";
    // The commit may leave the tree dirty, so the flag is cleared first. A nonzero value
    // afterwards then comes from the cancelled press, and the case without a press shows that
    // opening alone leaves it at 0.
    f.core().tree.dirty = 0;
    f.queue({{item("a")}, {}});
    ASSERT_TRUE(open_popup_menu(f.core()));
    EXPECT_FALSE(f.core().pointer.capture);
    EXPECT_FALSE(f.core().pointer.secondary_press_key);
    EXPECT_EQ(f.core().tree.dirty != 0, c.press || c.secondary);
  }
}

TEST(PopupMenu, HeadlessOpeningCancelsWhatCannotOpen) {
  PopupFixture f;
  f.queue({{item("a"), item("a")}, {}});
  f.queue({{item("b")}, {}});
  f.queue({{item("c")}, {}});
  testing::internal::CaptureStderr();
  // Unlike open_popup_menu, this call answers a menu that cannot open by itself and goes on to the
  // next. The first call cancels the menu with the repeated id and stops at b, which stays open; c
  // needs a second call once b is answered.
  open_pending_popups(f.core());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.picks, (std::vector<std::string>{"cancel"}));
  EXPECT_TRUE(f.core().hub.popups.popup_open);
  EXPECT_EQ(deliver_popup_result(f.core(), "b"), std::nullopt);
  open_pending_popups(f.core());
  EXPECT_EQ(deliver_popup_result(f.core(), "c"), std::nullopt);
  EXPECT_EQ(f.picks, (std::vector<std::string>{"cancel", "b", "c"}));
}

TEST(PopupMenu, ADrainStopsCallbacksThatKeepAskingAfter64) {
  PopupFixture f;
  int calls = 0;
  std::function<void(const StateAccess&, std::optional<std::string>, WindowRequests&)> again;
  // Each call queues one more request holding a copy of again, so the queue never runs dry by
  // itself. Starting from one request, 64 calls take 64 and add 64, which leaves the single one
  // reported as dropped. The lambda refers to again and calls by reference, so both must outlive
  // the drain.
  again = [&](const StateAccess&, std::optional<std::string>, WindowRequests& r) {
    ++calls;
    r.popup_menus.push_back(std::make_shared<std::optional<PopupMenuRequest>>(
        PopupMenuRequest{{{item("a")}, {}}, std::array<float, 2>{0, 0}, again}));
  };
  f.core().hub.popups.requests.push_back({{{item("a")}, {}}, std::array<float, 2>{0, 0}, again});
  testing::internal::CaptureStderr();
  drain_popup_requests(f.core());
  EXPECT_EQ(calls, 64);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "oskel: pop-up menu callbacks kept asking for menus while their window went away; "
            "dropping 1\n");
  EXPECT_TRUE(f.core().hub.popups.requests.empty());
}

}  // namespace
}  // namespace oskel
