/*
 * Checks how a JSON script becomes a flat, time-ordered list of ScriptEvent records. The helpers
 * parse a script and reduce the result to its kinds, so a test can compare the shape of an
 * expansion before its times, targets and keys. Gestures come first, then files and pastes, then
 * keys. The last test runs bad scripts that must end the process with a message.
 */
#include "oskel-tooling/script_events.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using nlohmann::json;
using Kind = ScriptEventKind;

std::vector<ScriptEvent> parse(const char* text) {
  return load_script_events(json::parse(text));
}

std::vector<Kind> kinds(const std::vector<ScriptEvent>& events) {
  std::vector<Kind> out;
  for (const auto& e : events) out.push_back(e.kind);
  return out;
}

TEST(ScriptEvents, TopLevelFormsAndDecidingMembers) {
  EXPECT_TRUE(parse("[]").empty());
  EXPECT_TRUE(parse("{}").empty());
  EXPECT_TRUE(parse(R"({"events": []})").empty());
  // A "focus" member decides the kind even when "type" says tap, and its value may be false. A
  // false "reopen" decides nothing, so the next script stays a move.
  const auto focus = parse(R"([{"focus": false, "type": "tap"}])");
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].kind, Kind::focus);
  EXPECT_EQ(kinds(parse(R"([{"reopen": false, "type": "move", "x": 1, "y": 2}])")),
            std::vector{Kind::move});
  // An event with only a time is a tap there.
  const auto tap = parse(R"([{"t": 2}])");
  // The release follows the press by 0.08 s when no hold is given, hence 2.08 for a tap at 2.
  EXPECT_EQ(kinds(tap), (std::vector{Kind::move, Kind::down, Kind::up}));
  EXPECT_DOUBLE_EQ(tap[2].time, 2.08);
  // Sorted by time; equal times keep script order.
  const auto sorted = parse(R"([{"type": "mark", "name": "b", "t": 1},
                                {"type": "mark", "name": "a", "t": 0.5},
                                {"type": "mark", "name": "c", "t": 1}])");
  EXPECT_EQ(sorted[0].text, "a");
  EXPECT_EQ(sorted[1].text, "b");
  EXPECT_EQ(sorted[2].text, "c");
  const auto plan_input = timeline(sorted);
  EXPECT_EQ(plan_input[1].mark, "b");
}

