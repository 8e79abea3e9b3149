/*
 * Runs scripted events through a VirtualDesktop filled with fake windows and checks which window
 * is told what, and in which order. A test adds its windows, lets desktop_initial_state build the
 * stack and pick the key window, often clears the logs, and then sends events through
 * route_script_event or calls the routing directly. The fakes write what reaches them to text logs
 * and play back prepared answers, while the desktop's key, hover, press and stack fields show the
 * resulting state. Windows are named by their index in the list, which is the order they were
 * added in.
 */
#include "oskel-app/virtual_desktop.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include <nlohmann/json.hpp>

namespace oskel {
namespace {

// A window that records what the desktop told it and answers from fields
// a test sets.
struct FakeWindow final : DesktopWindow {
  std::string name;
  FrameRect rect;
  // Hit tests pass over a window that is hidden or refuses focus. Windows with on_top set are
  // stacked above the ordinary ones, so set it before desktop_initial_state sorts the stack.
  bool visible = true, refuses = false, on_top = false;
  std::deque<DesktopAnswer> answers;  // one per run_requests, then none
  std::function<void()> on_requests;  // runs inside run_requests
  // Nothing in the fake clears this, so a window with it set looks busy after every routing pass.
  bool pending = false;
  std::vector<std::string> log;  // "focus 1", "input 5 10,20", "reset"
  // What link_target answers for whatever key it is asked; empty means that this window has no
  // such element.
  std::optional<std::array<float, 2>> element;
  // A pointer position in the window's own coordinates, used for a wheel event that has no
  // position.
  std::optional<std::array<float, 2>> held;
  LifecycleFlags flags;
  bool popup = false, dialog = false;
  // One entry per file drag step: the phase as a number, then the paths, such as "0 /tmp/x.md". A
  // step without paths is just the number, as in "3".
  std::vector<std::string> drops;

  FakeWindow(std::string key, FrameRect frame) : name(std::move(key)), rect(frame) {}

