// Keys, pastes and window focus from a real keyboard and pointer (xdotool
// on a private Xvfb): a key reaches an idle window's handlers as it arrives,
// Escape ends a drag the pointer still holds, pastes and
// clipboard reads reach a window without a text box, a click outside a
// dialog closes it, arrows step a slider, windows hear their focus, and Tab
// steps through the links of a text.

#include <gtest/gtest.h>

#include <algorithm>

#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;
using test::eventually;
using test::LineLog;
using test::ProbeWindow;

// State of the test window. Handlers write to the log while the window runs and the driver thread
// polls it through copies, so both sides share ownership of it.
struct Pad {
  EditModel field = edit_model_from_str("");
  std::shared_ptr<LineLog> log;
};

// Lays out a field 200 wide, then a drag handle and a button of 60 each, in one row. From the left
// edge that puts the handle at x 200 to 260 and the button at 260 to 320; the pointer positions in
// the drag test depend on these widths.
Element pad_view(Cx&, const Pad&, WindowAppearance) {
  Element box = text_box_element(edit_model_from_str(""), TextStyle{});
  box = std::move(box).key("field").size(200, 40);
  // Edits go to the field of the window's state, not to the empty model the box was built from.
  // That is why the change handler and key_event can read the typed text from p.field.
  box = std::move(box).edits<Pad>([](Pad& p) -> EditModel& { return p.field; });
  box = std::move(box).on_change<Pad>(
      [](Pad& p, HandlerContext&) { p.log->add("text " + p.field.text); });
  const auto drag = on_state<Pad>([](Pad& p, HandlerContext& cx, Point) {
    // The phase value is the index into this array, so the words must stay in the order of the
    // enum. The number logged after the word is ended_without_release: "drag up 1" is a drag ended
    // while the button was still held, "drag up 0" one ended by its release.
    static constexpr const char* kPhase[] = {"down", "move", "up"};
    const DragData& d = *cx.requests->drag;
    p.log->add(std::string("drag ") + kPhase[static_cast<int>(d.phase)] + " " +
               std::to_string(d.ended_without_release));
  });
  const auto press = on_state<Pad>([](Pad& p, HandlerContext&, Point) { p.log->add("press"); });
  return Element()
      .key("root")
      .fill()
      .row()
      .child(std::move(box))
      .child(Element().key("handle").size(60, 40).on(&ElementProps::on_drag, drag))
      .child(Element().key("button").size(60, 40).on_press(press));
}