TEST(ScriptEvents, Gestures) {
  const auto tap = parse(R"([{"type": "tap", "x": 10, "y": 20, "t": 1}])");
  // The press carries the scripted point while the release has a zero offset, so it refers back to
  // the press instead of repeating the position.
  EXPECT_EQ(tap[1].target, ScriptTarget(TargetPoint{10, 20}));
  EXPECT_EQ(tap[2].target, ScriptTarget(TargetOffset{}));

  const auto drag = parse(R"([{"type": "drag", "dx": 100, "dur": 0.1}])");
  // A move and a press, then 0.1 s at 120 steps a second, which is 12 moves, then the release.
  // Step n is therefore drag[n + 1]: drag[7] is step 6, halfway, and drag[13] is the last step.
  ASSERT_EQ(drag.size(), 2u + 12 + 1);
  // The travel is eased: a linear first step would be 100 / 12, about 8.3. The expected 1.97
  // agrees with 3u² - 2u³ at u = 1/12.
  EXPECT_NEAR(std::get<TargetOffset>(drag[2].target).dx, 1.97, 0.01);
  EXPECT_NEAR(drag[2].time, 1.0 / 120, 1e-12);
  EXPECT_EQ(std::get<TargetOffset>(drag[7].target).dx, 50);
  EXPECT_EQ(std::get<TargetOffset>(drag[13].target).dx, 100);
  EXPECT_EQ(drag[14].kind, Kind::up);
  EXPECT_NEAR(drag[14].time, 0.12, 1e-12);
  // A negative duration is accepted and still yields two moves between the press and the release.
  EXPECT_EQ(parse(R"([{"type": "drag", "dur": -1}])").size(), 2u + 2 + 1);

  const auto double_click = parse(R"([{"type": "double-click", "hold": 0.2}])");
  // Two clicks of move, down and up. With a hold of 0.2 the first release is at 0.2, and the
  // second click starts 0.01 s after it.
  ASSERT_EQ(double_click.size(), 6u);
  EXPECT_NEAR(double_click[2].time, 0.2, 1e-12);   // the first up
  EXPECT_NEAR(double_click[3].time, 0.21, 1e-12);  // the second move and down
  EXPECT_EQ(parse(R"([{"type": "triple-click"}])").size(), 9u);

  const auto scroll = parse(R"([{"type": "scroll", "dy": 120, "fling": true}])");
  // One move, 24 steps and the fling. At 120 steps a second they take 0.2 s, and the fling's
  // 0.2001 places it just after them in time order.
  ASSERT_EQ(scroll.size(), 1u + 24 + 1);
  EXPECT_EQ(scroll[0].kind, Kind::move);  // even without a position
  float total = 0;
  for (std::size_t i = 1; i <= 24; ++i) total += scroll[i].y;
  EXPECT_NEAR(total, 120, 1e-3);
  EXPECT_EQ(scroll[25].kind, Kind::fling);
  EXPECT_FLOAT_EQ(scroll[25].y, 300);
  EXPECT_NEAR(scroll[25].time, 0.2001, 1e-12);

  EXPECT_EQ(kinds(parse(R"([{"type": "wheel", "dy": 3}])")), std::vector{Kind::wheel});
  const auto resize = parse(R"([{"type": "resize", "dw": 200, "dh": -100, "dur": 0.5}])");
  // Half a second is 60 steps, plus an entry at the start. The entries hold the change in size so
  // far, not the new size, so resize[30] is half of 200 and -100.
  ASSERT_EQ(resize.size(), 61u);
  EXPECT_EQ(resize[30].x, 100);
  EXPECT_EQ(resize[30].y, -50);
  EXPECT_NEAR(resize[30].time, 0.25, 1e-12);
  EXPECT_EQ(resize[60].x, 200);

  // Multi-clicks are primary whatever "button" says.
  const auto secondary_double = parse(R"([{"type": "double-tap", "button": "secondary"}])");
  EXPECT_EQ(kinds(secondary_double), kinds(parse(R"([{"type": "double-click"}])")));
  EXPECT_EQ(secondary_double[1].kind, Kind::down);
  // 600 seconds is the longest duration accepted: 600 × 120 = 72,000 steps. The malformed scripts
  // below include 601, which is refused.
  EXPECT_EQ(kinds(parse(R"([{"type": "drag", "dur": 600}])")).size(), 2u + 72000 + 1);

  const auto middle = parse(R"([{"type": "click", "button": "middle"}])");
  // A middle click uses the general button kind with a button number, where a primary click uses
  // Kind::down.
  EXPECT_EQ(middle[1].kind, Kind::button_down);
  EXPECT_EQ(middle[1].button, 2);
}

TEST(ScriptEvents, FilesAndPastes) {
  const auto drop =
      parse(R"([{"drop_files": {"paths": ["a.txt"], "key": "list", "hover": -1}, "t": 3}])");
  // The paths are announced by an over event before they are dropped. The drop keeps the scripted
  // time even though "hover" is negative.
  ASSERT_EQ(drop.size(), 2u);
  EXPECT_EQ(drop[0].file_phase, FileDragPhase::over);
  EXPECT_EQ(drop[1].file_phase, FileDragPhase::drop);
  EXPECT_EQ(drop[1].time, 3);
  EXPECT_EQ(drop[1].target, ScriptTarget(TargetKey{"list"}));

  const auto form = parse(R"([{"paste": "hi"}])");
  const auto typed = parse(R"([{"type": "paste", "text": "hi"}])");
  EXPECT_EQ(form[0].paste->text, "hi");
  EXPECT_EQ(typed[0].paste->text, "hi");
  // A null "paste" does not make the event a paste, so it falls back to the default tap.
  EXPECT_EQ(kinds(parse(R"([{"paste": null}])")), (std::vector{Kind::move, Kind::down, Kind::up}));

  // The length 24 must be given because the literal holds zero bytes, which would otherwise end
  // the string early. A PNG stores width and height as big-endian 32-bit numbers at bytes 16 and
  // 20, so the header alone declares 10,000 × 10,000 pixels.
  const std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x27\x10\0\0\x27\x10", 24);
  std::vector<std::uint8_t> huge(header.begin(), header.end());
  EXPECT_FALSE(clipboard_image_from_png(huge));
  huge[18] = 0;  // 16 × 10,000 pixels
  huge[19] = 16;
  const auto small = clipboard_image_from_png(huge);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 16u);
  EXPECT_EQ(small->height, 10000u);
}

