// Rich text through the desktop clipboard (xdotool and xclip on a private
// Xvfb): a copy from a rich field offers its HTML to other programs, and a
// pill pasted back survives only when the clipboard still holds the
// program's own copy.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "oskel-runtime/focus.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;

// The HTML form of "hi Anna" with strong over 0 to 2 and a pill over 3 to 7. One test puts it
// inside a single-quoted shell string, so it must hold no single quote.
constexpr const char* kCopiedHtml =
    "<p><strong>hi</strong> <span data-pill=\"user:7\">Anna</span></p>";

// The change handler writes this while the driver thread polls it, so text and marks are read and
// written only under the lock.
struct Seen {
  std::mutex lock;
  std::string text;
  std::vector<EditMark> marks;
};

struct Editor {
  EditModel field;
  // Shared with the fixture, so the last edit can still be read once the window has closed.
  std::shared_ptr<Seen> seen;
};

EditModel rich_field(std::string text, std::vector<EditMark> marks) {
  EditModel model = edit_model_from_str(text);
  model.rich = true;
  model.marks = std::move(marks);
  return model;
}

std::unique_ptr<WindowFrames> editor_frames(EditModel start, std::shared_ptr<Seen> seen) {
  auto view = [](Cx&, const Editor& editor, WindowAppearance) {
    Element box = text_box_element(editor.field, TextStyle{});
    box = std::move(box).key("field").size(280, 40);
    box = std::move(box).edits<Editor>([](Editor& e) -> EditModel& { return e.field; });
    box = std::move(box).on_change<Editor>([](Editor& e, HandlerContext&) {
      std::lock_guard guard(e.seen->lock);
      e.seen->text = e.field.text;
      e.seen->marks = e.field.marks;
    });
    return Element().key("root").fill().child(std::move(box));
  };
  auto frames =
      make_runtime_frames<Editor>("Inter", Editor{std::move(start), std::move(seen)}, view);
  // Nothing clicks the field, so each tick without a focused path looks for the node keyed "field"
  // and focuses it; the key must match the one set in the view.
  frames->core().frame.tick = [](WindowRuntimeCore& runtime, WindowRequests&, double) {
    if (!runtime.focus.focused_path)
      for (const RetainedNode& node : runtime.tree.nodes)
        if (node.key && *node.key == "field") focus_element(runtime, node.path);
    return false;
  };
  return frames;
}

class RichClipboard : public test::X11WindowTest {
 protected:
  std::optional<std::string> tool(const std::string& program,
                                  const std::vector<std::string>& arguments) {
    auto output = run_x11_tool(m_server->display(), program, arguments);
    return output ? std::optional<std::string>(*output) : std::nullopt;
  }
  std::string clipboard_html() {
    // A failed read counts as empty text, so a caller that polls simply tries again.
    return tool("xclip", {"-o", "-selection", "clipboard", "-t", "text/html"}).value_or("");
  }
  void keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"key", "--delay", "20"});
    EXPECT_TRUE(tool("xdotool", names));
  }

  // Opens the editor over `start`, runs `drive` once it is shown and
  // focused, then closes it.
  void run_editor(EditModel start, const std::function<void()>& drive) {
    // Each make_frames call clones this model, which leaves the start state intact for another
    // call.
    auto frames_start = std::make_shared<EditModel>(std::move(start));
    test::ProbeWindow probe{.key = "editor", .title = "Editor", .size = {320, 120}};
    probe.make_frames = [this, frames_start] {
      return editor_frames(edit_model_clone(*frames_start), seen);
    };
    // The event loop holds the test's thread until the window closes, so the input comes from a
    // second thread. Its destructor joins it, which keeps the captured references valid.
    std::jthread driver([&] {
      auto found = tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Editor$"});
      ASSERT_TRUE(found);
      // stoul stops at the first non-digit, which drops the newline after the window id.
      const std::string id = std::to_string(std::stoul(*found));
      EXPECT_TRUE(tool("xdotool", {"windowfocus", "--sync", id}));
      drive();
      EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
    });
    EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  }

  bool field_shows(const std::string& text) {
    // The lock is taken anew for each try, so the change handler can write between tries.
    return test::eventually([&] {
      std::lock_guard guard(seen->lock);
      return seen->text == text;
    });
  }
  std::vector<EditMark> field_marks() {
    std::lock_guard guard(seen->lock);
    return seen->marks;
  }

  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
};

TEST_F(RichClipboard, OwnCopyKeepsItsPillsWhenPastedBack) {
  const EditMark strong{MarkKind::strong, {}, 0, 2};
  // Mark ends are exclusive: "Anna" fills offsets 3 to 6 of the seven characters, so its mark ends
  // at 7.
  const EditMark pill{MarkKind::pill, "user:7", 3, 7};
  run_editor(rich_field("hi Anna", {strong, pill}), [&] {
    keys({"ctrl+a", "ctrl+c"});
    // Other programs read the field's rich content as HTML.
    EXPECT_TRUE(test::eventually([&] { return clipboard_html() == kCopiedHtml; }))
        << clipboard_html();
    // End drops the selection made by ctrl+a; without it the paste would replace the text instead
    // of adding to it.
    keys({"End", "ctrl+v"});
    EXPECT_TRUE(field_shows("hi Annahi Anna"));
  });
  // The pasted marks are the first two moved by the text's length of 7: 0 to 2 becomes 7 to 9, and
  // 3 to 7 becomes 10 to 14.
  const std::vector<EditMark> expected = {
      strong, pill, {MarkKind::strong, {}, 7, 9}, {MarkKind::pill, "user:7", 10, 14}};
  EXPECT_EQ(field_marks(), expected);
}

TEST_F(RichClipboard, AnotherProgramsCopyGivesMarksAndPillTextButNoPill) {
  // xclip stays in the background to serve the selection; with its output sent to /dev/null it
  // holds no pipe open behind the finished shell.
  ASSERT_TRUE(tool("sh", {"-c", std::string("printf '%s' '") + kCopiedHtml +
                                    "' | xclip -selection clipboard -t text/html -i "
                                    ">/dev/null 2>&1"}));
  run_editor(rich_field("", {}), [&] {
    keys({"ctrl+v"});
    EXPECT_TRUE(field_shows("hi Anna"));
  });
  EXPECT_EQ(field_marks(), (std::vector<EditMark>{{MarkKind::strong, {}, 0, 2}}));
}

}  // namespace
}  // namespace oskel