// The pad's frames: its field focused from the first frame, its window's
// focus changes logged, and each key noted after which the field already
// changed when the host's key call returned: a key handled as it arrived.
class WatchedPad final : public RuntimeFramesBase {
 public:
  // The runtime starts with a default Pad, whose log is null, so the body has to set the log
  // before a handler can run. The view and focus hooks capture this, which ties them to the
  // object's address; the factories keep it in a unique_ptr so that it stays put.
  WatchedPad(std::shared_ptr<LineLog> log, std::shared_ptr<LineLog> at_once)
      : m_runtime{window_runtime_core_make({}, "Inter", "Inter", 0, 0, 1), Pad{}},
        m_at_once(std::move(at_once)) {
    m_runtime.app.log = std::move(log);
    m_runtime.core.frame.view = [this](Cx& cx) {
      return pad_view(cx, m_runtime.app, WindowAppearance::dark);
    };
    bind_app_state(m_runtime);
    m_runtime.core.tree.dirty = 1;
    // The field has focus from the first frame on.
    m_runtime.core.frame.tick = [](WindowRuntimeCore& runtime, WindowRequests&, double) {
      // Does nothing while some element has focus. As long as the tree holds no node keyed "field"
      // the loop finds nothing and a later tick tries again, so the tick need not know when the
      // first tree is built.
      if (!runtime.focus.focused_path)
        for (const RetainedNode& node : runtime.tree.nodes)
          if (node.key && *node.key == "field") focus_element(runtime, node.path);
      return false;
    };
    m_runtime.core.hub.focus_hook = [this](WindowRuntimeCore& runtime, bool focused,
                                           WindowRequests&) {
      m_runtime.app.log->add(focused ? "focus in" : "focus out");
      // The motion log is null unless note_motion was called, so ordinary pads skip this. The flag
      // is read at the moment of the focus change, which gives one entry per change, in the same
      // order as the focus lines.
      if (m_motion) m_motion->add(runtime.window.reduce_motion ? "reduced" : "moving");
    };
  }
  // Also notes, at every focus change, whether the window moves.
  void note_motion(std::shared_ptr<LineLog> motion) { m_motion = std::move(motion); }
  // Also logs each time the input method is switched off under the window.
  void note_input_method_off() {
    // The log pointer is copied into the hook when this is called, so the constructor must have
    // set it already. Only the disabled event is logged and answered with true; other input method
    // events get false.
    m_runtime.core.keys.input_method_hook =
        [log = m_runtime.app.log](const StateAccess&, const KeyEditEvent& event, WindowRequests&) {
          if (event.kind() != ImeEditKind::disabled) return false;
          log->add("input method off");
          return true;
        };
  }
  // Compares the field before and after the base class handles the key. If the edit waited for a
  // later frame, both texts would be equal on return and nothing would be added to m_at_once,
  // although the ordinary log would still get its "text" line in the end.
  void key_event(kiv::window::KeyEvent& event, const kiv::window::Modifiers& held) override {
    const std::string before = m_runtime.app.field.text;
    RuntimeFramesBase::key_event(event, held);
    if (m_runtime.app.field.text != before) m_at_once->add(m_runtime.app.field.text);
  }
  WindowRuntimeCore& core() override { return m_runtime.core; }
  const WindowRuntimeCore& core() const override { return m_runtime.core; }

 private:
  WindowRuntime<Pad> m_runtime;
  std::shared_ptr<LineLog> m_at_once;
  std::shared_ptr<LineLog> m_motion;
};

class X11Keys : public test::X11WindowTest {
 protected:
  // Runs xdotool on the test's private display. A failure is recorded without stopping the caller,
  // since a fatal assertion cannot be used in a function that returns a value; the caller then
  // gets an empty string.
  std::string tool(const std::vector<std::string>& arguments) {
    auto output = run_x11_tool(m_server->display(), "xdotool", arguments);
    EXPECT_TRUE(output) << (output ? "" : output.error().message);
    return output ? *output : "";
  }
  // The id of the shown window with this title.
  std::string shown(const std::string& title) {
    // With --sync the search waits until a visible window matches, so a driver may ask before the
    // event loop has created the window. The title is a pattern, hence the ^ and $ in the callers.
    const std::string found = tool({"search", "--sync", "--onlyvisible", "--name", title});
    // Parsing stops at the first character that is not a digit, which drops the newline and any
    // further ids: "4194307\n" becomes "4194307". An empty answer is returned as it is, because
    // stoul throws on text without a number.
    return found.empty() ? "" : std::to_string(std::stoul(found));
  }
  // The default argument is evaluated on each call, so pads that don't pass an at_once log get one
  // of their own rather than sharing it.
  ProbeWindow pad(const std::string& key, const std::string& title, std::shared_ptr<LineLog> log,
                  std::shared_ptr<LineLog> at_once = std::make_shared<LineLog>()) {
    ProbeWindow probe{.key = key, .title = title, .size = {340, 80}};
    // Captures the logs by value: the factory runs after this function has returned.
    probe.make_frames = [log, at_once] { return std::make_unique<WatchedPad>(log, at_once); };
    return probe;
  }
};

