// Elements listening to the text selection hear when their share of it
// changes, from the collector alone and through whole frames.

#include "selection/selection_changes.h"

#include <gtest/gtest.h>

#include <set>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/selected_text.h"
#include "selection/selection_requests.h"

namespace oskel {
namespace {

SelectionHandler listener(std::string name) {
  return selection_handler<TestState>(
      [name](TestState& s, HandlerContext&, const SelectionChangeFields& f) {
        std::string text = f.selection ? f.selection->text : "-";
        s.calls.push_back(name + ":" + text + (f.drag_selecting ? ":drag" : ""));
        return s.answer;
      });
}

Element text(std::string_view key, std::string_view content) {
  return text_element(content).key(key).selectable();
}

// root listens; so do the list of two texts and the column of a third.
Element view(Cx&, bool with_list) {
  Element root =
      Element().column().key("root").selection_root().on_selection_change(listener("root"));
  if (with_list) {
    root = std::move(root).child(Element()
                                     .column()
                                     .key("list")
                                     .on_selection_change(listener("list"))
                                     .child(text("a", "hello world"))
                                     .child(text("b", "second")));
  }
  return std::move(root).child(Element()
                                   .column()
                                   .key("other")
                                   .on_selection_change(listener("other"))
                                   .child(text("c", "elsewhere")));
}

struct ChangesFixture : HubFixture {
  bool with_list = true;
  ChangesFixture() { show(); }
  void show() {
    commit([this](Cx& cx) { return view(cx, with_list); });
  }

  std::string key_of(const std::string& path) {
    for (const RetainedNode& n : core().tree.nodes)
      if (n.path == path && n.key) return *n.key;
    return "?" + path;
  }