TEST(ScriptEvents, KeysAndTyping) {
  // Key names are case-sensitive. "C" is typed text, with ctrl too, and turns into the lower-case
  // command key when cmd is held. "F" alone is a letter, while F followed by a number is a
  // function key, with a leading zero allowed.
  const struct {
    const char* event;
    KeyValue key;
  } names[] = {
      {R"({"type": "key", "name": "C", "cmd": true})", KeyValue::command_key(U'c')},
      {R"({"type": "key", "name": "C"})", KeyValue::typed("C")},
      {R"({"type": "key", "name": "C", "ctrl": true})", KeyValue::typed("C")},
      {R"({"type": "key", "name": "Enter"})", KeyValue::of(KeyKind::enter)},
      {R"({"type": "key", "name": "Delete"})", KeyValue::of(KeyKind::delete_forward)},
      {R"({"type": "key", "name": "F24"})", KeyValue::function_key(24)},
      {R"({"type": "key", "name": "F05"})", KeyValue::function_key(5)},
      {R"({"type": "key", "name": "F"})", KeyValue::typed("F")},
      {R"({"type": "key", "name": "é"})", KeyValue::typed("é")},
  };
  for (const auto& c : names) {
    const auto events = parse(("[" + std::string(c.event) + "]").c_str());
    ASSERT_EQ(events.size(), 1u) << c.event;
    EXPECT_EQ(events[0].kind, Kind::key);
    EXPECT_TRUE(key_value_eq(*events[0].key, c.key)) << c.event;
  }
  const auto up = parse(R"([{"type": "key-up", "name": "Tab", "shift": true, "t": 2,
                             "repeat": true, "x": 5, "y": 5}])");
  ASSERT_EQ(kinds(up), std::vector{Kind::key_up});
  EXPECT_TRUE(up[0].modifiers.shift);
  // A key-up drops both "repeat" and the position it was given; its modifiers are kept.
  EXPECT_FALSE(up[0].repeat);
  EXPECT_EQ(up[0].target, ScriptTarget{TargetOffset{}});
  EXPECT_EQ(parse(R"([{"type": "key", "name": "a", "repeat": true}])")[0].repeat, true);

  const auto typed = parse(R"([{"type": "type", "text": "héllo", "every": 0.1, "t": 1}])");
  // There is one event per character, not per byte: é takes two bytes in UTF-8 but makes one key.
  // The fifth character comes at 1 + 4 × 0.1 = 1.4.
  ASSERT_EQ(typed.size(), 5u);
  EXPECT_TRUE(key_value_eq(*typed[1].key, KeyValue::typed("é")));
  EXPECT_DOUBLE_EQ(typed[4].time, 1.4);
  EXPECT_TRUE(parse(R"([{"type": "type"}])").empty());
}

TEST(ScriptEvents, PhysicalKeys) {
  const auto coded = parse(R"([{"type": "key", "name": "a", "code": "a", "repeat": true,
                                "shift": true, "t": 1}])");
  // A "code" makes the press carry a packed KeySignal word next to the key's name, and a release
  // with the same code follows at the same time. A key-up with a code yields the release alone.
  ASSERT_EQ(kinds(coded), (std::vector{Kind::key_with_code, Kind::key_state}));
  const KeySignal press{coded[0].word}, release{coded[1].word};
  EXPECT_TRUE(press.pressed());
  EXPECT_TRUE(press.repeat());
  EXPECT_EQ(press.modifiers().shift, 1);
  EXPECT_EQ(press.code(), release.code());
  EXPECT_FALSE(release.pressed());
  EXPECT_EQ(coded[1].time, 1);
  EXPECT_EQ(coded[0].base, std::nullopt);  // shift held
  // An explicit "base" is used even with shift held, where none would be derived from the name.
  EXPECT_EQ(
      parse(R"([{"type": "key", "name": "a", "code": "a", "shift": true, "base": "a"}])")[0].base,
      U'a');
  const auto up = parse(R"([{"type": "key-up", "name": "B", "code": "b"}])");
  ASSERT_EQ(kinds(up), std::vector{Kind::key_with_code});
  EXPECT_FALSE(KeySignal{up[0].word}.pressed());
  EXPECT_EQ(up[0].base, U'b');

  const auto chord = parse(R"([{"physical": "ctrl+shift+k"}])");
  // A chord with modifiers gives a press, a release and a third state event. A plain k has no
  // modifiers to end and gives just the first two.
  ASSERT_EQ(kinds(chord), (std::vector{Kind::key_state, Kind::key_state, Kind::key_state}));
  const KeyModifiers held = KeySignal{chord[0].word}.modifiers();
  EXPECT_EQ(held, (KeyModifiers{1, 1, 0, 1, 0}));
  EXPECT_TRUE(KeySignal{chord[0].word}.pressed());
  EXPECT_FALSE(KeySignal{chord[1].word}.pressed());
  EXPECT_EQ(chord[2].word, 2u);
  EXPECT_EQ(parse(R"([{"physical": "k"}])").size(), 2u);

  // Global shortcuts carry the chord whole, modifiers and all.
  const auto shortcuts =
      parse(R"([{"shortcut": "cmd+space", "t": 1}, {"type": "shortcut", "chord": "alt+f4"}])");
  ASSERT_EQ(kinds(shortcuts), (std::vector{Kind::shortcut, Kind::shortcut}));
  // The events come back in time order, not script order: the second one has no "t", counts as
  // time 0 and so precedes the one at 1.
  EXPECT_EQ(shortcuts[0].chord, *parse_key_name("alt+f4"));
  EXPECT_EQ(shortcuts[1].chord, *parse_key_name("cmd+space"));
  EXPECT_EQ(shortcuts[1].target, ScriptTarget{TargetOffset{}});
}