TEST_F(X11Keys, AKeyReachesAnIdleWindowsFieldAsItArrives) {
  auto log = std::make_shared<LineLog>();
  auto at_once = std::make_shared<LineLog>();
  const ProbeWindow probe = pad("pad", "Pad", log, at_once);
  // The event loop occupies the test's own thread until its windows are gone, so a second thread
  // plays the person at the keyboard. It ends by asking the window to close, which lets
  // run_event_loop return.
  std::jthread driver([&] {
    const std::string id = shown("^Pad$");
    ASSERT_FALSE(id.empty());
    tool({"windowfocus", "--sync", id});
    ASSERT_TRUE(eventually([&] { return !log->copy().empty(); }));  // "focus in"
    for (const char* key : {"k", "i", "v"}) tool({"key", key});
    // A key that comes while the window is idle changes the field before the
    // host's key call returns, with no frame in between.
    EXPECT_TRUE(eventually([&] { return log->copy().back() == "text kiv"; }))
        << ::testing::PrintToString(log->copy());
    // One entry is enough. A key that arrives while a frame is in progress may take another path,
    // so the test does not ask for all three letters here.
    EXPECT_FALSE(at_once->copy().empty());
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  // Joining before the test body ends makes sure that every check of the driver has been recorded,
  // and that the logs it refers to are still alive.
  driver.join();
}

TEST_F(X11Keys, EscapeEndsAHeldDragOnce) {
  auto log = std::make_shared<LineLog>();
  const ProbeWindow probe = pad("pad", "Pad", log);
  std::jthread driver([&] {
    const std::string id = shown("^Pad$");
    ASSERT_FALSE(id.empty());
    tool({"windowfocus", "--sync", id});
    // The point lies on the handle, and so does the next one at x 250, so the press starts the
    // drag and the move continues it.
    tool({"mousemove", "--window", id, "230", "20"});
    tool({"mousedown", "1"});
    tool({"mousemove", "--window", id, "250", "25"});
    // Escape must arrive in the middle of the drag, so the driver first waits until the window has
    // handled the move. Sending it earlier could catch the window before the drag began.
    EXPECT_TRUE(eventually([&] {
      return !log->copy().empty() && log->copy().back() == "drag move 0";
    })) << ::testing::PrintToString(log->copy());
    tool({"key", "Escape"});
    EXPECT_TRUE(eventually([&] { return log->copy().back() == "drag up 1"; }))
        << ::testing::PrintToString(log->copy());
    // The release that follows ends nothing more; a click afterwards is an
    // ordinary press.
    tool({"mouseup", "1"});
    // This is the button, right of the handle. Input is handled in order, so once its "press"
    // shows in the log the earlier release has been dealt with too, and the counts below can be
    // trusted to include anything it caused.
    tool({"mousemove", "--window", id, "290", "20"});
    tool({"click", "1"});
    EXPECT_TRUE(eventually([&] { return log->copy().back() == "press"; }));
    const auto lines = log->copy();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "drag up 1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "drag up 0"), 0);
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();
}

struct Board {
  std::shared_ptr<LineLog> log;
};

// Control+V over a window without a text box reaches its root's paste
// handler with what another program put on the clipboard; a button that
// reads the clipboard hears the same.
TEST_F(X11Keys, APasteWithoutATextBoxReachesTheWindowsRoot) {
  auto log = std::make_shared<LineLog>();
  ProbeWindow probe{.key = "board", .title = "Board", .size = {200, 100}};
  probe.make_frames = [log] {
    return make_runtime_frames<Board>("Inter", Board{log}, [](Cx&, const Board&, WindowAppearance) {
      return Element()
          .key("root")
          .fill()
          .child(Element().key("button").size(60, 40).focusable().on_press(
              on_state<Board>([](Board& b, HandlerContext& cx, Point) {
                // The handler only queues the request. The content comes later through the
                // callback, so the callback keeps its own copy of the log pointer instead of the
                // state reference, which is good for the handler call alone.
                cx.requests->clipboard_reads.push_back(
                    std::make_shared<std::optional<
                        std::function<void(const ClipboardContent&, WindowRequests&)>>>(
                        [log = b.log](const ClipboardContent& c, WindowRequests&) {
                          log->add("read " + std::string(c.text.reveal()));
                        }));
              })))
          .on_paste<Board>([](Board& b, HandlerContext&, const PastedContent& content) {
            b.log->add("pasted " + std::string(content.text));
            return true;
          });
    });
  };
  std::jthread driver([&] {
    const std::string id = shown("^Board$");
    ASSERT_FALSE(id.empty());
    // xclip stays in the background to serve the selection to other programs. Its output is
    // redirected so that it does not keep the shell's output streams open after the shell has
    // ended.
    ASSERT_TRUE(run_x11_tool(m_server->display(), "sh",
                             {"-c",
                              "printf 'from elsewhere' | xclip -selection clipboard -i "
                              ">/dev/null 2>&1"}));
    tool({"windowfocus", "--sync", id});
    tool({"key", "ctrl+v"});
    // The whole log is compared, not its last line, so a paste delivered twice would not match.
    EXPECT_TRUE(eventually([&] {
      return log->copy() == std::vector<std::string>{"pasted from elsewhere"};
    })) << ::testing::PrintToString(log->copy());
    tool({"mousemove", "--window", id, "20", "20"});
    tool({"click", "1"});
    EXPECT_TRUE(eventually([&] {
      return log->copy() ==
             std::vector<std::string>{"pasted from elsewhere", "read from elsewhere"};
    })) << ::testing::PrintToString(log->copy());
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();
}

// A dialog over a slider: the dialog's first Tab stop has focus; a click
// outside the dialog closes it, and then the arrows step the slider.
struct Dialog {
  std::shared_ptr<LineLog> log;
  bool open = true;
};

Element dialog_view(Cx&, const Dialog& d, WindowAppearance) {
  // The slider is in the tree whether or not the dialog is open. Its handler logs the signed step
  // it is given, which shows both the direction and the size of the key's move.
  Element slider = Element().key("slider").size(100, 30).focusable().on_step<Dialog>(
      [](Dialog& s, HandlerContext&, int32_t step) { s.log->add("step " + std::to_string(step)); });
  Element root = Element().key("root").fill().column().child(std::move(slider));
  // Once the dismiss handler has cleared open, the next view ends here and the dialog is gone from
  // the tree.
  if (!d.open) return root;
  return std::move(root).child(Element()
                                   .key("dialog")
                                   .size(150, 60)
                                   .child(Element().key("ok").size(40, 20).focusable())
                                   .on_dismiss<Dialog>([](Dialog& s, HandlerContext&) {
                                     s.log->add("dismissed");
                                     s.open = false;
                                   }));
}

TEST_F(X11Keys, AClickOutsideADialogClosesItAndArrowsStepASlider) {
  auto log = std::make_shared<LineLog>();
  ProbeWindow probe{.key = "dialog", .title = "Dialog", .size = {240, 160}};
  probe.make_frames = [log] {
    return make_runtime_frames<Dialog>("Inter", Dialog{log}, &dialog_view);
  };
  std::jthread driver([&] {
    const std::string id = shown("^Dialog$");
    ASSERT_FALSE(id.empty());
    tool({"windowfocus", "--sync", id});
    tool({"mousemove", "--window", id, "100", "50"});  // inside the dialog
    tool({"click", "1"});
    tool({"mousemove", "--window", id, "200", "150"});  // below it: outside
    tool({"click", "1"});
    // Waits for the dismissal before touching the slider; a click sent while the dialog is still
    // open could count as one more click outside it.
    EXPECT_TRUE(eventually([&] { return log->copy() == std::vector<std::string>{"dismissed"}; }))
        << ::testing::PrintToString(log->copy());
    tool({"mousemove", "--window", id, "20", "10"});  // on the slider: focus
    tool({"click", "1"});
    // Right moves the slider up by one and Page_Down moves it down by ten, hence "step 1" and then
    // "step -10".
    tool({"key", "Right", "Page_Down"});
    EXPECT_TRUE(eventually([&] {
      return log->copy() == std::vector<std::string>{"dismissed", "step 1", "step -10"};
    })) << ::testing::PrintToString(log->copy());
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();
}

TEST_F(X11Keys, WindowsHearTheirFocusComeAndGo) {
  auto first = std::make_shared<LineLog>();
  auto second = std::make_shared<LineLog>();
  const ProbeWindow a = pad("a", "First", first);
  const ProbeWindow b = pad("b", "Second", second);
  std::jthread driver([&] {
    const std::string one = shown("^First$");
    const std::string two = shown("^Second$");
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    // Answers with an empty string for an empty log, so a poll that comes before the first line
    // simply fails and is tried again, where back() on an empty vector would be undefined.
    const auto last = [](LineLog& log) {
      const auto lines = log.copy();
      return lines.empty() ? std::string() : lines.back();
    };
    tool({"windowfocus", "--sync", one});
    EXPECT_TRUE(eventually([&] { return last(*first) == "focus in"; }))
        << ::testing::PrintToString(first->copy());
    tool({"windowfocus", "--sync", two});
    // Both logs are checked in one condition because the order in which the two windows hear of
    // the change does not matter.
    EXPECT_TRUE(eventually([&] {
      return last(*first) == "focus out" && last(*second) == "focus in";
    })) << ::testing::PrintToString(first->copy())
        << ::testing::PrintToString(second->copy());
    // Focus back: the first hears it once more.
    tool({"windowfocus", "--sync", one});
    EXPECT_TRUE(
        eventually([&] { return last(*first) == "focus in" && last(*second) == "focus out"; }));
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(one))));
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(two))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({a, b}), {}), std::nullopt);
  driver.join();
}

// Losing the focus takes the input method away: the window hears it
// switched off, which ends a composition the person was typing.
TEST_F(X11Keys, AWindowLosingItsFocusHearsItsInputMethodSwitchedOff) {
  auto first = std::make_shared<LineLog>();
  ProbeWindow a = pad("a", "First", first);
  // Replaces the factory that pad set: the hook has to be added while the frames are still known
  // as a WatchedPad, before they are handed over as the base type.
  a.make_frames = [first] {
    auto frames = std::make_unique<WatchedPad>(first, std::make_shared<LineLog>());
    frames->note_input_method_off();
    return frames;
  };
  const ProbeWindow b = pad("b", "Second", std::make_shared<LineLog>());
  std::jthread driver([&] {
    const std::string one = shown("^First$");
    const std::string two = shown("^Second$");
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    // The search for the input method line starts at "focus out", so one logged earlier does not
    // count. For example, "focus in", "input method off", "focus out" is not yet a match.
    const auto after_focus_out = [&] {
      const auto lines = first->copy();
      const auto out = std::ranges::find(lines, "focus out");
      return out != lines.end() && std::find(out, lines.end(), "input method off") != lines.end();
    };
    tool({"windowfocus", "--sync", one});
    ASSERT_TRUE(eventually([&] {
      const auto lines = first->copy();
      return !lines.empty() && lines.back() == "focus in";
    })) << ::testing::PrintToString(first->copy());
    tool({"windowfocus", "--sync", two});
    EXPECT_TRUE(eventually(after_focus_out)) << ::testing::PrintToString(first->copy());
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(one))));
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(two))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({a, b}), {}), std::nullopt);
  driver.join();
}