  std::string_view key() const override { return name; }
  FrameRect frame() const override { return rect; }
  bool is_visible() const override { return visible; }
  bool refuses_focus() const override { return refuses; }
  bool is_on_top() const override { return on_top; }
  float corner_radius() const override { return 10; }
  bool has_shadow() const override { return true; }
  FeatureWords gpu_features() const override { return {}; }
  void place(const DisplayList&) override {}
  void start_trace() override {}
  // The callback runs before the answers are looked at, so it also counts passes in which the
  // window has nothing to answer.
  DesktopAnswer run_requests(const DisplayList&, double) override {
    if (on_requests) on_requests();
    if (answers.empty()) return {};
    DesktopAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool has_pending() const override { return pending; }
  bool needs_frame() const override { return false; }
  void tick(double) override {}
  void set_focus(bool focused) override { log.push_back(focused ? "focus 1" : "focus 0"); }
  void input(WindowInput event, float x, float y) override {
    // A file drag is written to drops and then also to the general log below.
    if (const auto* drop = std::get_if<input::DropFiles>(&event.record.payload)) {
      std::string paths;
      for (const auto& path : drop->phase.items) paths += " " + path;
      drops.push_back(std::to_string(static_cast<int>(drop->phase.phase)) + paths);
    }
    // The casts cut off fractions, so a position of 500.5 is logged as 500.
    log.push_back("input " + std::to_string(static_cast<int>(event.kind)) + " " +
                  std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
  }
  void reset_clicks() override { log.push_back("reset"); }
  std::optional<std::array<float, 2>> link_target(std::string_view) override { return element; }
  std::optional<std::array<float, 2>> held_pointer_move() const override { return held; }
  kiv::Result<bool> shortcut_pressed(uint8_t, uint8_t) override { return false; }
  LifecycleFlags lifecycle_flags() const override { return flags; }
  bool reopen(bool) override { return false; }
  bool show() override {
    // A closed window cannot be brought back, and the caller learns it from the result.
    if (flags.closed) return false;
    visible = true;
    return true;
  }
  void resize_by(float, float) override {}
  kiv::Result<bool> run_menu_command(std::string_view) override { return false; }
  bool has_popup_menu() const override { return popup; }
  kiv::Result<void> answer_popup_menu(std::optional<std::string>) override {
    // Succeeds whatever popup holds and ignores the answer; the log line shows which window was
    // reached.
    log.push_back("popup");
    return {};
  }
  bool has_file_dialog() const override { return dialog; }
  kiv::Result<void> answer_file_dialog(std::vector<std::string>) override {
    if (!dialog) return kiv::fail(kiv::ErrorKind::invalid_input, "no file dialog is open");
    return {};
  }
  void render(const std::shared_ptr<kiv::gpu::Device>&, const DesktopTarget&, std::uint32_t,
              std::uint32_t, double, double) override {}
  Tone background_tone() const override { return Tone::none; }
  nlohmann::ordered_json tree_json(double) const override { return nullptr; }
  void motion_trace(MotionTraceWriter&, double, double) override {}
  std::optional<std::string> hook_report(kiv::gpu::Device&) override { return std::nullopt; }
};

struct Desktop {
  VirtualDesktop desktop;
  // One output of 1000x800 points at scale 2, so window origins snap to half points.
  DisplayList displays{{Display{{0, 0, 1000, 800}, 2, 1, true}}, std::nullopt};
  // Kept between calls to send, because a pointer event without a position starts from the last
  // press.
  std::array<float, 2> last_press{};

  // The list owns each window through a pointer, so the returned reference stays valid when later
  // windows make the vector grow.
  FakeWindow& add(std::string key, FrameRect frame) {
    desktop.windows.push_back(std::make_unique<FakeWindow>(std::move(key), frame));
    return window(desktop.windows.size() - 1);
  }
  // The cast holds because windows enter the list through add, which creates nothing but
  // FakeWindow.
  FakeWindow& window(size_t i) { return static_cast<FakeWindow&>(*desktop.windows[i]); }
  void clear_logs() {
    for (size_t i = 0; i < desktop.windows.size(); ++i) window(i).log.clear();
  }
  kiv::Result<void> send(EventTarget target, DesktopEvent event) {
    return route_script_event(desktop, displays, {std::move(target), std::move(event)}, 0.5,
                              last_press);
  }
  kiv::Result<void> pointer(WindowInputKind kind, std::array<float, 2> at) {
    return send(at, WindowInput{kind, {}, nullptr});
  }
  kiv::Result<void> key_event() {
    return send(NoTarget{}, WindowInput{WindowInputKind::key, {}, nullptr});
  }
};

// Builds the same text that FakeWindow::input logs; the two formats must change together.
std::string input_line(WindowInputKind kind, int x, int y) {
  return "input " + std::to_string(static_cast<int>(kind)) + " " + std::to_string(x) + "," +
         std::to_string(y);
}

TEST(VirtualDesktop, LifecycleFlagsAreCollectedInListOrder) {
  EXPECT_TRUE(collect_lifecycle_flags({}).empty());
  Desktop d;
  d.add("a", {0, 0, 10, 10}).flags.hide_stamp = 2;
  d.add("b", {0, 0, 10, 10}).flags.closed = true;
  const auto flags = collect_lifecycle_flags(d.desktop.windows);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].hide_stamp, 2u);
  EXPECT_FALSE(flags[0].closed);
  EXPECT_TRUE(flags[1].closed);
}

// With five windows the stack, bottom to top, starts as 0 2 4 1 3. Raising 0 gives 2 4 0 1 3, and
// raising 1 then gives 2 4 0 3 1.
TEST(VirtualDesktop, RaiseKeepsOthersInOrderAndOnTopWindowsAbove) {
  // Both sizes: the stack sorts the same way with few and with many windows.
  for (size_t count : {5u, 25u}) {
    Desktop d;
    for (size_t i = 0; i < count; ++i) d.add("w" + std::to_string(i), {});
    d.window(1).on_top = true;
    d.window(3).on_top = true;
    desktop_initial_state(d.desktop);
    std::vector<size_t> expected;
    for (size_t i = 0; i < count; ++i)
      if (i != 1 && i != 3) expected.push_back(i);
    expected.insert(expected.end(), {1, 3});
    EXPECT_EQ(d.desktop.stack, expected);

    raise_window(d.desktop, 0);
    std::erase(expected, 0);
    // The last two entries are the on-top windows, so two before the end is the highest place an
    // ordinary window can get.
    expected.insert(expected.end() - 2, 0);
    EXPECT_EQ(d.desktop.stack, expected) << count << " windows: 0 tops the ordinary ones";

    raise_window(d.desktop, 1);
    std::erase(expected, 1);
    expected.push_back(1);
    EXPECT_EQ(d.desktop.stack, expected) << count << " windows: 1 tops its own group";
  }
}

TEST(VirtualDesktop, HitTestSnapsOriginsAndSkipsHiddenAndFocusRefusingWindows) {
  Desktop d;
  d.add("below", {0, 0, 400, 300});
  d.add("glass", {0, 0, 400, 300}).refuses = true;
  d.add("hidden", {0, 0, 400, 300}).visible = false;
  d.add("odd", {500.3f, 100.2f, 100, 100});
  desktop_initial_state(d.desktop);
  // All three windows cover this point, and the lowest one is the only one that is visible and
  // takes focus.
  EXPECT_EQ(window_at(d.desktop, {10, 10}), 0u) << "falls through the refusing and hidden ones";
  EXPECT_EQ(window_at(d.desktop, {400, 10}), std::nullopt) << "the right edge is outside";
  // At scale 2 the origin 500.3 snaps to 1001 device pixels: 500.5 points.
  EXPECT_EQ(snapped_origin(d.desktop, 3), (std::array<float, 2>{500.5f, 100}));
  // 500.4 is inside the frame as given, which starts at 500.3, but left of the snapped origin. Hit
  // testing has to use the snapped one.
  EXPECT_EQ(window_at(d.desktop, {500.4f, 150}), std::nullopt);
  EXPECT_EQ(window_at(d.desktop, {500.5f, 150}), 3u);
  EXPECT_EQ(d.desktop.key, 3u) << "the topmost window that takes focus";
  EXPECT_EQ(d.window(3).log, std::vector<std::string>{"focus 1"});
}

TEST(VirtualDesktop, PressOnBackdropDropsKeysUntilAWindowIsPressed) {
  Desktop d;
  d.add("a", {0, 0, 100, 100});
  d.add("b", {200, 0, 100, 100});
  desktop_initial_state(d.desktop);
  d.clear_logs();

  // No window is at this point. The key window is told that it lost focus, yet it stays recorded
  // as the key window; the focused flag is what holds keys back.
  ASSERT_TRUE(d.pointer(WindowInputKind::pointer_press, {500, 500}));
  EXPECT_EQ(d.window(1).log, std::vector<std::string>{"focus 0"});
  EXPECT_FALSE(d.desktop.focused);
  EXPECT_EQ(d.desktop.key, 1u);
  ASSERT_TRUE(d.key_event());
  EXPECT_EQ(d.window(1).log.size(), 1u) << "the key was dropped";

  d.clear_logs();
  ASSERT_TRUE(d.pointer(WindowInputKind::pointer_press, {10, 20}));
  EXPECT_TRUE(d.desktop.focused);
  EXPECT_EQ(d.desktop.key, 0u);
  EXPECT_EQ(d.desktop.stack.back(), 0u);
  // Focus must arrive before the press, so that the window already has it when it handles the
  // click.
  EXPECT_EQ(d.window(0).log, (std::vector<std::string>{
                                 "focus 1", input_line(WindowInputKind::pointer_press, 10, 20)}));
  EXPECT_TRUE(d.window(1).log.empty()) << "it had already been told it lost focus";
  ASSERT_TRUE(d.key_event());
  // The key event carries no position, and the window sees it at 0,0.
  EXPECT_EQ(d.window(0).log.back(), input_line(WindowInputKind::key, 0, 0));
}

TEST(VirtualDesktop, ADragStaysWithThePressedWindowUntilRelease) {
  Desktop d;
  d.add("a", {0, 0, 100, 100});
  d.add("b", {200, 0, 100, 100});
  desktop_initial_state(d.desktop);
  ASSERT_TRUE(d.pointer(WindowInputKind::pointer_move, {10, 10}));
  ASSERT_TRUE(d.pointer(WindowInputKind::pointer_press, {10, 10}));
  d.clear_logs();
  ASSERT_TRUE(d.pointer(WindowInputKind::pointer_move, {250, 10}));
  // The point lies over b, but a holds the press and gets the move in its own coordinates, here
  // far outside its width of 100.
  EXPECT_EQ(d.window(0).log,
            std::vector<std::string>{input_line(WindowInputKind::pointer_move, 250, 10)});
  EXPECT_EQ(d.desktop.hover, 0u);
  ASSERT_TRUE(d.pointer(WindowInputKind::pointer_release, {250, 10}));
  EXPECT_EQ(d.desktop.press, std::nullopt);
  EXPECT_TRUE(d.window(1).log.empty());

  // Now the move hit-tests: the hover changes and the old one forgets clicks.
  ASSERT_TRUE(d.pointer(WindowInputKind::pointer_move, {250, 10}));
  EXPECT_EQ(d.desktop.hover, 1u);
  EXPECT_EQ(d.window(0).log.back(), "reset");
  // b starts at x 200, so 250 on the output is 50 inside it.
  EXPECT_EQ(d.window(1).log.back(), input_line(WindowInputKind::pointer_move, 50, 10));
}

TEST(VirtualDesktop, EventTargetsResolveToOutputPoints) {
  Desktop d;
  d.add("a", {0, 0, 100, 100});
  FakeWindow& b = d.add("b", {200, 50, 100, 100});
  desktop_initial_state(d.desktop);
  // The element is at (5, 6) inside b, and b is at (200, 50), so the press lands at (205, 56) on
  // the output. The window gets the local point, and last_press keeps the output point.
  b.element = std::array<float, 2>{5, 6};
  d.clear_logs();
  ASSERT_TRUE(
      d.send(ElementTarget{"ok"}, WindowInput{WindowInputKind::pointer_press, {}, nullptr}));
  EXPECT_EQ(b.log.back(), input_line(WindowInputKind::pointer_press, 5, 6));
  EXPECT_EQ(d.last_press, (std::array<float, 2>{205, 56}));

  // Without a position: the last press plus the offset.
  ASSERT_TRUE(
      d.send(NoTarget{{10, 1}}, WindowInput{WindowInputKind::pointer_release, {}, nullptr}));
  // (205, 56) plus the offset (10, 1) is (215, 57) on the output, which is (15, 7) inside b.
  EXPECT_EQ(b.log.back(), input_line(WindowInputKind::pointer_release, 15, 7));
  // A wheel without a position lands on the hover window's held move.
  b.held = std::array<float, 2>{30, 40};
  ASSERT_TRUE(d.send(NoTarget{}, WindowInput{WindowInputKind::wheel, {}, nullptr}));
  EXPECT_EQ(b.log.back(), input_line(WindowInputKind::wheel, 30, 40));

  // Now neither window knows the element, and the event fails with the key in its message instead
  // of landing somewhere else.
  b.element.reset();
  const auto missing =
      d.send(ElementTarget{"gone"}, WindowInput{WindowInputKind::pointer_press, {}, nullptr});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "script: no element with key gone in a visible window");
}

TEST(VirtualDesktop, FileDragLeavesOneWindowBeforeEnteringTheNext) {
  Desktop d;
  FakeWindow& a = d.add("a", {0, 0, 100, 100});
  FakeWindow& b = d.add("b", {200, 0, 100, 100});
  desktop_initial_state(d.desktop);
  const std::vector<std::string> paths{"/tmp/x.md"};
  ASSERT_TRUE(d.send(std::array<float, 2>{10, 10}, FileDragEvent{FileDragStep::hover, paths}));
  ASSERT_TRUE(d.send(std::array<float, 2>{210, 10}, FileDragEvent{FileDragStep::hover, paths}));
  // Leaving is phase 3 and brings no paths; entering is phase 0 and brings them.
  EXPECT_EQ(a.drops, (std::vector<std::string>{"0 /tmp/x.md", "3"}));
  ASSERT_TRUE(d.send(std::array<float, 2>{210, 10}, FileDragEvent{FileDragStep::drop, paths}));
  // The second event over b is the drop, phase 2, which hands over the paths again and ends the
  // drag.
  EXPECT_EQ(b.drops, (std::vector<std::string>{"0 /tmp/x.md", "2 /tmp/x.md"}));
  EXPECT_EQ(d.desktop.drag_over, std::nullopt);
}

TEST(VirtualDesktop, RoutingActivatesRepairsTheKeyAndGivesUpAfterEightPasses) {
  Desktop d;
  FakeWindow& a = d.add("a", {0, 0, 100, 100});
  FakeWindow& b = d.add("b", {200, 0, 100, 100});
  desktop_initial_state(d.desktop);
  EXPECT_EQ(d.desktop.key, 1u);
  d.clear_logs();

  // This single answer activates a: it moves to the top of the stack and takes the keys from b.
  a.answers.push_back({true, true});
  EXPECT_TRUE(route_desktop_requests(d.desktop, d.displays, 0));
  EXPECT_EQ(d.desktop.key, 0u);
  EXPECT_EQ(d.desktop.stack.back(), 0u);
  EXPECT_EQ(b.log, std::vector<std::string>{"focus 0"});
  EXPECT_EQ(a.log, std::vector<std::string>{"focus 1"});

  // Hiding the key window hands the keys to the topmost one left.
  d.desktop.hover = 0;
  a.visible = false;
  d.clear_logs();
  EXPECT_TRUE(route_desktop_requests(d.desktop, d.displays, 0));
  EXPECT_EQ(d.desktop.key, 1u);
  EXPECT_EQ(d.desktop.hover, std::nullopt);
  EXPECT_EQ(a.log, std::vector<std::string>{"focus 0"});
  b.visible = false;
  EXPECT_TRUE(route_desktop_requests(d.desktop, d.displays, 0));
  // With no visible window left there is no key window at all.
  EXPECT_EQ(d.desktop.key, std::nullopt);

  // Two windows that keep asking: eight passes, then the rest waits.
  a.visible = b.visible = true;
  int calls = 0;
  a.on_requests = [&] { ++calls; };
  // The flag stays set after each pass, so the requests never settle and only the pass limit ends
  // the loop. The result is then false.
  a.pending = true;
  // Capturing has to start before the routing call, which prints the warning; the time 1.25
  // appears in it with three decimals.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(route_desktop_requests(d.desktop, d.displays, 1.25));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "oskel: windows still made requests of each other after 8 passes at t = 1.250; the "
            "rest wait a frame\n");
  EXPECT_EQ(calls, 8);
}