TEST(ScriptEvents, MalformedEventsEndTheProgram) {
  kiv::testkit::TempFolder folder;
  // The temporary folder supplies three bad PNG paths: a file with other contents, a name that
  // does not exist, and the folder itself.
  const auto text_file = folder.path() / "note.txt";
  std::ofstream(text_file) << "not an image";
  const auto paste_png = [](const std::filesystem::path& path) {
    return R"([{"type": "paste", "png": ")" + path.string() + R"("}])";
  };
  const struct {
    std::string script;
    // This is a regular expression searched for in the error output, so brackets, braces and plus
    // signs meant literally are escaped. A message may also be just a part of the full text.
    std::string message;
  } cases[] = {
      {"3", "script must be an array of events or \\{\"events\": \\[...\\]\\}"},
      {R"({"events": 1})", "script must be an array"},
      {R"([{"type": "Tap"}])", "unknown event type Tap"},
      {R"([{"type": "tap", "button": "left"}])", "unknown button left"},
      {R"([{"type": "mark", "name": ""}])", "a mark needs a \"name\""},
      {R"([{"type": "menu-pick"}])", "menu-pick needs an \"id\""},
      {R"([{"type": "file-dialog"}])", "file-dialog needs a \"path\""},
      {R"([{"type": "magnify", "phase": "end"}])",
       "unknown gesture phase end; use began, moved or ended"},
      {R"([{"drag_files": {"paths": [], "at": [1, 2, 3], "key": "k"}}])",
       "drag_files needs \"at\": \\[x, y\\] or \"key\""},
      {R"([{"drop_files": "leave"}])", "drop_files needs \"paths\""},
      {R"([{"drop_files": {"paths": [1], "key": "k"}}])", "drop_files: paths are strings"},
      {paste_png(text_file), "paste png .*: not a PNG, or over clipboard::MAX_IMAGE_BYTES"},
      {paste_png(folder.path() / "gone.png"), "paste png .*gone.png: No such file or directory"},
      {paste_png(folder.path()), "paste png .*: Is a directory"},
      {R"([{"type": "shortcut", "chord": 5}])",
       "a \"shortcut\" event needs a \"chord\", like \"cmd\\+space\""},
      {R"([{"type": "key", "name": "enter"}])", "unknown key enter"},
      {R"([{"type": "key", "name": "F25"}])", "unknown key F25"},
      {R"([{"type": "key", "name": "F0"}])", "unknown key F0"},
      {R"([{"type": "key", "name": "ab"}])", "unknown key ab"},
      {R"([{"type": "key"}])", "unknown key "},
      {R"([{"type": "key", "name": "a", "code": "cmd+nosuchkey"}])",
       "invalid accelerator: cmd\\+nosuchkey"},
      {R"([{"physical": "nosuchkey"}])", "invalid accelerator: nosuchkey"},
      {R"([{"type": "key", "name": "a", "button": "left"}])", "unknown button left"},
      // Each step is a record in memory: a gesture of days would exhaust it.
      {R"([{"type": "drag", "dx": 5, "dur": 1e7}])", "a gesture's \"dur\" is at most 600 seconds"},
      {R"([{"type": "scroll", "dy": 5, "dur": 1e300}])",
       "a gesture's \"dur\" is at most 600 seconds"},
      {R"([{"type": "resize", "dw": 5, "dur": 601}])",
       "a gesture's \"dur\" is at most 600 seconds"},
  };
  // EXPECT_EXIT runs the statement in a child process, so the exit with code 2 ends that process
  // and the loop goes on to the next script.
  for (const auto& c : cases)
    EXPECT_EXIT(parse(c.script.c_str()), ::testing::ExitedWithCode(2), c.message) << c.script;
}

}  // namespace
}  // namespace oskel