// The desktop's reduced motion (here KDE's animation factor) reaches a
// window when it starts and again when its focus changes.
TEST_F(X11Keys, WindowsFollowTheDesktopsReducedMotion) {
  kiv::testkit::TempFolder config;
  kiv::testkit::ScopedEnv config_home("XDG_CONFIG_HOME", config.path().c_str());
  kiv::testkit::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
  // Opening the stream truncates the file, and the temporary stream is closed at the end of the
  // statement. The new factor is therefore written out before the next step of the driver can
  // cause it to be read.
  const auto factor = [&](const char* value) {
    std::ofstream(config.path() / "kdeglobals")
        << "[KDE]\nAnimationDurationFactor=" << value << "\n";
  };
  // Written before the event loop starts, so the windows start under reduced motion.
  factor("0");
  auto log = std::make_shared<LineLog>();
  auto motion = std::make_shared<LineLog>();
  ProbeWindow a = pad("a", "First", log);
  a.make_frames = [log, motion] {
    auto frames = std::make_unique<WatchedPad>(log, std::make_shared<LineLog>());
    frames->note_motion(motion);
    return frames;
  };
  const ProbeWindow b = pad("b", "Second", std::make_shared<LineLog>());
  std::jthread driver([&] {
    const std::string one = shown("^First$");
    const std::string two = shown("^Second$");
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    tool({"windowfocus", "--sync", one});
    // The first entry has to be in the log before the factor changes. Otherwise the first focus
    // change might already see the new value, and the check for "reduced" at the front would fail.
    EXPECT_TRUE(eventually([&] { return !motion->copy().empty(); }));
    factor("1");
    // Nothing tells the first window that the file has changed; taking its focus away is what
    // makes it look again.
    tool({"windowfocus", "--sync", two});
    EXPECT_TRUE(eventually([&] {
      const auto seen = motion->copy();
      return !seen.empty() && seen.back() == "moving";
    }));
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(one))));
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(two))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({a, b}), {}), std::nullopt);
  driver.join();
  const auto seen = motion->copy();
  // One entry comes from gaining focus and one from losing it. The size check also guards front
  // and back, which need a vector that is not empty.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), "reduced");
  EXPECT_EQ(seen.back(), "moving");
}

