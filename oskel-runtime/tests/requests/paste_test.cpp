// Pastes: a text box's paste handler sees the content before the box inserts
// it, the window's root takes pastes while no text box has focus, and a paste
// that arrives after focus moved on is dropped.

#include <gtest/gtest.h>

#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

struct Clip {
  EditModel field = edit_model_from_str("");
  bool field_takes = false;
  std::vector<std::string> calls;
};

struct PasteFixture {
  WindowRuntime<Clip> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Clip{}};
  WindowRequests frame;
  PasteFixture(bool field_handler, bool root_handler) {
    bind_app_state(window);
    WindowRequests requests;
    std::function<Element(Cx&)> view = [=](Cx&) {
      Element box = text_box_element(edit_model_from_str(""), TextStyle{});
      box = std::move(box).key("field").size(300, 40);
      box = std::move(box).edits<Clip>([](Clip& c) -> EditModel& { return c.field; });
      if (field_handler)
        box = std::move(box).on_paste<Clip>([](Clip& c, HandlerContext&, const PastedContent& p) {
          c.calls.push_back("field " + std::string(p.text));
          return c.field_takes;
        });
      Element root = Element()
                         .key("root")
                         .fill()
                         .child(std::move(box))
                         .child(Element().key("button").size(40, 20).focusable());
      if (root_handler)
        root = std::move(root).on_paste<Clip>([](Clip& c, HandlerContext&, const PastedContent& p) {
          c.calls.push_back("window " + std::string(p.text) + (p.html ? " +html" : ""));
          return true;
        });
      return root;
    };
    run_commit(window.core, view, requests);
  }
  WindowRuntimeCore& core() { return window.core; }
  void focus(std::string_view key) {
    for (const RetainedNode& n : core().tree.nodes)
      if (n.key && *n.key == key) focus_element(core(), n.path);
  }
  std::optional<std::string> path_of(std::string_view key) {
    for (const RetainedNode& n : core().tree.nodes)
      if (n.key && *n.key == key) return n.path;
    return std::nullopt;
  }
  bool paste(std::optional<std::optional<std::string>> captured) {
    InputRecord record{
        input::Paste{ClipboardContent{kiv::SecretString("clip"), std::string("<p>clip</p>"), {}},
                     std::move(captured)},
        {}};
    return apply_input_record(core(), record, frame);
  }
};

