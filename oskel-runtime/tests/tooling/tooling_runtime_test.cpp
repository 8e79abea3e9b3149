/*
 * Builds the overlay's window runtime and checks its scale, logs, fonts and appearance, then the
 * captions and pointer marks it echoes. Key presses enter a caption log with a time, and
 * echo_items_at turns that log into the labels showing at a given moment. frame_entry_env connects
 * the two: it settles the appearance, refreshes the shown items, marks the tree dirty if something
 * differs and runs the frame. Times are passed in by hand, so the tests do not depend on a real
 * clock.
 */
#include "oskel-runtime/tooling_runtime.h"

#include <gtest/gtest.h>

#include "oskel-runtime/view_context.h"
#include "oskel-text/text_system.h"
#include "oskel/element.h"

namespace oskel {
namespace {

// Text scale is the device scale with a floor of one: 0.5 gives 1, while 2 stays 2. The device
// scale itself is kept as given.
TEST(ToolingRuntime, ScaleIsStoredButTextNeverLaysOutBelowOne) {
  struct Case {
    float scale, text_scale;
  };
  for (const Case c : {Case{0.5f, 1.0f}, Case{2.0f, 2.0f}}) {
    const WindowRuntimeCore core =
        window_runtime_core_new(kNoKeyCorner, 2, true, 300, 200, c.scale);
    EXPECT_EQ(core.window.device_scale, c.scale);
    EXPECT_EQ(core.window.text_scale, c.text_scale);
    EXPECT_EQ(core.window.viewport_size, (std::array<float, 2>{300, 200}));
  }
}

TEST(ToolingRuntime, CornerAndPointerDecideWhichLogsExist) {
  // A real corner creates an empty caption log, and the pointer flag separately decides whether
  // the ripple list exists.
  const WindowRuntimeCore keys = window_runtime_core_new(3, 1, false, 10, 10, 1);
  EXPECT_TRUE(keys.tooling.key_captions && keys.tooling.key_captions->captions.empty());
  EXPECT_EQ(keys.tooling.key_captions->next_sequence, 0u);
  EXPECT_FALSE(keys.tooling.pointer_ripples);
  EXPECT_EQ(keys.tooling.keys_corner, 3);
  EXPECT_EQ(keys.tooling.keys_theme, 1);

  const WindowRuntimeCore pointer = window_runtime_core_new(kNoKeyCorner, 2, true, 10, 10, 1);
  EXPECT_FALSE(pointer.tooling.key_captions);
  // Without a key corner the stored corner is 0, which is also a valid corner. Only the presence
  // of key_captions tells the two apart.
  EXPECT_EQ(pointer.tooling.keys_corner, 0);
  EXPECT_TRUE(pointer.tooling.pointer_ripples && pointer.tooling.pointer_ripples->empty());
}

// The overlay's built-in fonts are its own: building it leaves the font
// configuration the application's windows were made with as it was.
TEST(ToolingRuntime, BuildingTheOverlayLeavesTheApplicationsFontConfiguration) {
  const auto app = text_system_new({}, "Inter, sans-serif", "DejaVu Sans Mono");
  const SharedFontState before = font_config();
  const WindowRuntimeCore overlay = window_runtime_core_new(0, 2, false, 10, 10, 1);
  const SharedFontState after = font_config();
  EXPECT_EQ(after.default_list, "Inter, sans-serif");
  EXPECT_EQ(after.monospace_list, "DejaVu Sans Mono");
  // An equal generation shows that the configuration was not even rewritten with the same lists.
  EXPECT_EQ(after.generation, before.generation);
  EXPECT_EQ(overlay.text->default_family_list, "Inter");
}

// An application window built now starts from the thread's lists; the
// overlay's runtime keeps the built-in family.
TEST(ToolingRuntime, FamiliesIgnoreTheThreadDefaultsThatAnApplicationWindowTakes) {
  // The defaults must be set before both runtimes are built. The application window then takes
  // Georgia although "Inter" is passed to it, and the overlay ignores Georgia.
  set_text_defaults("Georgia", "DejaVu Sans Mono");
  const WindowRuntimeCore core = window_runtime_core_new(0, 2, false, 10, 10, 1);
  const WindowRuntimeCore app = window_runtime_core_make({}, "Inter", "Inter", 10, 10, 1);
  EXPECT_FALSE(text_defaults_changed(*app.text));
  // Changing the defaults after construction shows that the application window still holds the
  // lists it was built with.
  set_text_defaults("Inter", "Inter");
  EXPECT_EQ(core.text->default_family_list, "Inter");
  EXPECT_EQ(core.text->monospace_family_list, "Inter");
  EXPECT_EQ(app.text->default_family_list, "Georgia");
  EXPECT_EQ(app.text->monospace_family_list, "DejaVu Sans Mono");
}

// Pushes the events in the order given, all as text or all as named keys. Merging depends on the
// gaps between them, so list the times in ascending order.
KeyCaptionLog typed(std::initializer_list<std::pair<const char*, double>> events, bool is_text) {
  KeyCaptionLog log;
  for (const auto& [text, time] : events) push_key_caption(log, text, is_text, time);
  return log;
}

// Reduces the items showing at `now` to their labels, so a test can compare merging, trimming and
// expiry at once.
std::vector<std::string> labels(KeyCaptionLog log, double now) {
  std::vector<std::string> out;
  for (const EchoItem& item : echo_items_at(log, now)) out.push_back(item.label);
  return out;
}

TEST(InputEcho, LabelsMergeTypingAndCountRepeats) {
  using Labels = std::vector<std::string>;
  // Typed text joins the previous caption when the gap is short: 0.4 s merges, while 1.2 s on the
  // next line starts a new caption.
  EXPECT_EQ(labels(typed({{"a", 0.0}, {"b", 0.4}, {"c", 0.8}}, true), 1.0), Labels{"abc"});
  EXPECT_EQ(labels(typed({{"a", 0.0}, {"b", 1.2}}, true), 1.3), (Labels{"a", "b"}));
  // Named keys do not join into a word; repeats of the same one are counted instead.
  EXPECT_EQ(labels(typed({{"⌫", 0.0}, {"⌫", 0.3}, {"⌫", 0.6}}, false), 0.7), Labels{"⌫ ×3"});
  // Text made up only of white space shows one visible mark per character, since it would
  // otherwise look empty. With a letter beside it, the space stays as typed.
  EXPECT_EQ(labels(typed({{" ", 0.0}}, true), 0.1), Labels{"␣"});
  EXPECT_EQ(labels(typed({{"\t\t", 0.0}}, true), 0.1), Labels{"␣␣"});
  // White space of every script: a no-break and an ideographic space.
  EXPECT_EQ(labels(typed({{"\u00a0\u3000", 0.0}}, true), 0.1), Labels{"␣␣"});
  EXPECT_EQ(labels(typed({{"\u3000x", 0.0}}, true), 0.1), Labels{"\u3000x"});
  const std::string thirty = "0123456789abcdefghijklmnopqrst";
  // A label holds at most 24 characters: the 30 here become an ellipsis and the last 23, so the
  // first 7 go.
  EXPECT_EQ(labels(typed({{thirty.c_str(), 0.0}}, true), 0.1), Labels{"…" + thirty.substr(7)});
  // Characters, not bytes: 25 two-byte letters keep their last 23 whole.
  std::string accents;
  for (int i = 0; i < 25; ++i) accents += "é";
  // Two letters are dropped, which is 4 bytes in UTF-8. Cutting by bytes could split a letter in
  // half.
  EXPECT_EQ(labels(typed({{accents.c_str(), 0.0}}, true), 0.1), Labels{"…" + accents.substr(4)});
  std::string spaces(30, ' ');
  // The size is in bytes. In UTF-8 the ellipsis and the space mark take three each, so an ellipsis
  // with 23 marks also measures 72.
  EXPECT_EQ(labels(typed({{spaces.c_str(), 0.0}}, true), 0.1)[0].size(),
            24 * std::string("␣").size());
}

TEST(InputEcho, OnlyTheLastThreeYoungerThanOneAndAHalfSecondsShow) {
  KeyCaptionLog log = typed({{"a", 0.0}, {"b", 0.1}, {"c", 0.2}, {"d", 0.3}}, false);
  const std::vector<EchoItem> items = echo_items_at(log, 0.5);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].label, "b");
  // Ids follow the order of pushing from 0 and are not renumbered when "a" falls out, so "b" keeps
  // id 1.
  EXPECT_EQ(items[0].id, 1u);
  // Exactly 1.5 s old is gone.
  EXPECT_EQ(labels(typed({{"a", 0.0}, {"b", 0.25}}, false), 1.5), std::vector<std::string>{"b"});
}

