// The paste chord at the window host: Control+V into a focused element that
// can take a paste asks the clipboard as it arrives and queues no key; with
// nothing focused, with nowhere for the paste to land, behind input still
// waiting, or auto-repeated, the chord is the window's key like any other.

#include "oskel-app/key_chords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oskel-app/runtime_frames.h"
#include "oskel-app/window_clipboard.h"
#include "oskel-runtime/focus.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

namespace win = kiv::window;

struct Board {
  EditModel field = edit_model_from_str("");
  bool root_pastes = true;
  std::shared_ptr<std::vector<std::string>> heard = std::make_shared<std::vector<std::string>>();
};

// A text box and a button that hears every key and takes none; the root
// takes pastes when the board says so.
Element board_view(Cx&, const Board& board, WindowAppearance) {
  Element box = text_box_element(edit_model_from_str(""), TextStyle{});
  box = std::move(box).key("field").size(200, 40);
  box = std::move(box).edits<Board>([](Board& b) -> EditModel& { return b.field; });
  Element button = Element().key("button").size(60, 40).focusable().on_key(
      KeyHandler([heard = board.heard](const StateAccess&, const KeyInput& key) {
        heard->push_back(key.value.kind == KeyKind::command
                             ? std::string("command ") + static_cast<char>(key.value.character)
                             : "other");
        return false;
      }));
  Element root = Element().key("root").fill().row().child(std::move(box)).child(std::move(button));
  if (!board.root_pastes) return root;
  return std::move(root).on_paste<Board>(
      [](Board&, HandlerContext&, const PastedContent&) { return true; });
}

class Host {
 public:
  explicit Host(bool root_pastes) {
    Board board;
    board.root_pastes = root_pastes;
    heard = board.heard;
    frames = make_runtime_frames<Board>("Inter", std::move(board), &board_view);
    frames->window_resized(1, 400, 100);
    frames->frame_tick(0, 1.0 / 120);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  WindowRuntimeCore& core() { return frames->core(); }
  std::string path_of(std::string_view key) {
    for (const RetainedNode& node : core().tree.nodes)
      if (node.key && *node.key == key) return node.path;
    ADD_FAILURE() << "no node " << key;
    return {};
  }
  // Focuses the element with this key (none: nothing) and lets the window
  // settle, so that it is idle when the next key comes.
  void focus(std::optional<std::string_view> key) {
    if (key)
      focus_element(core(), path_of(*key));
    else
      focus_element(core(), std::nullopt);
    frames->frame_tick(0, 1.0 / 120);
    ASSERT_TRUE(core().pending_input.empty());
  }
  // Hands the event to the host's key road; the event as that road left it.
  win::KeyEvent key(win::KeyEvent event, win::Modifiers held = {.control = true}) {
    host_key_input(*frames, &clipboard, event, held);
    return event;
  }
  // The reads the window asked the service for, as their target keys.
  std::vector<std::string> reads() const {
    std::vector<std::string> keys;
    for (const ClipboardRequest& request : sent)
      if (const auto* read = std::get_if<ClipboardRead>(&request))
        keys.push_back(std::get<FocusedTarget>(read->target).key);
    return keys;
  }

  std::unique_ptr<RuntimeFrames<Board>> frames;
  std::shared_ptr<std::vector<std::string>> heard;
  std::vector<ClipboardRequest> sent;
  WindowClipboard clipboard{[] {}, [this](ClipboardRequest r) { sent.push_back(std::move(r)); }};
};

// Control+V as the windowing layer reports it; `physical` false: a key the
// platform could not place.
win::KeyEvent chord(bool physical = true, std::string text = "v") {
  win::KeyEvent event;
  if (physical) event.physical_key = win::KeyCode::KeyV;
  event.logical_key = {win::LogicalKey::Kind::character, win::NamedKey::Escape, text};
  event.text = std::move(text);
  event.pressed = true;
  return event;
}

bool holds_key_record(const WindowRuntimeCore& runtime) {
  for (const InputRecord& record : runtime.pending_input)
    if (std::holds_alternative<input::QueuedKey>(record.payload) ||
        std::holds_alternative<input::KeyEvent>(record.payload))
      return true;
  return false;
}

TEST(PasteChord, AFocusedElementThatTakesAPasteAsksTheClipboardAndQueuesNoKey) {
  const struct {
    const char* what;
    bool root_pastes;
    const char* focused;
    std::string text;
    ReadFlavour flavour;
  } cases[] = {
      {"a plain text box", false, "field", "v", ReadFlavour::TextOnly},
      {"with Shift", false, "field", "V", ReadFlavour::TextOnly},
      {"a button over a root that takes pastes", true, "button", "v", ReadFlavour::Everything},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Host host(c.root_pastes);
    host.focus(c.focused);
    const win::KeyEvent left =
        host.key(chord(true, c.text), {.shift = c.text == "V", .control = true});
    ASSERT_EQ(host.reads(), std::vector<std::string>{host.path_of(c.focused)});
    EXPECT_EQ(std::get<FocusedTarget>(std::get<ClipboardRead>(host.sent[0]).target).flavour,
              c.flavour);
    EXPECT_TRUE(host.core().pending_input.empty());
    EXPECT_FALSE(host.core().hub.pending_paste);
    EXPECT_TRUE(host.heard->empty());
    // The chord's text went no further and was not kept.
    EXPECT_FALSE(left.text);
  }
}

// With nothing focused the chord goes into the window as a key; the
// window's own paste step then asks, for its root's paste handler.
TEST(PasteChord, WithoutAFocusTargetTheChordIsQueuedAsAnOrdinaryKey) {
  Host host(true);
  host.focus(std::nullopt);
  host.key(chord(false));
  EXPECT_TRUE(host.sent.empty());
  ASSERT_EQ(host.core().pending_input.size(), 1u);
  const auto* queued = std::get_if<input::QueuedKey>(&host.core().pending_input[0].payload);
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->key.value.kind, KeyKind::command);
  EXPECT_EQ(queued->key.value.character, U'v');
  EXPECT_FALSE(queued->repeat);

