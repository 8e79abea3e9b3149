// The main window's in-app keys as a person presses them: letters, Enter
// and the arrows typed into the composer stay there (Enter sends the note),
// while the same keys with no field focused move through the list by the
// window's key bindings.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-app/note_writes.h"
#include "kiv-app/palette_overlay.h"
#include "kiv-app/window_specs.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/key_entry.h"
#include "oskel-runtime/pointer_routing.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

using MainFrames = oskel::RuntimeFrames<AppState>;

class MainWindowKeys : public ::testing::Test {
 protected:
  testkit::TempFolder folder;
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  core::Vault vault = *core::open_vault(folder.path() / "vault");
  std::shared_ptr<oskel::WindowAppHandle> app = std::make_shared<oskel::WindowAppHandle>();
  std::unique_ptr<oskel::WindowFrames> frames;

  ~MainWindowKeys() override {
    if (frames) finish_note_writes(state());
  }

  std::string add_note(std::string body) {
    core::NewNote note;
    note.body = std::move(body);
    auto made = core::create_note(vault, note);
    EXPECT_TRUE(made);
    return made ? made->note.id : "";
  }

  // The main window as the program builds it, stepped by hand.
  void open_window() {
    auto environment = std::make_shared<std::optional<AppStateEnvironment>>(AppStateEnvironment{});
    (*environment)->vault = vault;
    (*environment)->app = app;
    oskel::WindowSlot slot = main_window_slot(core::Settings{}, environment);
    frames = slot.spec.make_frames();
    frames->window_resized(1, 360, 600);
    frame();
  }

  AppState& state() { return dynamic_cast<MainFrames&>(*frames).state(); }
  oskel::WindowRuntimeCore& core() { return *frames->runtime_core(); }
  void frame() {
    for (int i = 0; i < 3; ++i) frames->frame_tick(0, 1.0 / 60);
  }

  void focus(std::optional<std::string_view> key) {
    std::optional<std::string> path;
    for (const oskel::RetainedNode& node : core().tree.nodes)
      if (key && node.key && *node.key == *key) path = node.path;
    ASSERT_TRUE(path || !key) << *key;
    oskel::focus_element(core(), path);
    frame();
  }

  void press(oskel::KeyValue value, oskel::KeyModifiers modifiers = {}, std::uint8_t code = 0) {
    oskel::input::KeyEvent event;
    event.signal = oskel::KeySignal::key(modifiers, true, false, code);
    event.key = oskel::KeyInput{std::move(value), modifiers};
    oskel::key_event_entry(core(), std::move(event));
    frame();
  }
  void type(std::string_view text) {
    for (const char c : text) press(oskel::KeyValue::typed(std::string(1, c)));
  }
  void open_palette() {
    oskel::KeyModifiers control;
    control.cmd = control.ctrl = 1;
    press(oskel::KeyValue::command_key(U'k'), control, 45);
  }

  // The last live node with the key (a later one lies above the earlier),
  // or the node that shows the text.
  const oskel::RetainedNode* node(std::string_view key) {
    const oskel::RetainedNode* found = nullptr;
    for (std::size_t i = 0; i < core().tree.nodes.size() && i < core().tree.live_node_count; ++i)
      if (!core().tree.nodes[i].taken && core().tree.nodes[i].key == key)
        found = &core().tree.nodes[i];
    return found;
  }
  const oskel::RetainedNode* text_node(std::string_view text) {
    for (std::size_t i = 0; i < core().tree.nodes.size() && i < core().tree.live_node_count; ++i)
      if (const oskel::RetainedNode& n = core().tree.nodes[i];
          !n.taken && n.text && n.text->text == text)
        return &n;
    return nullptr;
  }
  static std::pair<float, float> centre(const oskel::RetainedNode& n) {
    return {(n.window_rect[0] + n.window_rect[2]) / 2, (n.window_rect[1] + n.window_rect[3]) / 2};
  }
  void move_to(std::pair<float, float> at) {
    oskel::handle_pointer_move(core(), at.first, at.second);
    frame();
  }
  void click(std::pair<float, float> at) {
    oskel::handle_pointer_move(core(), at.first, at.second);
    oskel::pointer_press(core(), at.first, at.second);
    oskel::pointer_release_entry(core(), at.first, at.second);
    frame();
  }
};

