/*
 * Follows a live value from the thread that sets it to the node that shows it. Setting a signal
 * marks each subscribed window as pending and wakes it if it is active; the window's next frame
 * takes the pending mark, samples the bindings and hands changes to a LiveTarget. The tests
 * replace the clock with a time argument and the target with a recorder, and they count wakes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "oskel/live_values.h"
#include "oskel/view.h"

namespace oskel {
namespace {

LiveValue v4(float a, float b = 0, float c = 0, float d = 0) {
  return LiveValue{{a, b, c, d}};
}

// Keeps what a frame hands over in order, so a test can check both the values and how many times
// they were applied.
struct RecordingTarget : LiveTarget {
  std::vector<LiveChange> changes;
  std::vector<uint64_t> relaid;
  void apply(const LiveChange& c) override { changes.push_back(c); }
  void text_replaced(uint64_t node, Rc<ElementText>&) override { relaid.push_back(node); }
};

// A window with one retained node that carries the element's bindings.
struct Fixture {
  LiveWindow window;
  std::vector<LiveBinding> bindings;
  LiveTextStamp stamp;
  Rc<ElementText> text;
  std::vector<LiveNode> nodes;
  // Atomic because the wake callback can run on the thread that sets the signal.
  std::atomic<int> wakes{0};
  RecordingTarget target;

  explicit Fixture(std::vector<LiveBinding> b, Rc<ElementText> t = {})
      : bindings(std::move(b)), text(std::move(t)) {
    // The node points at members of this same fixture, so a fixture must not be copied or moved
    // after construction.
    nodes.push_back(LiveNode{7, true, &bindings, &stamp, &text, nullptr});
    live_values_wake(window, nodes, [this] { wakes.fetch_add(1); });
    live_window_set_active(window, true);
    live_values_update(window, nodes);
  }
  bool frame(double now) {
    window.now = now;
    // Taken before the values are read, so that a value set while the frame runs can mark the
    // window again and is not lost.
    const bool force = live_take_pending(window);
    return live_values_advance(window, nodes, target, force);
  }
};

TEST(LiveValues, FirstValueIsSetAtOnceAndTheSameValueIsAppliedOnce) {
  auto signal = LiveSignal::make(v4(0.5f));
  Fixture f({live_binding_spring(LiveKind::opacity, signal, 0.3f, 0)});
  f.frame(0);
  ASSERT_EQ(f.target.changes.size(), 1u);
  EXPECT_FALSE(f.target.changes[0].animate);
  f.frame(0.016);
  EXPECT_EQ(f.target.changes.size(), 1u);
  live_set(*signal, v4(0.25f));
  f.frame(0.032);
  ASSERT_EQ(f.target.changes.size(), 2u);
  EXPECT_TRUE(f.target.changes[1].animate);
  EXPECT_EQ(f.target.changes[1].spring, (SpringSpec{0.3f, 0}));
}

TEST(LiveValues, ValuesAreClampedForTheirKind) {
  const struct {
    LiveKind kind;
    LiveValue in;
    LiveValue out;
  } cases[] = {
      {LiveKind::opacity, v4(1.7f), v4(1)},
      {LiveKind::scale, v4(-2), v4(0)},
      {LiveKind::blur, v4(-1), v4(0)},
      {LiveKind::frame, v4(-5, 3, -10, 4), v4(-5, 3, 0, 4)},
      {LiveKind::offset, v4(-5, -6), v4(-5, -6)},
  };
  for (const auto& c : cases) {
    // A new fixture for each row makes its value a first value, which is applied on the first
    // frame. In the frame row, -5 is kept while -10 is raised to 0.
    Fixture f({live_binding(c.kind, LiveSignal::make(c.in))});
    f.frame(0);
    ASSERT_EQ(f.target.changes.size(), 1u);
    EXPECT_TRUE(f.target.changes[0].value.same_bits(c.out)) << static_cast<int>(c.kind);
  }
}

TEST(LiveValues, BlendMovesFromThePreviousValueOverItsDuration) {
  auto signal = LiveSignal::make_blend(v4(0, 10), v4(1, 20), 2.0);
  LiveBinding binding = live_binding(LiveKind::offset, signal);
  // One key is shared by all samples. The first sample, at 10.0, fixes the start of the blend, so
  // 11.0 is halfway through its 2 seconds: 0 to 1 gives 0.5 and 10 to 20 gives 15.
  auto key = std::make_shared<FirstSeenKey>();
  LiveSample at10 = live_sample(binding, key, 10.0);
  EXPECT_TRUE(at10.blending);
  EXPECT_TRUE(at10.value.same_bits(v4(0, 10)));
  LiveSample at11 = live_sample(binding, key, 11.0);
  EXPECT_TRUE(at11.value.same_bits(v4(0.5f, 15)));
  LiveSample at12 = live_sample(binding, key, 12.0);
  EXPECT_FALSE(at12.blending);
  EXPECT_TRUE(at12.value.same_bits(v4(1, 20)));
  LiveSample at13 = live_sample(binding, key, 13.0);
  EXPECT_FALSE(at13.changed);
}

TEST(LiveValues, HiddenWindowIsWokenExactlyOnceWhenShown) {
  auto signal = LiveSignal::make(v4(0));
  Fixture f({live_binding(LiveKind::opacity, signal)});
  live_window_set_active(f.window, false);
  // The sets collapse into one pending mark, and showing the window turns that into a single wake.
  // The frame then applies just the newest value.
  for (int i = 1; i <= 50; ++i) live_set(*signal, v4(static_cast<float>(i)));
  EXPECT_EQ(f.wakes.load(), 0);
  EXPECT_FALSE(f.frame(0));  // nothing is done for a hidden window
  EXPECT_TRUE(f.target.changes.empty());
  live_window_set_active(f.window, true);
  EXPECT_EQ(f.wakes.load(), 1);
  f.frame(0.016);
  ASSERT_EQ(f.target.changes.size(), 1u);
  EXPECT_EQ(f.target.changes[0].value.v[0], 1.0f);  // 50 clamped to opacity 1
}

TEST(LiveValues, ProducersOnManyThreadsWakeTheWindowOncePerFrame) {
  auto signal = LiveSignal::make(v4(0));
  Fixture f({live_binding(LiveKind::offset, signal)});
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i)
        live_set(*signal, v4(static_cast<float>(t), static_cast<float>(i)));
    });
  // All producers must be done before the wakes are counted and the last value is read.
  for (auto& p : producers) p.join();
  EXPECT_EQ(f.wakes.load(), 1);  // pending stays set until the frame takes it
  f.frame(0);
  const LiveValue last = f.target.changes.back().value;
  // The final write overall is the last write of some thread, so the second number must be 999
  // while the first depends on which thread that was.
  EXPECT_EQ(last.v[1], 999.0f);  // never a torn word: a whole (t, 999) pair
}

TEST(LiveValues, NodeThatLeavesTheSceneStopsWakingItsWindow) {
  auto signal = LiveSignal::make(v4(0));
  Fixture f({live_binding(LiveKind::opacity, signal)});
  f.frame(0);
  f.nodes[0].in_scene = false;
  // Changing in_scene alone does nothing; this update is what drops the window's subscription.
  live_values_update(f.window, f.nodes);
  EXPECT_TRUE(f.window.subscriptions.empty());
  live_set(*signal, v4(0.5f));
  EXPECT_EQ(f.wakes.load(), 0);
  // An entry left in the signal is therefore not enough to cause a wake.
  ASSERT_NE(signal->subscriptions(), nullptr);  // the signal keeps the entry
}

TEST(LiveValues, LiveTextReplacesTheShownTextOnlyWhenItDiffers) {
  auto cell = std::make_shared<TextCell>();
  auto signal = LiveSignal::make();
  live_text_set(*cell, *signal, "12 s");
  Element e = text_element("12 s").live_text(cell, signal);
  // Shares the element's text object at first, as a retained node does.
  Rc<ElementText> retained = e.text;
  Fixture f({}, retained);
  f.frame(0);  // same bytes: nothing happens
  EXPECT_TRUE(f.target.relaid.empty());
  // Checks identity, not content: equal bytes must not allocate a new text.
  EXPECT_TRUE(f.text.same_as(e.text));

  live_text_set(*cell, *signal, "13 s");
  f.frame(1);
  ASSERT_EQ(f.target.relaid.size(), 1u);
  EXPECT_EQ(f.text->text, "13 s");
  // The new text has to go into a separate object, since writing through the shared one would
  // change the element too.
  EXPECT_EQ(e.text->text, "12 s");  // the element's copy is untouched
}

}  // namespace
}  // namespace oskel
