// A window on the virtual desktop runs the work other threads post to it as
// an OS window does: a change is drawn, work posted while the queue runs
// waits for the next call, the handle tells other threads whether the
// window is on screen, and an activation gives a visible window the keys.

#include "oskel-tooling/virtual_window.h"

#include <gtest/gtest.h>

#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

struct Counter {
  int value = 0;
};

Element counter_view(Cx&, const Counter& state, WindowAppearance) {
  return Element().key("root").fill().child(
      Element()
          .key("value-" + std::to_string(state.value))
          .size(20, 20)
          .on_press<Counter>([](Counter&, HandlerContext&, Point) {}));
}

// A window whose one element closes it when pressed.
Element closer_view(Cx&, const Counter&, WindowAppearance) {
  return Element().key("root").fill().child(Element().key("close").size(20, 20).on_press<Counter>(
      [](Counter&, HandlerContext& cx, Point) {
        cx.requests->dismissal = WindowDismissal::close;
      }));
}

// A window whose one element can be dragged out of it.
Element drag_out_view(Cx&, const Counter&, WindowAppearance) {
  ElementProps props = clone_element_props(default_props());
  props.drag_out = DragOutProvider([](const StateAccess&) { return std::string("note.md"); });
  Element source = Element().key("source").size(60, 60);
  source.props = make_rc<ElementProps>(std::move(props));
  return Element().key("root").fill().child(std::move(source));
}

struct Fixture {
  std::shared_ptr<WindowAppHandle> app;
  std::unique_ptr<VirtualWindow> window;
  DisplayList displays{{Display{{0, 0, 800, 600}, 1, 1, true}}, std::nullopt};

  explicit Fixture(bool visible, RuntimeFrames<Counter>::View view = &counter_view,
                   std::function<void(WindowSpec&)> adjust = {},
                   std::shared_ptr<WindowHandle> handle = nullptr) {
    WindowSpec spec;
    spec.default_size = {100, 80};
    spec.show_at_start = visible;
    if (adjust) adjust(spec);
    app = spec.app;
    window = std::make_unique<VirtualWindow>(
        "counter", std::move(spec),
        make_runtime_frames<Counter>("Inter", Counter{}, std::move(view)), 1.0f, std::move(handle));
    window->place(displays);
    window->tick(0);
  }
  Counter& state() { return dynamic_cast<RuntimeFrames<Counter>&>(window->frames()).state(); }
  WindowRuntimeCore& core() { return *window->frames().runtime_core(); }
  // Work posted from another thread that only leaves requests.
  void post_requests(std::function<void(WindowRequests&)> fill) {
    app->post([fill = std::move(fill)](WindowFrames&, WindowRequests& requests) {
      fill(requests);
      return false;
    });
  }
  void input(ScriptEventKind kind, WindowInputKind as, float x, float y) {
    auto event = std::make_shared<ScriptEvent>();
    event->kind = kind;
    window->input(WindowInput{as, {}, std::move(event)}, x, y);
  }
};

// A pop-up menu whose callback hears whether it was picked or cancelled.
RequestCell<PopupMenuRequest> popup(PopupAnchor anchor, std::vector<std::string>& answers,
                                    WindowDismissal on_answer = WindowDismissal::none) {
  PopupMenu menu{{{PopupMenuItem::Item{"copy", "Copy", std::nullopt, true, false}}}, {}};
  return std::make_shared<std::optional<PopupMenuRequest>>(
      PopupMenuRequest{std::move(menu), std::move(anchor),
                       [&answers, on_answer](const StateAccess&, std::optional<std::string> id,
                                             WindowRequests& requests) {
                         answers.push_back(id.value_or("cancel"));
                         requests.dismissal = on_answer;
                       }});
}

TEST(VirtualWindow, APostedChangeIsDrawnAndWorkItPostsWaitsForTheNextRun) {
  Fixture f(true);
  ASSERT_FALSE(f.window->needs_frame());
  f.app->post([app = f.app](WindowFrames& frames, WindowRequests&) {
    ++dynamic_cast<RuntimeFrames<Counter>&>(frames).state().value;
    app->post([](WindowFrames& again, WindowRequests&) {
      dynamic_cast<RuntimeFrames<Counter>&>(again).state().value = 10;
      return true;
    });
    return true;
  });
  f.window->run_requests(f.displays, 0);
  EXPECT_EQ(f.state().value, 1);
  EXPECT_TRUE(f.window->needs_frame());
  f.window->tick(0);
  EXPECT_FALSE(f.window->needs_frame());
  EXPECT_TRUE(f.window->link_target("value-1"));
  EXPECT_TRUE(f.app->has_pending());
  f.window->run_requests(f.displays, 0);
  EXPECT_EQ(f.state().value, 10);
  f.window->tick(0);
  EXPECT_TRUE(f.window->link_target("value-10"));
  EXPECT_FALSE(f.app->has_pending());
}