TEST(VirtualDesktop, ReopenShowsTheWindowHiddenLast) {
  Desktop d;
  FakeWindow& a = d.add("a", {0, 0, 100, 100});
  FakeWindow& b = d.add("b", {200, 0, 100, 100});
  FakeWindow& c = d.add("c", {400, 0, 100, 100});
  a.visible = b.visible = c.visible = false;
  a.flags.hide_stamp = 4;
  b.flags.hide_stamp = 9;
  c.flags.preferred = true;
  desktop_initial_state(d.desktop);
  ASSERT_TRUE(d.send(NoTarget{}, ReopenEvent{}));
  // b has the highest hide stamp, 9 against 4. That counts for more than the preferred flag on c.
  EXPECT_TRUE(b.visible);
  EXPECT_FALSE(a.visible || c.visible);
  EXPECT_EQ(d.desktop.key, 1u);
  EXPECT_EQ(d.desktop.stack.back(), 1u);
}

TEST(VirtualDesktop, AnswersGoToTheWindowThatWaitsAndFailuresNameTheirSource) {
  Desktop d;
  FakeWindow& a = d.add("a", {0, 0, 100, 100});
  d.add("b", {200, 0, 100, 100});
  desktop_initial_state(d.desktop);
  // a is neither on top nor the key window; the open popup alone makes it the receiver.
  a.popup = true;
  ASSERT_TRUE(d.send(NoTarget{}, PopupAnswer{"copy"}));
  EXPECT_EQ(a.log.back(), "popup");
  const auto dialog = d.send(NoTarget{}, FileDialogAnswer{"/tmp/a"});
  ASSERT_FALSE(dialog);
  // The text after the colon is what FakeWindow fails with; the part before it names the script
  // event.
  EXPECT_EQ(dialog.error().message, "script file dialog: no file dialog is open");
}

TEST(VirtualDesktop, FocusEventsTellTheKeyWindowOnce) {
  Desktop d;
  FakeWindow& a = d.add("a", {0, 0, 100, 100});
  desktop_initial_state(d.desktop);
  a.log.clear();
  // Each state is sent twice, and the repeat must not reach the window. It starts out focused, so
  // the first false is already a change.
  for (bool focused : {false, false, true, true})
    ASSERT_TRUE(d.send(NoTarget{}, FocusEvent{focused}));
  EXPECT_EQ(a.log, (std::vector<std::string>{"focus 0", "focus 1"}));
}

}  // namespace
}  // namespace oskel
