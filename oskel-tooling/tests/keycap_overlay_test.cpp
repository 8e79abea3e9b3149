// "--keys": which replayed events become captions, what they read, and the
// captions drawn over a headless run's frames while they are young.

#include "oskel-tooling/keycap_overlay.h"

#include <gtest/gtest.h>

#include <fstream>

#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/overlay_runtime.h"
#include "oskel-tooling/pointer_ripples.h"
#include "oskel/constructors.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

std::vector<ScriptEvent> events(const char* script) {
  return load_script_events(nlohmann::json::parse(script));
}

// The captions the script's records give, in order; "-" for none.
std::vector<std::string> captions(const char* script, bool secure = false) {
  std::vector<std::string> out;
  for (const ScriptEvent& e : events(script)) {
    const auto entry = keycap_entry(e, secure);
    out.push_back(!entry ? "-" : entry->is_text ? "text:" + entry->text : entry->text);
  }
  return out;
}

TEST(KeycapCaptions, KeysChordsAndTyping) {
  using List = std::vector<std::string>;
  EXPECT_EQ(captions(R"([{"type": "key", "name": "Enter"}, {"type": "key", "name": "Escape"},
                          {"type": "key", "name": "PageDown"}, {"type": "key", "name": "F12"},
                          {"type": "key", "name": "ContextMenu"},
                          {"type": "key-up", "name": "Enter"}])"),
            (List{"↩", "⎋", "⇟", "F12", "≣", "-"}));
  // One "⌃" for cmd, ctrl or both, then alt, shift and logo.
  EXPECT_EQ(captions(R"([{"type": "key", "name": "k", "cmd": true, "shift": true},
                          {"type": "key", "name": "Left", "ctrl": true, "cmd": true, "alt": true},
                          {"type": "key", "name": "Tab", "logo": true, "shift": true},
                          {"type": "key", "name": "x", "ctrl": true}])"),
            (List{"⌃⇧K", "⌃⌥←", "⇧⌘⇥", "⌃x"}));
  // Typed characters are text (a lone space too); a secure field's are
  // recorded as such, never shown.
  EXPECT_EQ(captions(R"([{"type": "type", "text": "a b"}])"), (List{"text:a", "text: ", "text:b"}));
  EXPECT_EQ(captions(R"([{"type": "type", "text": "pw"}])", true),
            (List{"text:\u2022", "text:\u2022"}));
  // A key with a code shows once: the release record that follows is none.
  EXPECT_EQ(captions(R"([{"type": "key", "name": "Backspace", "code": "backspace"}])"),
            (List{"⌫", "-"}));
  // Physical chords show the press only; global shortcuts show their chord.
  EXPECT_EQ(captions(R"([{"physical": "ctrl+shift+k"}, {"shortcut": "ctrl+alt+space"},
                          {"type": "shortcut", "chord": "f5"}])"),
            (List{"⌃⇧K", "-", "-", "⌃⌥␣", "F5"}));
  EXPECT_EQ(captions(R"([{"type": "click", "x": 1, "y": 2}])"), (List{"-", "-", "-"}));
}

TEST(KeycapCaptions, CapsAreDarkOnDarkOpaqueWindows) {
  EXPECT_TRUE(keycaps_dark(Tone::dark, false));
  EXPECT_FALSE(keycaps_dark(Tone::light, true));
  // A see-through window follows the run's appearance.
  EXPECT_TRUE(keycaps_dark(Tone::none, true));
  EXPECT_FALSE(keycaps_dark(Tone::none, false));
}

// What the overlay runtime lays out is the input overlay: a caption per
// echo item in the chosen corner and a ripple centred on each press.
TEST(KeycapCaptions, TheOverlayRuntimeLaysOutItsEchoAndPressesAsTheInputOverlay) {
  ToolingOptions options;
  options.keys = KeysCorner::top_right;
  options.pointer = true;
  std::optional<WindowRuntimeCore> overlay = overlay_runtime(options, 240, 120, 1);
  ASSERT_TRUE(overlay && overlay->tooling.key_captions && overlay->tooling.pointer_ripples);
  push_key_caption(*overlay->tooling.key_captions, "\u2303K", false, 0.1);
  const std::vector<PointerRipple> presses{{0.1, {50, 60}}};
  *overlay->tooling.pointer_ripples = ripple_press_marks(presses);
  overlay_frame(*overlay, true, {240, 120}, 0.15);
  const RetainedNode *caption = nullptr, *ripple = nullptr;
  for (const RetainedNode& node : overlay->tree.nodes) {
    if (node.taken || !node.key) continue;
    if (node.key->starts_with("cap-")) caption = &node;
    if (*node.key == "ripple-1") ripple = &node;
  }
  ASSERT_TRUE(caption && ripple);
  EXPECT_FLOAT_EQ(caption->window_rect[2], 216);  // 24 from the right edge
  EXPECT_FLOAT_EQ(caption->window_rect[1], 24);   // and from the top
  EXPECT_EQ(ripple->rect, (std::array<float, 4>{36, 46, 28, 28}));
}

struct Empty {};
Element grey_view(Cx&, const Empty&, WindowAppearance) {
  return Element().key("root").fill().background(Color{0.5f, 0.5f, 0.5f, 1});
}
// A root that paints nothing of its own, over a grey child.
Element see_through_view(Cx&, const Empty&, WindowAppearance) {
  return Element()
      .key("root")
      .fill()
      .background(Color{0, 0, 0, 0.2f})
      .child(Element().key("grey").fill().background(Color{0.5f, 0.5f, 0.5f, 1}));
}