TEST(VirtualWindow, TheHandleSaysWhetherTheWindowIsOnScreen) {
  Fixture f(false);
  EXPECT_FALSE(f.app->is_shown());
  f.app->show();
  f.window->run_requests(f.displays, 0);
  EXPECT_TRUE(f.window->is_visible());
  EXPECT_TRUE(f.app->is_shown());
  f.app->hide();
  f.window->run_requests(f.displays, 0);
  EXPECT_FALSE(f.app->is_shown());
  f.app->close();
  f.window->run_requests(f.displays, 0);
  EXPECT_FALSE(f.window->show());
  EXPECT_FALSE(f.app->is_shown());
}

TEST(VirtualWindow, AnActivationRaisesAndFocusesOnlyAVisibleWindow) {
  Fixture hidden(false);
  hidden.app->raise();
  const DesktopAnswer ignored = hidden.window->run_requests(hidden.displays, 0);
  EXPECT_FALSE(ignored.raise);
  EXPECT_FALSE(ignored.activate);

  Fixture shown(true);
  shown.app->raise();
  const DesktopAnswer answer = shown.window->run_requests(shown.displays, 0);
  EXPECT_TRUE(answer.raise);
  EXPECT_TRUE(answer.activate);
}

TEST(VirtualWindow, ShowingAClosedOrAVisibleWindowChangesNothing) {
  Fixture shown(true);
  ASSERT_FALSE(shown.window->needs_frame());
  EXPECT_TRUE(shown.window->show());
  EXPECT_FALSE(shown.window->needs_frame()) << "no commit is forced";

  Fixture closed(true);
  closed.app->close();
  closed.window->run_requests(closed.displays, 0);
  closed.window->tick(0);
  ASSERT_TRUE(closed.window->lifecycle_flags().closed);
  EXPECT_FALSE(closed.window->show());
  EXPECT_FALSE(closed.window->is_visible());
  EXPECT_FALSE(closed.app->is_shown());
  EXPECT_FALSE(closed.window->needs_frame());
  for (auto request : {&WindowAppHandle::show, &WindowAppHandle::activate}) {
    ((*closed.app).*request)();
    const DesktopAnswer answer = closed.window->run_requests(closed.displays, 0);
    EXPECT_FALSE(answer.raise);
    EXPECT_FALSE(answer.activate);
    EXPECT_FALSE(closed.window->is_visible());
  }
}

TEST(VirtualWindow, AQueuedInputRecordAloneNeedsAFrame) {
  Fixture f(true);
  ASSERT_FALSE(f.window->needs_frame());
  f.core().pending_input.push_back(InputRecord{});
  EXPECT_TRUE(f.window->needs_frame());
}

TEST(VirtualWindow, OnlyADecoratedOpaqueWindowHasRoundCorners) {
  struct Case {
    bool transparent;
    bool undecorated;
    float radius;
  };
  for (const Case& c :
       {Case{false, false, 10}, Case{true, false, 0}, Case{false, true, 0}, Case{true, true, 0}}) {
    Fixture f(true, &counter_view, [&c](WindowSpec& spec) {
      spec.options.transparent = c.transparent;
      spec.options.undecorated = c.undecorated;
    });
    EXPECT_EQ(f.window->corner_radius(), c.radius) << c.transparent << c.undecorated;
  }
}

TEST(VirtualWindow, AWindowCastsAShadowUnlessItsSpecTurnsItOff) {
  struct Case {
    std::optional<bool> asked;
    bool shadow;
  };
  for (const Case& c : {Case{std::nullopt, true}, Case{true, true}, Case{false, false}}) {
    Fixture f(true, &counter_view, [&c](WindowSpec& spec) { spec.has_shadow = c.asked; });
    EXPECT_EQ(f.window->has_shadow(), c.shadow) << c.asked.value_or(true);
  }
}

