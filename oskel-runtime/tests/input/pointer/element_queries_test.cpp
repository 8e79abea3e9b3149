// Which element lies under a point, as handlers ask it: the topmost visible
// node as last painted, within a target's subtree when the query names one.

#include "input/pointer/element_queries.h"

#include <gtest/gtest.h>

#include "oskel-runtime/apply_requests.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

// Two rows; in the first a button under a transparent veil, and a second
// element keyed "row" further down, so that "row" names the first only.
Element board(Cx&) {
  return Element()
      .key("root")
      .column()
      .child(Element()
                 .key("row")
                 .size(100, 40)
                 .child(Element().key("button").size(50, 20))
                 .child(Element()
                            .key("veil")
                            .absolute(0, 0, std::nullopt, std::nullopt)
                            .size(50, 20)
                            .opacity(0)))
      .child(Element().key("list").size(100, 40).child(Element().key("row").size(100, 40)));
}

using Slot = std::optional<std::function<ElementQueryCallback>>;

std::string shown(const std::optional<ElementHit>& hit) {
  return hit ? hit->path + " " + hit->key.value_or("-") : "none";
}

TEST(ElementQueries, TheTopmostVisibleNodeUnderThePointAnswers) {
  struct Case {
    const char* name;
    std::optional<std::string> target;
    float x, y;
    bool include_hidden;
    std::optional<std::string> key;  // of the answer; none: no answer
  };
  const Case cases[] = {
      {"a transparent veil is passed over", std::nullopt, 10, 10, false, "button"},
      {"unless hidden nodes count: the later sibling", std::nullopt, 10, 10, true, "veil"},
      {"a plain box answers", std::nullopt, 70, 10, false, "row"},
      {"a child over its parent", std::nullopt, 10, 50, false, "row"},
      {"inside the target's subtree", "row", 10, 10, false, "button"},
      {"the target itself", "row", 70, 30, false, "row"},
      {"a key used twice names the first", "row", 10, 50, false, std::nullopt},
      {"a key path names the second", "list/row", 10, 50, false, "row"},
      {"a target not under the point", "button", 70, 30, false, std::nullopt},
      {"a target naming nothing", "gone", 10, 10, true, std::nullopt},
      {"the right edge is outside", "row", 100, 10, false, std::nullopt},
      {"the root beside the rows", std::nullopt, 400, 10, false, "root"},
  };
  PointerFixture f;
  f.show(board);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found =
        element_query_node(f.core(), ElementQuery{c.target, {}, c.x, c.y, c.include_hidden});
    if (!c.key) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(f.core().tree.nodes[*found].key, c.key);
    }
  }
}

TEST(ElementQueries, NothingPaintedAnswersNone) {
  PointerFixture f;
  f.commit(board);  // committed, never painted
  EXPECT_FALSE(element_query_node(f.core(), ElementQuery{std::nullopt, {}, 10, 10, true}));
  PointerFixture empty;
  empty.show([](Cx&) { return Element().size(0, 0); });
  EXPECT_FALSE(element_query_node(empty.core(), ElementQuery{std::nullopt, {}, 0, 0, true}));
}

// Each callback runs once with the state, its answer and the record being
// answered; one already taken is skipped, and the window asks for a frame.
TEST(ElementQueries, EachCallbackRunsOnceWithTheStateAndTheRecord) {
  PointerFixture f;
  f.show(board);
  f.core().frame.needs_frame = false;
  std::vector<std::string> answers;
  const auto asking = [&] {
    return std::make_shared<Slot>([&answers](const StateAccess& access, HandlerContext& cx,
                                             const std::optional<ElementHit>& hit,
                                             WindowRequests& requests) {
      resolve_state<TestState>(access).calls.push_back(shown(hit));
      EXPECT_EQ(cx.requests, &requests);
      answers.push_back(shown(hit));
    });
  };
  WindowRequests requests;
  requests.element_queries.push_back({std::nullopt, asking(), 10, 10, false});
  auto taken = asking();
  taken->reset();
  requests.element_queries.push_back({std::nullopt, taken, 20, 10, false});
  requests.element_queries.push_back({"row", asking(), 150, 10, false});
  query_elements(f.core(), requests);
  EXPECT_EQ(answers, (std::vector<std::string>{"root/row/button button", "none"}));
  EXPECT_EQ(f.app().calls, answers);
  EXPECT_TRUE(requests.element_queries.empty());
  EXPECT_TRUE(f.core().frame.needs_frame);
}

// A handler's record is answered as it is applied, and what the answer
// queues is applied with it.
TEST(ElementQueries, ApplyingAHandlersRecordAnswersItsQueries) {
  PointerFixture f;
  f.show(board);
  auto callback =
      std::make_shared<Slot>([](const StateAccess&, HandlerContext&,
                                const std::optional<ElementHit>& hit, WindowRequests& requests) {
        requests.title = "over " + (hit ? hit->key.value_or("-") : std::string("nothing"));
      });
  WindowRequests requests = window_requests_new(f.core());
  requests.element_queries.push_back({std::nullopt, callback, 10, 10, false});
  apply_handler_requests(f.core(), requests);
  EXPECT_FALSE(*callback);  // taken and called
  EXPECT_EQ(f.core().window.window_title, "over button");
}

// A query a callback queues waits in the window's pending record, which
// keeps the window wanting a frame, and that frame answers it.
TEST(ElementQueries, AQueryAskedFromAnAnswerWaitsForTheNextFrame) {
  PointerFixture f;
  f.show(board);
  int answered = 0;
  auto again = std::make_shared<Slot>([&](const StateAccess&, HandlerContext&,
                                          const std::optional<ElementHit>&,
                                          WindowRequests&) { ++answered; });
  auto first =
      std::make_shared<Slot>([&](const StateAccess&, HandlerContext&,
                                 const std::optional<ElementHit>& hit, WindowRequests& requests) {
        ++answered;
        requests.reveals.push_back({hit ? hit->path : "none", std::nullopt, false, false});
        requests.element_queries.push_back({std::nullopt, again, 10, 10, false});
      });
  f.core().requests = WindowRequests{};
  WindowRequests requests;
  requests.element_queries.push_back({std::nullopt, first, 10, 10, false});
  query_elements(f.core(), requests);
  EXPECT_EQ(answered, 1);
  ASSERT_EQ(requests.reveals.size(), 1u);
  EXPECT_EQ(requests.reveals[0].key, "root/row/button");
  EXPECT_TRUE(requests.element_queries.empty());
  ASSERT_EQ(f.core().requests.element_queries.size(), 1u);
  f.core().frame.needs_frame = false;
  EXPECT_TRUE(runtime_has_pending_work(f.core()));
  WindowRequests next = std::move(f.core().requests);
  query_elements(f.core(), next);
  EXPECT_EQ(answered, 2);
}

}  // namespace
}  // namespace oskel