using kiv::testkit::read_png;
using Png = kiv::testkit::PngPixels;

class KeycapRun : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  std::optional<Png> run(const std::string& name, double at, std::optional<KeysCorner> corner,
                         KeysTheme theme = KeysTheme::automatic,
                         const std::string& family = "Inter",
                         RuntimeFrames<Empty>::View view = &grey_view,
                         const char* appearance = "dark", std::uint8_t spawner_flags = 0) {
    const auto script = folder.path() / "keys.json";
    std::ofstream(script) << R"([{"type": "key", "name": "k", "cmd": true, "t": 0.1},
                                 {"type": "type", "text": "hello", "t": 0.2}])";
    ToolingOptions options;
    options.script = script.string();
    options.snap = (folder.path() / (name + ".png")).string();
    options.at = at;
    options.scale = 1;
    options.keys = corner;
    options.keys_theme = theme;
    options.theme = appearance;
    WindowSpec spec;
    spec.default_size = {240, 120};
    spec.make_frames = [family, view] { return make_runtime_frames<Empty>(family, Empty{}, view); };
    run_headless(std::move(spec), options, nullptr, spawner_flags);
    return read_png(*options.snap);
  }
  kiv::testkit::TempFolder folder;
};

// Pixels of the band [x0, x1) × [y0, y1) that differ from the plain frame.
int changed(const Png& a, const Png& b, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
            std::uint32_t y1) {
  int count = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) count += a.at(x, y) != b.at(x, y);
  return count;
}

TEST_F(KeycapRun, CapsShowInTheCornerWhileYoungThenGo) {
  const auto plain = run("plain", 0.5, std::nullopt);
  const auto bottom = run("bottom", 0.5, KeysCorner::bottom_left, KeysTheme::dark);
  const auto top = run("top", 0.5, KeysCorner::top_right, KeysTheme::light);
  const auto late = run("late", 2.5, KeysCorner::bottom_left);
  ASSERT_TRUE(plain && bottom && top && late);
  // Bottom-left: a column of two captions ("⌃K", then the typing) 24 points
  // from the edges.
  EXPECT_GT(changed(*bottom, *plain, 0, 120, 0, 120), 500);
  EXPECT_EQ(changed(*bottom, *plain, 150, 240, 0, 120), 0);
  EXPECT_EQ(changed(*bottom, *plain, 0, 240, 0, 8), 0);
  EXPECT_EQ(bottom->at(4, 90), plain->at(4, 90));          // the margin
  EXPECT_LT(bottom->at(28, 90)[0], plain->at(28, 90)[0]);  // a dark caption
  // Top-right, light captions: lighter than the window.
  EXPECT_EQ(changed(*top, *plain, 0, 90, 0, 120), 0);
  EXPECT_GT(top->at(212, 30)[0], plain->at(212, 30)[0]);
  // Captions leave 1.5 s after their last key and fade out.
  EXPECT_EQ(late->rgba, plain->rgba);
}

// Automatic caps follow the window's own background; a root that paints
// no background of its own, or a window kind whose flag says so, leaves them
// to the run's appearance.
TEST_F(KeycapRun, AutomaticCapsFollowTheRootsOwnBackground) {
  const auto shot = [&](const char* name, KeysTheme theme, RuntimeFrames<Empty>::View view,
                        std::uint8_t flags = 0) {
    return run(name, 0.5, KeysCorner::bottom_left, theme, "Inter", view, "light", flags);
  };
  const auto grey_auto = shot("grey-auto", KeysTheme::automatic, &grey_view);
  const auto grey_dark = shot("grey-dark", KeysTheme::dark, &grey_view);
  const auto grey_light = shot("grey-light", KeysTheme::light, &grey_view);
  const auto grey_follows_run = shot("grey-follows-run", KeysTheme::automatic, &grey_view,
                                     static_cast<std::uint8_t>(SpawnerFlag::keycaps_follow_run));
  ASSERT_TRUE(grey_light && grey_follows_run);
  EXPECT_EQ(grey_follows_run->rgba, grey_light->rgba);
  EXPECT_NE(grey_follows_run->rgba, grey_auto->rgba);
  const auto clear_auto = shot("clear-auto", KeysTheme::automatic, &see_through_view);
  const auto clear_light = shot("clear-light", KeysTheme::light, &see_through_view);
  const auto clear_dark = shot("clear-dark", KeysTheme::dark, &see_through_view);
  ASSERT_TRUE(grey_auto && grey_dark && clear_auto && clear_light && clear_dark);
  // Mid grey in sRGB is dark in linear light (luma 0.21).
  EXPECT_EQ(grey_auto->rgba, grey_dark->rgba);
  EXPECT_NE(clear_light->rgba, clear_dark->rgba);
  EXPECT_EQ(clear_auto->rgba, clear_light->rgba);
}

// The caps are the framework's, in its own face, whatever fonts the window
// asks for.
TEST_F(KeycapRun, CapsKeepTheFrameworksFaceWhateverTheWindowsFonts) {
  const auto inter = run("inter", 0.5, KeysCorner::bottom_left, KeysTheme::dark);
  const auto other = run("other", 0.5, KeysCorner::bottom_left, KeysTheme::dark, "DejaVu Sans");
  ASSERT_TRUE(inter && other);
  EXPECT_EQ(inter->rgba, other->rgba);
}

}  // namespace
}  // namespace oskel