  // "list:hello" for a record telling `list` about a selection of "hello",
  // "list:-" for one telling it the selection left it. Each record also
  // says whether the element had been told of a selection before.
  std::vector<std::string> collect() {
    std::vector<std::string> out;
    for (const InputRecord& r : collect_selection_changes(core())) {
      const auto& c = std::get<input::SelectionChange>(r.payload);
      EXPECT_EQ(c.previous_present != 0, holders.contains(c.key)) << c.key;
      if (c.selection)
        holders.insert(c.key);
      else
        holders.erase(c.key);
      out.push_back(key_of(c.key) + ":" + (c.selection ? c.selection->text : "-") +
                    (c.drag_selecting ? ":drag" : ""));
    }
    return out;
  }
  void select(std::string key, uint64_t start, uint64_t end) {
    apply_selection_request(core(), SelectRangeRequest{std::move(key), start, end});
  }
  void clear() { apply_selection_request(core(), ClearSelectionRequest{}); }
  std::set<std::string> holders;  // keys last told of a selection
};

using Records = std::vector<std::string>;

TEST(SelectionChanges, OnlyElementsOnTheWayToASelectedTextAreTold) {
  ChangesFixture f;
  EXPECT_EQ(f.collect(), Records{});  // nothing selected, nobody told
  f.select("a", 0, 5);
  EXPECT_EQ(f.collect(), (Records{"root:hello", "list:hello"}));
  EXPECT_EQ(f.collect(), Records{});  // unchanged: nothing more
  // Growing inside the same text tells them again; the other column hears nothing.
  f.select("a", 0, 8);
  EXPECT_EQ(f.collect(), (Records{"root:hello wo", "list:hello wo"}));
  // Moving into the other column: the list is told it left, the column it came.
  f.select("c", 0, 4);
  EXPECT_EQ(f.collect(), (Records{"root:else", "list:-", "other:else"}));
  // Clearing tells only those that had a share.
  f.clear();
  EXPECT_EQ(f.collect(), (Records{"root:-", "other:-"}));
  EXPECT_EQ(f.collect(), Records{});
}

TEST(SelectionChanges, TheEndOfASelectingDragTellsEveryHolderAgain) {
  ChangesFixture f;
  f.select("b", 0, 3);
  f.core().selection.state.dragging = true;
  EXPECT_EQ(f.collect(), (Records{"root:sec:drag", "list:sec:drag"}));
  // Dragging starts over the same texts: the same fragments, nobody told.
  f.core().selection.state.dragging = false;
  f.collect();
  f.core().selection.state.dragging = true;
  EXPECT_EQ(f.collect(), Records{});
  // The drag ends over the same texts: told again.
  f.core().selection.state.dragging = false;
  EXPECT_EQ(f.collect(), (Records{"root:sec", "list:sec"}));
}

TEST(SelectionChanges, AnElementThatLeftTheTreeIsForgottenWithoutARecord) {
  ChangesFixture f;
  f.select("a", 0, 5);
  f.collect();
  f.with_list = false;
  f.show();
  f.select("c", 0, 3);
  EXPECT_EQ(f.collect(), (Records{"root:els", "other:els"}));
  ASSERT_EQ(f.core().selection.changes.told.size(), 2u);
  // Back in the tree, the list is new: it hears nothing until selected.
  f.with_list = true;
  f.show();
  f.select("c", 0, 2);
  EXPECT_EQ(f.collect(), (Records{"root:el", "other:el"}));
}

TEST(SelectionChanges, NoListenerNoWork) {
  HubFixture f;
  f.commit([](Cx&) {
    return Element().column().key("root").selection_root().child(text("a", "plain text"));
  });
  apply_selection_request(f.core(), SelectRangeRequest{"a", 0, 5});
  EXPECT_TRUE(collect_selection_changes(f.core()).empty());
  EXPECT_FALSE(f.core().selection.cache.has_value());  // the selection was never built
}

// Through frames: the handler hears the change in the frame the selection
// changed, and a handler that changed the state gets a commit.
TEST(SelectionChanges, FramesDispatchTheRecordsToTheHandlers) {
  ChangesFixture f;
  f.core().frame.view = [](Cx& cx) { return view(cx, true); };
  f.core().pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.core(), 0, 1.0 / 120);
  const uint64_t commits = f.core().frame.commit_count;
  // Asked for between frames: heard in the next frame's input step.
  f.select("a", 6, 11);
  frame_tick(f.core(), 0, 1.0 / 120);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"root:world", "list:world"}));
  EXPECT_GT(f.core().frame.commit_count, commits);
  EXPECT_TRUE(f.core().frame.seen_reasons.has(CommitReason::input));
  // A handler that changes nothing costs no commit.
  f.app().calls.clear();
  f.app().answer = false;
  const uint64_t before = f.core().frame.commit_count;
  f.select("b", 0, 6);
  frame_tick(f.core(), 0, 1.0 / 120);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"root:second", "list:second"}));
  EXPECT_EQ(f.core().frame.commit_count, before);
}

// A listener that asks for a selection in turn has it in the same frame and
// is not told back of its own change; a listener that answers false
// declined.
TEST(SelectionChanges, AListenersOwnRequestIsRepaintedAtOnceAndAFalseAnswerDeclines) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    SelectionHandler narrow = selection_handler<TestState>(
        [](TestState& s, HandlerContext& cx, const SelectionChangeFields& fields) {
          s.calls.push_back(fields.selection ? fields.selection->text : "-");
          if (s.calls.size() == 1) cx.requests->virtual_selection = SelectRangeRequest{"b", 0, 3};
          return s.answer;
        });
    return Element()
        .column()
        .key("root")
        .selection_root()
        .on_selection_change(std::move(narrow))
        .child(text("a", "hello world"))
        .child(text("b", "second"));
  };
  f.core().pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.core(), 0, 1.0 / 120);
  apply_selection_request(f.core(), SelectRangeRequest{"a", 0, 5});
  frame_tick(f.core(), 0, 1.0 / 120);
  frame_tick(f.core(), 0, 1.0 / 120);
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"hello"});
  const auto now = current_selection(f.core());
  ASSERT_TRUE(now);
  EXPECT_EQ(now->text, "sec");
  EXPECT_EQ(f.core().hub.decline_counter, 0u);

  f.app().answer = false;
  apply_selection_request(f.core(), SelectRangeRequest{"b", 0, 6});
  frame_tick(f.core(), 0, 1.0 / 120);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"hello", "second"}));
  EXPECT_EQ(f.core().hub.decline_counter, 1u);
}

}  // namespace
}  // namespace oskel