// A window a spawner builds for the desktop reports in its lifecycle flags
// whether it keeps the program running, that is, whether its spawner does
// not mark it auxiliary.
TEST(VirtualWindow, ABuiltWindowsLifecycleFlagsSayWhetherItKeepsTheProgramRunning) {
  for (const bool auxiliary : {false, true}) {
    WindowSlot slot;
    slot.key = "counter";
    slot.named_options_only = auxiliary;
    slot.spec.make_frames = [] {
      return make_runtime_frames<Counter>("Inter", Counter{}, &counter_view);
    };
    auto built = make_spawner(std::move(slot))->build_window(ToolingOptions{}, true, 1.0f);
    ASSERT_TRUE(built) << built.error().message;
    const VirtualWindow window(std::move(*built), 1.0f);
    EXPECT_EQ(window.lifecycle_flags().keeps_app_running, !auxiliary) << auxiliary;
  }
}

// Requests sent to the window's handle ask an OS window to resize or change
// its level; the desktop drops them, and they keep no work waiting.
TEST(VirtualWindow, AHandlesRequestsArePendingUntilTheRequestsRun) {
  auto handle = std::make_shared<WindowHandle>();
  Fixture f(true, &counter_view, {}, handle);
  ASSERT_FALSE(f.window->has_pending());
  handle->send(ResizeRequest{std::array<float, 2>{300, 200}, false, true});
  handle->set_always_on_top(true);
  EXPECT_TRUE(f.window->has_pending());
  f.window->run_requests(f.displays, 0);
  EXPECT_FALSE(f.window->has_pending());
  EXPECT_FALSE(handle->has_queued());
  EXPECT_EQ(f.window->frame().width, 100);
  EXPECT_FALSE(f.window->is_on_top());
}

// A position in physical pixels lands on the display whose pixels hold it,
// at that display's scale; the runtime learns the window's new origin.
TEST(VirtualWindow, APostedPositionMovesTheWindowOnTheDisplayThatHoldsIt) {
  Fixture f(true);
  const DisplayList displays{
      {Display{{0, 0, 800, 600}, 1, 1, true}, Display{{800, 0, 640, 400}, 2, 2, false}},
      std::nullopt};
  f.app->set_position({1700, 61});
  EXPECT_TRUE(f.window->has_pending());
  f.window->run_requests(displays, 0);
  EXPECT_EQ(f.window->frame(), (FrameRect{850, 30.5f, 100, 80}));
  EXPECT_EQ(f.core().reads.screen_origin, (std::array<float, 2>{850, 30.5f}));
  f.app->set_position({-40, 10});  // on no display: the primary's scale
  f.window->run_requests(displays, 0);
  EXPECT_EQ(f.window->frame(), (FrameRect{-40, 10, 100, 80}));
  EXPECT_FALSE(f.window->has_pending());
}

TEST(VirtualWindow, PlaceSizesAndPositionsTheWindowOnItsDisplay) {
  struct Case {
    const char* name;
    Display display;
    LogicalSize size;
    std::optional<kiv::window::PhysicalSize> physical;
    std::optional<kiv::window::PhysicalPosition> position;
    FrameRect frame;
  };
  const Case cases[] = {
      {"centred, 349.5 away from zero",
       {{0, 0, 1000, 600}, 1, 1, true},
       {301, 80},
       {},
       {},
       {350, 260, 301, 80}},
      {"centred left of the origin",
       {{-1000, 0, 1000, 600}, 1, 1, true},
       {301, 80},
       {},
       {},
       {-650, 260, 301, 80}},
      {"physical size at scale 2",
       {{0, 0, 1000, 600}, 2, 1, true},
       {100, 80},
       kiv::window::PhysicalSize{800, 600},
       {},
       {300, 150, 400, 300}},
      {"position at scale 2",
       {{0, 0, 1000, 600}, 2, 1, true},
       {100, 80},
       {},
       kiv::window::PhysicalPosition{101, 61},
       {50.5f, 30.5f, 100, 80}},
  };
  for (const Case& c : cases) {
    Fixture f(true, &counter_view, [&c](WindowSpec& spec) {
      spec.default_size = c.size;
      spec.options.physical_size = c.physical;
      spec.options.position = c.position;
    });
    f.window->place(DisplayList{{c.display}, std::nullopt});
    EXPECT_EQ(f.window->frame(), c.frame) << c.name;
    EXPECT_EQ(f.core().window.viewport_size, (std::array<float, 2>{c.frame.width, c.frame.height}))
        << c.name;
    EXPECT_EQ(f.core().reads.screen_origin, (std::array<float, 2>{c.frame.x, c.frame.y})) << c.name;
  }
}

