// Which element lies under a point, as handlers ask it: topmost first,
// interactive elements unless any will do, inside a scope when one is named.

#include "input/pointer/point_queries.h"

#include <gtest/gtest.h>

#include "oskel-runtime/apply_requests.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

// Puts point queries to one small element tree and checks who answers. The lookup is first tried
// directly with a table of points. Queries carrying callbacks then go through a request record,
// either handed to answer_point_queries or applied as a handler's whole record. The callbacks sit
// in shared optionals, so a test keeps its own hold on one and can empty it, or see it emptied,
// while the query is in the record.
Element board(Cx&) {
  return Element()
      .key("root")
      .row()
      .child(Element().key("left").size(100, 40).child(
          Element().key("button").size(50, 20).on_press(HubFixture::logger("press"))))
      .child(Element().key("plain").size(100, 40));
}

TEST(PointQueries, TheTopmostElementUnderThePointAnswers) {
  struct Case {
    const char* name;
    std::optional<std::string> scope;
    float x, y;
    bool any;
    std::optional<std::string> key;  // of the answer; none: no answer
  };
  // The row puts "left" at x 0 to 100 and "plain" at 100 to 200, so x = 150 lands in "plain". At y
  // = 30 the point is past the button's height of 20 but within the 40 of "left". The button is 50
  // wide, and x = 50 already misses it.
  const Case cases[] = {
      {"a button", std::nullopt, 10, 10, false, "button"},
      {"a plain box is not interactive", std::nullopt, 150, 10, false, std::nullopt},
      {"unless any will do", std::nullopt, 150, 10, true, "plain"},
      {"below the button: its container", std::nullopt, 10, 30, true, "left"},
      {"inside the named scope", "left", 10, 10, false, "button"},
      {"outside the named scope", "plain", 10, 10, true, std::nullopt},
      {"a scope naming nothing", "gone", 10, 10, true, std::nullopt},
      {"the right edge is outside", std::nullopt, 50, 10, false, std::nullopt},
  };
  PointerFixture f;
  f.show(board);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback member stays empty because the result is read from the return value, an index
    // into tree.nodes.
    const auto found = point_query_node(f.core(), PointQuery{c.scope, c.x, c.y, c.any, {}});
    if (!c.key) {
      EXPECT_FALSE(found);
    } else {
      // Must stop the test here on failure, since the next line dereferences the optional.
      ASSERT_TRUE(found);
      EXPECT_EQ(f.core().tree.nodes[*found].key, c.key);
    }
  }
}

TEST(PointQueries, EachQueryIsAnsweredOnceAndAWithdrawnOneIsSkipped) {
  PointerFixture f;
  f.show(board);
  // Cleared after the first show, so the value checked at the end comes from answering alone.
  f.core().tree.dirty = 0;
  std::vector<std::string> answers;
  using Answer = std::optional<std::function<PointQueryAnswer>>;
  // Each call makes a separate shared optional, so emptying one withdraws just that query.
  const auto asking = [&] {
    return std::make_shared<Answer>([&answers](HandlerContext&, std::optional<std::string> path,
                                               std::optional<std::string> key) {
      // A miss still calls back, without a path, and is logged as "none"; a skipped query logs
      // nothing.
      answers.push_back(path ? *path + " " + key.value_or("-") : "none");
    });
  };
  WindowRequests requests;
  requests.point_queries.push_back({std::nullopt, 10, 10, false, asking()});
  auto withdrawn = asking();
  // The query still goes into the record, but its shared optional no longer holds a function to
  // call.
  withdrawn->reset();
  requests.point_queries.push_back({std::nullopt, 20, 10, false, withdrawn});
  requests.point_queries.push_back({std::nullopt, 150, 10, false, asking()});
  answer_point_queries(f.core(), requests);
  EXPECT_EQ(answers, (std::vector<std::string>{"root/left/button button", "none"}));
  EXPECT_TRUE(requests.point_queries.empty());
  // Two callbacks ran, yet the mark is 1 and not 2.
  EXPECT_EQ(f.core().tree.dirty, 1);
}

// A handler's record is answered as it is applied, and what the answer
// asks is applied with it.
TEST(PointQueries, ApplyingAHandlersRecordAnswersItsQueries) {
  PointerFixture f;
  f.show(board);
  auto answer = std::make_shared<std::optional<std::function<PointQueryAnswer>>>(
      [](HandlerContext& cx, std::optional<std::string>, std::optional<std::string> key) {
        cx.requests->title = "over " + key.value_or("nothing");
      });
  WindowRequests requests = window_requests_new(f.core());
  requests.point_queries.push_back({std::nullopt, 10, 10, false, answer});
  apply_handler_requests(f.core(), requests);
  EXPECT_FALSE(*answer);  // taken and called
  EXPECT_EQ(f.core().window.window_title, "over button");
  EXPECT_TRUE(requests.point_queries.empty());
}

// An answer asks through its own record: what it asks reaches the frame's
// record, and a query it asks waits for the next frame.
TEST(PointQueries, AnAnswerAsksThroughItsContextAndItsQueriesWait) {
  PointerFixture f;
  f.show(board);
  int answered = 0;
  auto again = std::make_shared<std::optional<std::function<PointQueryAnswer>>>(
      [&](HandlerContext&, std::optional<std::string>, std::optional<std::string>) { ++answered; });
  auto first = std::make_shared<std::optional<std::function<PointQueryAnswer>>>(
      [&](HandlerContext& cx, std::optional<std::string> path, std::optional<std::string>) {
        ++answered;
        // A failed ASSERT returns from this lambda only, and the test body goes on.
        ASSERT_TRUE(cx.requests);
        cx.requests->reveals.push_back({path.value_or("none"), std::nullopt, false, false});
        cx.requests->point_queries.push_back({std::nullopt, 10, 10, false, again});
      });
  // Starts empty, so the single query found here later can only come from the answer.
  f.core().requests = WindowRequests{};
  WindowRequests requests;
  requests.point_queries.push_back({std::nullopt, 10, 10, false, first});
  answer_point_queries(f.core(), requests);
  EXPECT_EQ(answered, 1);
  ASSERT_EQ(requests.reveals.size(), 1u);
  EXPECT_EQ(requests.reveals[0].key, "root/left/button");
  // The new query did not join the batch being answered, which is why the count above is still 1.
  EXPECT_TRUE(requests.point_queries.empty());
  ASSERT_EQ(f.core().requests.point_queries.size(), 1u);
  // The next frame answers it.
  WindowRequests next = std::move(f.core().requests);
  answer_point_queries(f.core(), next);
  EXPECT_EQ(answered, 2);
}

}  // namespace
}  // namespace oskel
