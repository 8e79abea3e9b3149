// Text typed on a real keyboard (xdotool through XTEST on a private Xvfb)
// lands in the focused text box of a window run by the element runtime:
// the window layer's keymap and compose handling, the host's key records
// and the runtime's key dispatch together.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "oskel-runtime/focus.h"
#include "oskel/edit_binding.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;

struct Typed {
  std::mutex lock;
  std::string text;  // the field's text after each change
};

struct Notepad {
  EditModel field = edit_model_from_str("");
  std::shared_ptr<Typed> typed;
};

std::unique_ptr<WindowFrames> notepad_frames(std::shared_ptr<Typed> typed) {
  auto view = [](Cx&, const Notepad&, WindowAppearance) {
    Element box = text_box_element(edit_model_from_str(""), TextStyle{});
    box = std::move(box).key("field").size(280, 40);
    box = std::move(box).edits<Notepad>([](Notepad& n) -> EditModel& { return n.field; });
    box = std::move(box).on_change<Notepad>([](Notepad& n, HandlerContext&) {
      std::lock_guard guard(n.typed->lock);
      n.typed->text = n.field.text;
    });
    return Element().key("root").fill().child(std::move(box));
  };
  auto frames =
      make_runtime_frames<Notepad>("Inter", Notepad{edit_model_from_str(""), typed}, view);
  // The field has focus from the first frame on.
  frames->core().frame.tick = [](WindowRuntimeCore& runtime, WindowRequests&, double) {
    if (!runtime.focus.focused_path)
      for (const RetainedNode& node : runtime.tree.nodes)
        if (node.key && *node.key == "field") focus_element(runtime, node.path);
    return false;
  };
  return frames;
}

class Typing : public test::X11WindowTest {
 protected:
  void TearDown() override { unsetenv("XCOMPOSEFILE"); }

  // Opens the notepad, waits until it is shown (a window is mapped only after
  // its first frame, and an unmapped window cannot take focus: the search asks
  // for visible windows only), focuses it, sends the xdotool
  // arguments and waits for the field to hold `expect`; `then` runs before the
  // window closes. Returns what the field held last.
  std::string type(const std::vector<std::string>& xdotool, const std::string& expect,
                   const std::function<void()>& then = {}) {
    auto typed = std::make_shared<Typed>();
    test::ProbeWindow probe{.key = "notepad", .title = "Notepad", .size = {320, 120}};
    probe.make_frames = [typed] { return notepad_frames(typed); };
    auto text = [&] {
      std::lock_guard guard(typed->lock);
      return typed->text;
    };
    m_text = text;
    std::jthread driver([&] {
      auto found = run_x11_tool(m_server->display(), "xdotool",
                                {"search", "--sync", "--onlyvisible", "--name", "^Notepad$"});
      ASSERT_TRUE(found);
      const std::string id = std::to_string(std::stoul(*found));
      tool("xdotool", {"windowfocus", "--sync", id});
      tool("xdotool", xdotool);
      test::eventually([&] { return text() == expect; });
      if (then) then();
      EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
    });
    EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
    driver.join();
    return text();
  }

  // Whether the open notepad's field comes to hold `expect`; for `then`.
  bool holds(const std::string& expect) {
    return test::eventually([&] { return m_text() == expect; });
  }

  // The desktop clipboard as another client sees it; empty when nobody owns it.
  std::string clipboard_text() {
    auto out = run_x11_tool(m_server->display(), "xclip", {"-o", "-selection", "clipboard"});
    return out ? *out : "";
  }

  std::function<std::string()> m_text;
};

TEST_F(Typing, TypedTextLandsInTheFocusedField) {
  EXPECT_EQ(type({"type", "--delay", "20", "Hello, Kiv!"}, "Hello, Kiv!"), "Hello, Kiv!");
}

TEST_F(Typing, EditingKeysAndShortcutsActOnTheField) {
  // BackSpace deletes, Ctrl+a selects all and typing replaces it.
  EXPECT_EQ(type({"key", "--delay", "20", "a", "b", "c", "BackSpace", "ctrl+a", "x", "y"}, "xy"),
            "xy");
}

TEST_F(Typing, CopyAndPasteGoThroughTheDesktopClipboard) {
  // Control+C puts the selected text on the clipboard for other programs.
  std::string copied;
  type({"key", "--delay", "20", "h", "i", "ctrl+a", "ctrl+c"}, "hi", [&] {
    test::eventually([&] { return clipboard_text() == "hi"; });
    copied = clipboard_text();
  });
  EXPECT_EQ(copied, "hi");

  // Control+V pastes what another program put there.
  tool("sh", {"-c", "printf 'from elsewhere' | xclip -selection clipboard -i >/dev/null 2>&1"});
  EXPECT_EQ(type({"key", "--delay", "20", "ctrl+v"}, "from elsewhere"), "from elsewhere");
}

TEST_F(Typing, GermanAltGrTypesTheAtSign) {
  tool("setxkbmap", {"-layout", "de"});
  // The z is seen before the at sign is typed: sent in one xdotool call with
  // it, the z was now and then read at the at sign's level under load.
  EXPECT_EQ(type({"key", "--delay", "20", "z"}, "z",
                 [&] {
                   tool("xdotool", {"key", "--delay", "20", "at"});
                   EXPECT_TRUE(holds("z@"));
                 }),
            "z@");
}

TEST_F(Typing, ComposeSequencesTypeOneCharacter) {
  setenv("XCOMPOSEFILE", KIV_TEST_DATA "/Compose", 1);
  EXPECT_EQ(type({"key", "--delay", "20", "grave", "a", "b"}, "\u00e0b"), "\u00e0b");
}

}  // namespace
}  // namespace oskel