// A window that follows its content's height and is placed at a height it
// did not ask for forgets the height and lays out again; half a point off
// is still its own.
TEST(VirtualWindow, PlacingAContentSizedWindowAtAnotherHeightLaysItOutAgain) {
  struct Case {
    float asked;
    bool forgotten;
  };
  for (const Case& c : {Case{120, true}, Case{80.4f, false}}) {
    Fixture f(true);
    f.core().window.fit_to_content = 1;
    f.core().window.fit_height = c.asked;
    ASSERT_FALSE(f.window->needs_frame());
    f.window->place(f.displays);
    EXPECT_EQ(f.core().window.fit_height.has_value(), !c.forgotten) << c.asked;
    EXPECT_EQ(f.window->needs_frame(), c.forgotten) << c.asked;
  }
}

// Clicks count per window: once the pointer has been over another window,
// a press here is a first press again.
TEST(VirtualWindow, LeavingForAnotherWindowStartsTheClickCountAgain) {
  Fixture f(true);
  WindowRuntimeCore& core = *f.window->frames().runtime_core();
  pointer_press(core, 10, 10);
  pointer_release(core, 10, 10);
  ASSERT_TRUE(core.pointer.click_counter.key);
  f.window->reset_clicks();
  EXPECT_FALSE(core.pointer.click_counter.key);
  EXPECT_EQ(core.pointer.click_counter.count, 0u);
  EXPECT_FALSE(core.pointer.pending_click);
}

TEST(VirtualWindow, AHandlersCloseIsPendingUntilTheRequestsRun) {
  Fixture f(true, &closer_view);
  pointer_press(f.core(), 10, 10);
  pointer_release_entry(f.core(), 10, 10);
  f.window->tick(0);
  EXPECT_FALSE(f.app->has_pending());
  EXPECT_TRUE(f.window->has_pending());
  f.window->run_requests(f.displays, 0);
  EXPECT_FALSE(f.window->is_visible());
  EXPECT_TRUE(f.window->lifecycle_flags().closed);
  EXPECT_FALSE(f.window->has_pending());
}

// A handler's hide leaves the window open: it neither runs the close
// callback nor refuses a later show.
TEST(VirtualWindow, AHandlersHideHidesTheWindowWithoutClosingIt) {
  int closes = 0;
  Fixture f(true, &counter_view, [&closes](WindowSpec& spec) {
    spec.on_close = [&closes](WindowFrames&, WindowRequests&) { ++closes; };
  });
  f.post_requests([](WindowRequests& r) { r.dismissal = WindowDismissal::hide; });
  f.window->run_requests(f.displays, 0);
  EXPECT_FALSE(f.window->is_visible());
  EXPECT_FALSE(f.app->is_shown());
  EXPECT_FALSE(f.window->lifecycle_flags().closed);
  EXPECT_NE(f.window->lifecycle_flags().hide_stamp, 0u);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(f.core().hub.dismissal, WindowDismissal::none);
  EXPECT_TRUE(f.window->show());
  f.window->run_requests(f.displays, 0);
  EXPECT_TRUE(f.window->is_visible()) << "the hide was carried out once";
}

TEST(VirtualWindow, AQuitClosesNothingOnTheDesktop) {
  Fixture f(true);
  f.post_requests([](WindowRequests& r) { r.dismissal = WindowDismissal::quit; });
  f.window->run_requests(f.displays, 0);
  EXPECT_TRUE(f.window->is_visible());
  EXPECT_FALSE(f.window->lifecycle_flags().closed);
  EXPECT_FALSE(f.window->has_pending());
}