TEST_F(MainWindowKeys, BoundKeysTypedInTheComposerStayThereAndMoveTheListOutsideIt) {
  add_note("Older note");
  open_window();
  ASSERT_EQ(state().notes.size(), 1u);
  // The window's key-binding table holds the in-app bindings.
  ASSERT_FALSE(core().keys.key_bindings.empty());

  // "j", "k" and "e" are the list's keys (next, previous, archive) and
  // Enter opens: in the composer they type and send.
  focus("composer");
  type("joke");
  EXPECT_EQ(state().composer.text, "joke");
  EXPECT_FALSE(state().selected_id);
  press(oskel::KeyValue::of(oskel::KeyKind::enter), {}, 36);
  ASSERT_EQ(state().notes.size(), 2u);
  EXPECT_EQ(state().composer.text, "");
  const std::string sent = state().notes.front()->note.id;
  EXPECT_EQ(state().notes.front()->body, "joke");
  EXPECT_FALSE(state().selected_id);
  EXPECT_FALSE(core().keys.binding_press);

  // With no field focused the same keys move through the list, taken by the
  // window's bindings before anything else hears them.
  focus(std::nullopt);
  press(oskel::KeyValue::typed("j"));
  EXPECT_EQ(state().selected_id, sent);
  EXPECT_TRUE(core().keys.binding_press);
  press(oskel::KeyValue::of(oskel::KeyKind::down), {}, 116);
  ASSERT_TRUE(state().selected_id);
  EXPECT_NE(*state().selected_id, sent);
  EXPECT_EQ(state().composer.text, "");
}

// Control+K opens the palette by its binding and puts the keyboard in its
// query; there Escape is the query field's own (it closes the palette) and
// not the window's dismiss binding, which would only drop the focus. The
// palette stays closed through the frames after it, though the commit still
// asks the field that closed it for its model.
TEST_F(MainWindowKeys, EscapeInThePalettesQueryClosesIt) {
  add_note("A note");
  open_window();
  oskel::KeyModifiers control;
  control.cmd = control.ctrl = 1;
  press(oskel::KeyValue::command_key(U'k'), control, 45);
  ASSERT_TRUE(state().command_palette);
  ASSERT_EQ(oskel::focused_item_key(core()), "palette-query");
  type("a n");
  EXPECT_EQ(state().command_palette->query.text, "a n");
  press(oskel::KeyValue::of(oskel::KeyKind::escape), {}, 9);
  EXPECT_FALSE(state().command_palette);
  EXPECT_FALSE(core().keys.binding_press);
  frame();
  EXPECT_FALSE(state().command_palette);
  EXPECT_NE(oskel::focused_item_key(core()), "palette-query");
}

// The palette under the pointer: hovering a row highlights it, typing puts
// the highlight back on the first row though the pointer still rests on
// another, a press inside the panel off the rows keeps the palette and the
// keyboard in its query, a query nothing matches says so in the middle of
// the list, and a press on the dimmed area closes it.
TEST_F(MainWindowKeys, ThePalettesPointerMovesTheHighlightAndAPressOutsideThePanelClosesIt) {
  add_note("A note");
  open_window();
  open_palette();
  ASSERT_TRUE(state().command_palette);
  const oskel::RetainedNode* second = node("palette-cheatsheet");
  ASSERT_TRUE(second);
  move_to(centre(*second));
  EXPECT_EQ(state().command_palette->selected, 1u);
  type("s");
  EXPECT_EQ(state().command_palette->query.text, "s");
  EXPECT_EQ(state().command_palette->selected, 0u);

  const oskel::RetainedNode* header = text_node("Go");
  ASSERT_TRUE(header);
  click(centre(*header));
  ASSERT_TRUE(state().command_palette);
  EXPECT_EQ(state().command_palette->query.text, "s");
  // The keyboard stays in the query.
  EXPECT_EQ(oskel::focused_item_key(core()), "palette-query");

  type("zqzq");
  const oskel::RetainedNode* empty = text_node("Nothing.");
  const oskel::RetainedNode* list = node("palette-list");
  ASSERT_TRUE(empty && list);
  EXPECT_NEAR(centre(*empty).first, centre(*list).first, 1.0f);
  // The list's padding of 4 and the message's own 24 above it.
  EXPECT_NEAR(empty->window_rect[1] - list->window_rect[1], 28.0f, 1.0f);

  const oskel::RetainedNode* panel = node("palette");
  ASSERT_TRUE(panel);
  click({6.0f, panel->window_rect[3] + 20});
  EXPECT_FALSE(state().command_palette);
  EXPECT_FALSE(node("palette-backdrop"));
}

}  // namespace
}  // namespace kiv::app