TEST(Paste, TheFocusedFieldOrTheWindowRootTakesIt) {
  struct Case {
    const char* name;
    bool field_handler, field_takes, root_handler;
    const char* focused;  // key, or null for nothing
    bool handled;
    const char* text;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a field inserts", false, false, true, "field", true, "clip", {}},
      {"its handler takes it first", true, true, true, "field", true, "", {"field clip"}},
      {"a declining handler lets the field insert",
       true,
       false,
       false,
       "field",
       true,
       "clip",
       {"field clip"}},
      {"nothing focused: the root's handler",
       false,
       false,
       true,
       nullptr,
       true,
       "",
       {"window clip +html"}},
      {"a button focused: the root's handler",
       false,
       false,
       true,
       "button",
       true,
       "",
       {"window clip +html"}},
      {"nobody takes it", false, false, false, nullptr, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PasteFixture f(c.field_handler, c.root_handler);
    f.window.app.field_takes = c.field_takes;
    if (c.focused) f.focus(c.focused);
    EXPECT_EQ(f.paste(std::nullopt), c.handled);
    EXPECT_EQ(f.window.app.field.text, c.text);
    EXPECT_EQ(f.window.app.calls, c.calls);
  }
}

// A paste the field's own handler takes is still the field's paste.
TEST(Paste, AFieldHandlerThatTakesThePasteIsTracedAsTheFields) {
  PasteFixture f(true, true);
  f.window.app.field_takes = true;
  f.core().hub.trace.trace_on = true;
  f.focus("field");
  EXPECT_TRUE(f.paste(std::nullopt));
  ASSERT_FALSE(f.core().hub.trace.trace_log.empty());
  EXPECT_EQ(f.core().hub.trace.trace_log.back(), "paste field");
  EXPECT_EQ(f.window.app.field.text, "");
}

TEST(Paste, APasteForAnotherFocusIsDropped) {
  PasteFixture f(true, true);
  f.focus("field");
  // Asked while the button had focus, arriving in the field: dropped.
  EXPECT_FALSE(f.paste(std::optional<std::string>(f.path_of("button"))));
  // Asked with nothing focused: dropped too once the field has focus.
  EXPECT_FALSE(f.paste(std::optional<std::string>()));
  EXPECT_TRUE(f.window.app.calls.empty());
  EXPECT_EQ(f.window.app.field.text, "");
  // Asked in the field: it arrives.
  EXPECT_TRUE(f.paste(std::optional<std::string>(f.path_of("field"))));
  EXPECT_EQ(f.window.app.calls, std::vector<std::string>{"field clip"});
}

// Pills come through a paste only from the program's own copy; from any
// other HTML the pill's text and the other marks do.
TEST(Paste, ARichFieldKeepsPillsOnlyFromTheProgramsOwnCopy) {
  for (bool own_copy : {true, false}) {
    SCOPED_TRACE(own_copy);
    PasteFixture f(false, false);
    f.window.app.field.rich = true;
    f.focus("field");
    ClipboardContent content{kiv::SecretString("hi Anna"),
                             std::string("<p><b>hi</b> <span data-pill=\"user:7\">Anna</span></p>"),
                             {}};
    content.own_copy = own_copy;
    InputRecord record{input::Paste{std::move(content), std::nullopt}, {}};
    EXPECT_TRUE(apply_input_record(f.core(), record, f.frame));
    const EditModel& field = f.window.app.field;
    EXPECT_EQ(field.text, "hi Anna");
    std::vector<EditMark> marks = {{MarkKind::strong, {}, 0, 2}};
    if (own_copy) marks.push_back({MarkKind::pill, "user:7", 3, 7});
    EXPECT_EQ(field.marks, marks);
  }
}

TEST(Paste, ControlVAsksTheClipboardWhereAPasteCanLand) {
  for (bool root_handler : {false, true}) {
    SCOPED_TRACE(root_handler);
    PasteFixture f(false, root_handler);
    f.focus("button");
    WindowRequests requests = window_requests_new(f.core());
    const KeyInput ctrl_v{KeyValue::command_key(U'v'), {.cmd = 1, .ctrl = 1}};
    EXPECT_EQ(handle_key_input(f.core(), ctrl_v, false, requests), root_handler);
    EXPECT_EQ(requests.paste, root_handler);
    apply_handler_requests(f.core(), requests);
    // The read carries the focus it was asked under.
    const auto& paste = f.core().hub.pending_paste;
    ASSERT_EQ(paste.has_value(), root_handler);
    if (root_handler) {
      EXPECT_EQ(*paste, f.path_of("button"));
    }
  }
}

// An image or a file list is not text: handlers see them, a field that
// nobody's handler takes it for keeps its text and selection.
TEST(Paste, AnImageOrFilesReachTheHandlersAndLeaveAFieldAlone) {
  ClipboardContent content;
  content.files = {"/tmp/a.png", "/tmp/b.txt"};
  content.image = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  for (const char* focused : {"field", "button"}) {
    SCOPED_TRACE(focused);
    PasteFixture f(false, true);
    f.window.app.field.text = "keep";
    f.window.app.field.anchor = 0;
    f.window.app.field.caret = 4;
    f.window.app.calls.clear();
    f.focus(focused);
    InputRecord record{input::Paste{content, std::nullopt}, {}};
    apply_input_record(f.core(), record, f.frame);
    EXPECT_EQ(f.window.app.field.text, "keep");
  }
  // The window's handler gets the paths in order and the same image bytes.
  struct Seen {
    std::vector<std::string> files;
    std::shared_ptr<const std::vector<uint8_t>> image;
  };
  auto seen = std::make_shared<Seen>();
  WindowRuntime<Clip> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Clip{}};
  bind_app_state(window);
  WindowRequests requests;
  std::function<Element(Cx&)> view = [seen](Cx&) {
    return Element().key("root").fill().on_paste<Clip>(
        [seen](Clip&, HandlerContext&, const PastedContent& p) {
          seen->files.assign(p.files.begin(), p.files.end());
          seen->image = p.image;
          return true;
        });
  };
  run_commit(window.core, view, requests);
  InputRecord record{input::Paste{content, std::nullopt}, {}};
  WindowRequests frame;
  EXPECT_TRUE(apply_input_record(window.core, record, frame));
  EXPECT_EQ(seen->files, content.files);
  EXPECT_EQ(seen->image, content.image);
}