TEST(InputEcho, FrameEntryMarksDirtyOnlyWhenSomethingChanged) {
  WindowRuntimeCore core = window_runtime_core_new(0, 2, true, 100, 100, 1);
  // The flag is cleared by hand before each step, so a 1 afterwards comes from that one call.
  core.tree.dirty = 0;
  EXPECT_EQ(frame_entry_env(core, 0, 0.0, 0.0), 0);
  EXPECT_EQ(core.tree.dirty, 0) << "nothing to show and the same appearance";

  // The log exists because the runtime was built with corner 0; with kNoKeyCorner there would be
  // nothing to dereference.
  push_key_caption(*core.tooling.key_captions, "a", true, 0.0);
  frame_entry_env(core, 0, 0.1, 0.1);
  EXPECT_EQ(core.tree.dirty, 1);
  ASSERT_EQ(core.tooling.echo_items.size(), 1u);

  core.tree.dirty = 0;
  frame_entry_env(core, 0, 0.2, 0.2);
  EXPECT_EQ(core.tree.dirty, 0) << "same label, same appearance";

  // Theme 2 follows the appearance passed in, so going from 0 to 1 counts as a change though the
  // caption is the same.
  frame_entry_env(core, 1, 0.3, 0.3);
  EXPECT_EQ(core.tree.dirty, 1) << "the appearance changed";

  core.tree.dirty = 0;
  core.tooling.pointer_ripples->push_back({7, {10, 20}, 0.3});
  frame_entry_env(core, 1, 0.35, 0.35);
  EXPECT_EQ(core.tree.dirty, 1);
  core.tree.dirty = 0;
  // The mark is now 0.2 s old. The caption, at 0.5 s, is still within its 1.5 s, so the mark's
  // removal alone makes the tree dirty.
  frame_entry_env(core, 1, 0.5, 0.5);
  EXPECT_EQ(core.tree.dirty, 1) << "the mark is over 0.12 s old and leaves";
  EXPECT_TRUE(core.tooling.mark_items.empty());
}