struct Linked {
  std::shared_ptr<LineLog> log;
};

// A button, then a text with two links: Tab reaches the links one by one.
Element linked_view(Cx&, const Linked&, WindowAppearance) {
  Element text = text_element("See the manual or the FAQ").key("text").selectable().focusable();
  auto& t = element_text_make_mut(text.text);
  // The last two numbers are the start and end offsets of the link, with the end left out.
  // "manual" begins at 8 and is six letters long, which gives 14; "FAQ" runs from 22 to 25, the
  // end of the text.
  t.links.push_back(TextSpan{"manual", std::nullopt, "link", 8, 14});
  t.links.push_back(TextSpan{"faq", std::nullopt, "link", 22, 25});
  // The handler receives the link's target, not the words on screen, so the second link logs "open
  // faq" although the text shows "FAQ".
  text = std::move(text).on_link<Linked>([](Linked& s, HandlerContext&, std::string_view target) {
    s.log->add("open " + std::string(target));
  });
  return Element()
      .key("root")
      .fill()
      .column()
      .child(Element().key("button").size(60, 20).focusable())
      .child(std::move(text));
}

TEST_F(X11Keys, TabReachesTheLinksOfATextAndEnterOpensOne) {
  auto log = std::make_shared<LineLog>();
  ProbeWindow probe{.key = "links", .title = "Links", .size = {240, 80}};
  probe.make_frames = [log] {
    return make_runtime_frames<Linked>("Inter", Linked{log}, &linked_view);
  };
  std::jthread driver([&] {
    const std::string id = shown("^Links$");
    ASSERT_FALSE(id.empty());
    tool({"windowfocus", "--sync", id});
    // The button, the first link, the second link: Enter opens the second;
    // Shift+Tab goes back to the first and Space opens it.
    tool({"key", "Tab", "Tab", "Tab", "Return", "shift+Tab", "space"});
    // The order proves where the focus was. Had Tab treated the text as a single stop, the third
    // Tab would not have landed on the second link and "open faq" could not come first.
    EXPECT_TRUE(eventually([&] {
      return log->copy() == std::vector<std::string>{"open faq", "open manual"};
    })) << ::testing::PrintToString(log->copy());
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();
}

}  // namespace
}  // namespace oskel