// A handler's clipboard read hears its own answer once; an answer nobody
// waits for is dropped.
TEST(ClipboardReplies, EachReadHearsItsAnswerOnce) {
  PasteFixture f(false, false);
  std::vector<std::string> heard;
  WindowRequests requests = window_requests_new(f.core());
  for (const char* name : {"first", "second"}) {
    requests.clipboard_reads.push_back(
        std::make_shared<
            std::optional<std::function<void(const ClipboardContent&, WindowRequests&)>>>(
            [&heard, name](const ClipboardContent& c, WindowRequests& asked) {
              heard.push_back(std::string(name) + " " + std::string(c.text.reveal()));
              asked.reveals.push_back(RevealRequest{.key = name, .scope = std::nullopt});
            }));
  }
  apply_handler_requests(f.core(), requests);
  ASSERT_EQ(f.core().hub.queued_reads.size(), 2u);
  const uint64_t second = f.core().hub.queued_reads[1];
  const uint64_t first = f.core().hub.queued_reads[0];
  const auto reply = [&](uint64_t id, const char* text) {
    InputRecord record{input::ClipboardReply{ClipboardContent{kiv::SecretString(text), {}, {}}, id},
                       {}};
    return apply_input_record(f.core(), record, f.frame);
  };
  EXPECT_TRUE(reply(second, "b"));
  EXPECT_TRUE(reply(first, "a"));
  EXPECT_FALSE(reply(first, "again"));
  EXPECT_FALSE(reply(99, "stray"));
  EXPECT_EQ(heard, (std::vector<std::string>{"second b", "first a"}));
  // What a callback asks of the window reaches the frame's record.
  ASSERT_EQ(f.frame.reveals.size(), 2u);
  EXPECT_EQ(f.frame.reveals[0].key, "second");
}

// Shown in the playground's stage, the view's root stands in for the
// window's root: its paste handler takes what no text box takes.
TEST(Paste, TheViewInThePlaygroundStageTakesPastesForTheWindowRoot) {
  WindowRuntime<Clip> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Clip{}};
  bind_app_state(window);
  window.core.tooling.playground_stage = std::make_unique<PlaygroundStage>();
  WindowRequests requests;
  std::function<Element(Cx&)> view = [](Cx&) {
    Element story = Element().key("story").size(400, 300).on_paste<Clip>(
        [](Clip& c, HandlerContext&, const PastedContent& p) {
          c.calls.push_back("stage " + std::string(p.text));
          return true;
        });
    return Element().key("root").fill().child(
        Element().key("playground-stage-1").size(400, 300).child(std::move(story)));
  };
  run_commit(window.core, view, requests);
  EXPECT_TRUE(has_paste_target(window.core));
  InputRecord record{input::Paste{ClipboardContent{kiv::SecretString("clip"), {}, {}}, {}}, {}};
  WindowRequests frame;
  EXPECT_TRUE(apply_input_record(window.core, record, frame));
  EXPECT_EQ(window.app.calls, std::vector<std::string>{"stage clip"});
}

// A paste sets the model's revealed flag from the field as a typed key does,
// unless the field leaves it alone.
TEST(Paste, TheFieldsRevealModeReachesTheModel) {
  for (const uint8_t mode : {uint8_t{0}, uint8_t{1}, EditBinding::kRevealUnchanged}) {
    SCOPED_TRACE(int(mode));
    PasteFixture f(false, false);
    f.window.app.field.revealed = true;
    for (RetainedNode& node : f.core().tree.nodes) {
      if (!node.edit_binding) continue;
      auto binding = std::make_shared<EditBinding>(*node.edit_binding);
      binding->reveal_mode = mode;
      node.edit_binding = std::move(binding);
    }
    f.focus("field");
    EXPECT_TRUE(f.paste(std::nullopt));
    EXPECT_EQ(f.window.app.field.revealed, mode != 0);
  }
}

}  // namespace
}  // namespace oskel