// The close is carried out before the window's menus open: a window whose
// handler asks for a menu and a close in one frame never shows the menu.
TEST(VirtualWindow, AClosingWindowCancelsItsMenuWithoutOpeningIt) {
  std::vector<std::string> answers;
  Fixture f(true, [&answers](Cx&, const Counter&, WindowAppearance) {
    return Element().key("root").fill().child(Element().key("menu").size(20, 20).on_press<Counter>(
        [&answers](Counter&, HandlerContext& cx, Point) {
          cx.requests->popup_menus.push_back(popup(std::array<float, 2>{5, 5}, answers));
          cx.requests->dismissal = WindowDismissal::close;
        }));
  });
  f.core().hub.trace.trace_on = true;
  pointer_press(f.core(), 10, 10);
  pointer_release_entry(f.core(), 10, 10);
  f.window->tick(0);
  f.window->run_requests(f.displays, 0);
  EXPECT_TRUE(f.window->lifecycle_flags().closed);
  EXPECT_FALSE(f.window->has_popup_menu());
  EXPECT_EQ(answers, std::vector<std::string>{"cancel"});
  EXPECT_EQ(f.core().hub.trace.trace_log,
            (std::vector<std::string>{"press root/menu", "popup-menu:cancel"}));
}

TEST(VirtualWindow, AVisibleWindowsMenuOpensWithItsRequests) {
  Fixture f(true);
  std::vector<std::string> answers;
  f.post_requests([&](WindowRequests& r) {
    r.popup_menus.push_back(popup(std::array<float, 2>{5, 5}, answers));
  });
  f.window->run_requests(f.displays, 0);
  EXPECT_TRUE(f.window->has_popup_menu());
  ASSERT_TRUE(f.window->answer_popup_menu("copy"));
  EXPECT_EQ(answers, std::vector<std::string>{"copy"});
}

// A menu that cannot open is cancelled in the first pass; the close its
// callback asks for is carried out by the next pass of the same call.
TEST(VirtualWindow, ACloseAskedForDuringAPassIsCarriedOutByTheNext) {
  Fixture f(true);
  std::vector<std::string> answers;
  f.post_requests([&](WindowRequests& r) {
    r.popup_menus.push_back(popup(std::string("nowhere"), answers, WindowDismissal::close));
  });
  f.window->run_requests(f.displays, 0);
  EXPECT_EQ(answers, std::vector<std::string>{"cancel"});
  EXPECT_TRUE(f.window->lifecycle_flags().closed);
  EXPECT_FALSE(f.window->has_pending());
}

TEST(VirtualWindow, AWindowThatKeepsAskingToCloseStopsAfterEightPasses) {
  int closes = 0;
  Fixture f(true, &counter_view, [&closes](WindowSpec& spec) {
    // The close it asks for is carried out as a handler's would be.
    spec.on_close = [&closes](WindowFrames&, WindowRequests& requests) {
      ++closes;
      requests.dismissal = WindowDismissal::close;
    };
  });
  f.post_requests([](WindowRequests& r) { r.dismissal = WindowDismissal::close; });
  f.window->run_requests(f.displays, 0);
  EXPECT_EQ(closes, 8);
  EXPECT_TRUE(f.window->has_pending());  // the rest waits for the next call
}

TEST(VirtualWindow, AHiddenWindowRefusesItsFileDialog) {
  Fixture f(false);
  std::optional<FileDialogResult> answer;
  f.post_requests([&answer](WindowRequests& r) {
    r.file_dialogs.push_back(std::make_shared<std::optional<FileDialogCall>>(FileDialogCall{
        {}, [&answer](const StateAccess&, const FileDialogResult& result, WindowRequests&) {
          answer = result;
        }}));
  });
  f.window->run_requests(f.displays, 0);
  EXPECT_FALSE(f.window->has_file_dialog());
  f.window->tick(0);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, FileDialogOutcome::failed);
  EXPECT_EQ(answer->error, "cannot open a file dialog while the window is hidden");
}

// While content is dragged out of the window its moves are held back:
// the runtime does not see them, and positionless input lands where the
// pointer went. A move after the drop reaches the window again.
TEST(VirtualWindow, MovesDuringADragOutAreHeldBack) {
  Fixture f(true, &drag_out_view);
  using K = ScriptEventKind;
  using W = WindowInputKind;
  f.input(K::down, W::pointer_press, 10, 10);
  f.input(K::move, W::pointer_move, 30, 10);  // past the threshold: the drag-out starts
  ASSERT_TRUE(f.core().pointer.active_drag_out);
  EXPECT_EQ(f.window->held_pointer_move(), std::nullopt);
  f.input(K::move, W::pointer_move, 50, 40);
  EXPECT_EQ(f.window->held_pointer_move(), (std::array<float, 2>{50, 40}));
  EXPECT_EQ(f.core().pointer.pointer_position, (std::array<float, 2>{30, 10}));
  f.input(K::up, W::pointer_release, 90, 70);
  EXPECT_FALSE(f.core().pointer.active_drag_out);
  f.input(K::move, W::pointer_move, 70, 50);
  EXPECT_EQ(f.window->held_pointer_move(), std::nullopt);
  EXPECT_EQ(f.core().pointer.pointer_position, (std::array<float, 2>{70, 50}));
}