TEST(InputEcho, TheFrameEntryRunsTheFrameWhichCommitsOnlyForAChange) {
  WindowRuntimeCore core = window_runtime_core_new(0, 2, false, 100, 100, 1);
  int builds = 0;
  core.frame.view = [&](Cx&) {
    ++builds;
    return Element().key("root").fill();
  };
  core.tree.dirty = 1;
  frame_entry_env(core, 0, 0.0, 0.1);
  // The last argument becomes the frame's wall time. It moves on even when nothing is built, as
  // the final check at 0.3 shows.
  EXPECT_DOUBLE_EQ(core.frame.wall_time, 0.1);
  EXPECT_EQ(builds, 1);
  push_key_caption(*core.tooling.key_captions, "a", true, 0.1);
  frame_entry_env(core, 0, 0.2, 0.2);
  EXPECT_EQ(builds, 2);
  frame_entry_env(core, 0, 0.3, 0.3);
  EXPECT_EQ(builds, 2) << "the same caption, nothing to build";
  EXPECT_DOUBLE_EQ(core.frame.wall_time, 0.3);
}

// The appearance the entry settles on is the one the overlay's view builds
// in.
TEST(InputEcho, AFixedKeysThemeOverridesTheFramesAppearance) {
  struct Case {
    uint8_t forced;
    uint8_t given;
    uint8_t used;
  };
  // A forced theme of 0 or 1 wins over the given appearance, and 2 passes the given one through.
  for (const Case c : {Case{0, 1, 0}, Case{2, 1, 1}, Case{2, 0, 0}, Case{1, 0, 1}}) {
    WindowRuntimeCore core = window_runtime_core_new(0, c.forced, false, 10, 10, 1);
    // Starts empty so that the comparison below also fails if the view never ran; the dirty flag
    // is set to make it run.
    std::optional<uint8_t> seen;
    core.frame.view = [&](Cx& cx) {
      seen = cx.appearance;
      return Element().key("root").fill();
    };
    core.tree.dirty = 1;
    EXPECT_EQ(frame_entry_env(core, c.given, 0, 0), c.used);
    EXPECT_EQ(seen, c.used) << int{c.forced} << " " << int{c.given};
  }
}

}  // namespace
}  // namespace oskel