  host.frames->frame_tick(0, 1.0 / 120);
  flush_platform_requests(host.clipboard, host.core());
  EXPECT_EQ(host.reads(), std::vector<std::string>{""});
}

// Where asking at once would lose something the chord stays the window's
// key: a focused button over a root without a paste handler hears it, and
// behind a Tab still waiting the paste goes where the Tab takes the focus.
TEST(PasteChord, AChordThatCouldNotLandStaysTheWindowsKey) {
  {
    Host host(false);
    host.focus("button");
    host.key(chord());
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(*host.heard, std::vector<std::string>{"command v"});
  }
  Host host(true);
  host.focus("field");
  push_input_record(host.core().pending_input,
                    input::QueuedKey{.key = KeyInput{KeyValue::of(KeyKind::tab), {}}});
  host.key(chord());
  EXPECT_TRUE(host.sent.empty());
  EXPECT_TRUE(holds_key_record(host.core()));
  host.frames->frame_tick(0, 1.0 / 120);
  ASSERT_EQ(host.core().focus.focused_path, host.path_of("button"));
  flush_platform_requests(host.clipboard, host.core());
  EXPECT_EQ(host.reads(), std::vector<std::string>{host.path_of("button")});
}

// An auto-repeat of the chord is a key record, and so is a synthetic press
// ignored rather than pasted.
TEST(PasteChord, ARepeatedPressBecomesAKeyRecord) {
  Host host(false);
  host.focus("field");
  win::KeyEvent repeat = chord(false);
  repeat.repeat = true;
  host.key(repeat);
  EXPECT_TRUE(host.sent.empty());
  ASSERT_EQ(host.core().pending_input.size(), 1u);
  const auto* queued = std::get_if<input::QueuedKey>(&host.core().pending_input[0].payload);
  ASSERT_TRUE(queued);
  EXPECT_TRUE(queued->repeat);
  EXPECT_EQ(queued->key.value.character, U'v');

  host.core().pending_input.clear();
  win::KeyEvent synthetic = chord();
  synthetic.synthetic = true;
  host.key(synthetic);
  EXPECT_TRUE(host.sent.empty());
  EXPECT_TRUE(host.core().pending_input.empty());
}

}  // namespace
}  // namespace oskel