TEST(VirtualWindow, TheBackgroundToneFollowsTheRootsLuminance) {
  struct Case {
    Color background;
    bool transparent;
    Tone tone;
  };
  for (const Case& c : {Case{{0.1f, 0.1f, 0.12f, 1}, false, Tone::dark},
                        Case{{0.95f, 0.95f, 0.9f, 1}, false, Tone::light},
                        Case{{0.95f, 0.95f, 0.9f, 0.5f}, false, Tone::none},
                        Case{{0.1f, 0.1f, 0.12f, 1}, true, Tone::none}}) {
    Fixture f(true, [background = c.background](Cx&, const Counter&, WindowAppearance) {
      return Element().key("root").fill().background(background);
    });
    f.core().window.transparent_background = c.transparent;
    EXPECT_EQ(f.window->background_tone(), c.tone) << c.background.r << " " << c.background.a;
  }
}

// The reopen hook's requests are applied as any handler's: a menu it asks
// for is queued for the window at once.
TEST(VirtualWindow, AReopensRequestsAreAppliedToTheWindow) {
  std::vector<std::string> answers;
  Fixture f(true, &counter_view, [&answers](WindowSpec& spec) {
    spec.reopen = [&answers](WindowFrames&, WindowRequests& requests, bool) {
      requests.popup_menus.push_back(popup(std::array<float, 2>{5, 5}, answers));
      return true;
    };
  });
  EXPECT_TRUE(f.window->reopen(true));
  EXPECT_EQ(f.core().hub.popups.requests.size(), 1u);
  f.window->run_requests(f.displays, 0);
  EXPECT_TRUE(f.window->has_popup_menu());
}

// A window 50 high whatever size it is given.
Element short_view(Cx&, const Counter&, WindowAppearance) {
  return Element().key("root").width(100).height(50);
}

// The desktop keeps the size it placed a window at: a content-sized window
// whose content wants another height has had its frame once that is laid
// out, instead of asking for one in every settling round.
TEST(VirtualWindow, AContentSizedWindowSettlesAtTheSizeItWasPlacedAt) {
  Fixture f(true, &short_view);
  f.core().window.fit_to_content = 1;
  f.window->frames().mark_dirty();
  ASSERT_TRUE(f.window->needs_frame());
  f.window->tick(0);
  EXPECT_FALSE(f.window->needs_frame());
  EXPECT_EQ(f.window->frame().height, 80);
  // Placed again it lays out at that size and settles once more.
  f.window->place(f.displays);
  EXPECT_TRUE(f.window->needs_frame());
  f.window->tick(0);
  EXPECT_FALSE(f.window->needs_frame());
}

TEST(VirtualWindow, AFileDialogAskedForNeedsAFrame) {
  Fixture f(true);
  ASSERT_FALSE(f.window->needs_frame());
  f.core().requests.file_dialogs.push_back(
      std::make_shared<std::optional<FileDialogCall>>(FileDialogCall{}));
  EXPECT_TRUE(f.window->needs_frame());
}
// A placement that resizes the window asks for the frame that lays it out
// at its new size, which the desktop's settling rounds run before drawing.
TEST(VirtualWindow, APlacementThatResizesIsLaidOutBeforeTheFrameIsDrawn) {
  Fixture f(true);
  f.app->place(Placement{PrimaryOutput{}, std::nullopt, ExplicitPlacement{20, 30, 140, 60}});
  testing::internal::CaptureStdout();
  f.window->run_requests(f.displays, 0);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(f.window->needs_frame());
  f.window->tick(0);
  EXPECT_FALSE(f.window->needs_frame());
  ASSERT_FALSE(f.core().tree.nodes.empty());
  EXPECT_EQ(f.core().tree.nodes[0].rect[2], 140);
  EXPECT_EQ(f.core().tree.nodes[0].rect[3], 60);
}

}  // namespace
}  // namespace oskel
