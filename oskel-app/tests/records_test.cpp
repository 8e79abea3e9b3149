// The records application code hands the runner: tooling options, window
// spawners, trace files, and the key chords the host acts on itself.

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "oskel-app/deferred_window_message.h"
#include "oskel-app/key_chords.h"
#include "oskel-app/spawner.h"
#include "oskel-app/trace_writer.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

// For arguments that must parse. A refusal fails the test with the parser's message but does not
// end it, as the defaults are returned instead. The arguments the parser left over are dropped
// here, so a test that needs them calls parse_tooling_args itself.
ToolingOptions parse(std::vector<std::string> arguments) {
  auto parsed = parse_tooling_args(std::move(arguments));
  EXPECT_TRUE(parsed) << parsed.error().message;
  return parsed ? parsed->options : ToolingOptions{};
}

TEST(ToolingOptions, DefaultsWithoutArguments) {
  const ToolingOptions o = parse({});
  EXPECT_EQ(o.fps, 60.0);
  EXPECT_EQ(o.every, 1u);
  EXPECT_EQ(o.cols, 10u);
  EXPECT_EQ(o.start, 0.0);
  // The duration starts as a kind of its own, not as a number, so a reader must check which
  // alternative it holds before taking a double from it.
  EXPECT_TRUE(std::holds_alternative<UnsetDuration>(o.duration));
  EXPECT_FALSE(o.keys);
  EXPECT_EQ(o.keys_theme, KeysTheme::automatic);
  EXPECT_FALSE(o.snap || o.trace || o.playground || o.scale || o.size);
  EXPECT_FALSE(o.native || o.first_pixels || o.chrome);
  EXPECT_FALSE(runs_headless(o));
}

TEST(ToolingOptions, FlagsAndTheirEdgeCases) {
  // The list is read as one command line, so neighbours matter: --keys and --playground may stand
  // without a value and here each is followed by another flag. The crop by key is accepted only
  // because --snap is also given. The last word, note.md, belongs to no flag.
  ToolingOptions o = parse({"--every",      "0",        "--cols",         "-3",      "--frames",
                            "7.9",          "--at",     "mark:intro+0.5", "--keys",  "--native",
                            "--playground", "--trace",  "t.jsonl",        "--crop",  "1,2,3,4",
                            "--crop",       "list/row", "--size",         "300x200", "--keys-theme",
                            "dark",         "--snap",   "s.png",          "note.md"});
  // Counts below 1 are raised to 1, here from 0 and -3, while the fraction of 7.9 is cut off and
  // not rounded.
  EXPECT_EQ(o.every, 1u);
  EXPECT_EQ(o.cols, 1u);
  EXPECT_EQ(o.frames, 7u);
  // A value that begins with "mark:" fills at_mark and leaves the plain time empty; the offset
  // stays in the mark's text.
  EXPECT_FALSE(o.at);
  EXPECT_EQ(o.at_mark, "intro+0.5");
  EXPECT_EQ(o.keys, KeysCorner::bottom_left);  // "--native" is left to be parsed
  EXPECT_TRUE(o.native);
  ASSERT_TRUE(o.playground);
  EXPECT_FALSE(*o.playground);  // present without a story name
  EXPECT_EQ(o.trace, "t.jsonl");
  // The two --crop values land in different places: four numbers add a rectangle, other text
  // becomes the element key.
  EXPECT_THAT(o.crops, ::testing::ElementsAre(CropRect{1, 2, 3, 4}));
  EXPECT_EQ(o.crop_key, "list/row");
  EXPECT_EQ(o.size, std::pair(300.0f, 200.0f));
  EXPECT_EQ(o.keys_theme, KeysTheme::dark);
  // With --native a trace keeps the window on the event loop (a snapshot
  // never does).
  EXPECT_TRUE(runs_headless(o));
  // Without the snapshot, the trace and --native remain, which is the case that keeps the event
  // loop. Taking --native away as well makes the same trace headless again.
  o.snap.reset();
  EXPECT_FALSE(runs_headless(o));
  o.native = false;
  EXPECT_TRUE(runs_headless(o));

  // Here the word after --keys names a corner and is used up as its value, so only "a" is left
  // over.
  auto parsed = parse_tooling_args({"--keys", "top-right", "a"});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->options.keys, KeysCorner::top_right);
  EXPECT_THAT(parsed->rest, ::testing::ElementsAre("a"));
}

// Numbers as a person types them: signs, spaces around them, NaN and
// values out of range; a later value replaces the earlier one of its flag.
TEST(ToolingOptions, NumbersTakeSignsSpacesAndTheirLimits) {
  // --at and --start are each given twice, first as a mark and then as a time, to show that the
  // later form also clears the earlier one. 1e-40 is below the smallest normal float, and 1e400 is
  // beyond the largest double.
  const ToolingOptions o =
      parse({"--fps",         "+30",    "--every",   "nan",   "--frames",   " NaN ",   "--cols",
             "2.9",           "--at",   "mark:open", "--at",  " 1.5",       "--start", "mark:a",
             "--start",       "+2",     "--scale",   "1e-40", "--duration", "+1e400",  "--crop",
             " 1, 2 ,3 , 4 ", "--crop", "5,6,7,8"});
  EXPECT_EQ(o.fps, 30.0);
  // NaN falls to the lowest value of each count: 1 for --every, but 0 for --frames.
  EXPECT_EQ(o.every, 1u);
  EXPECT_EQ(o.frames, 0u);
  EXPECT_EQ(o.cols, 2u);
  EXPECT_EQ(o.at, 1.5);
  EXPECT_FALSE(o.at_mark);
  EXPECT_EQ(o.start, 2.0);
  EXPECT_FALSE(o.start_mark);
  ASSERT_TRUE(o.scale);
  EXPECT_GT(*o.scale, 0.0f);  // a subnormal is still above 0
  ASSERT_TRUE(std::holds_alternative<double>(o.duration));
  EXPECT_TRUE(std::isinf(std::get<double>(o.duration)));
  // Rectangles are the exception to replacement: each --crop with four numbers adds one, in the
  // order given.
  EXPECT_THAT(o.crops, ::testing::ElementsAre(CropRect{1, 2, 3, 4}, CropRect{5, 6, 7, 8}));

  // A flag that must have a value takes the next word whatever it looks like, so --snap swallows
  // "--tree" and the tree option stays off. A lone "-" does count as a story name for
  // --playground.
  const ToolingOptions words = parse({"--snap", "--tree", "--at", "mark:", "--playground", "-",
                                      "--crop", "5", "--frames", "1e30"});
  EXPECT_EQ(words.snap, "--tree");
  EXPECT_FALSE(words.tree);
  EXPECT_EQ(words.at_mark, "");
  EXPECT_EQ(words.playground, std::optional<std::string>("-"));
  // A single number without commas is read as an element key, not as a broken rectangle.
  EXPECT_EQ(words.crop_key, "5");
  // 1e30 does not fit in 64 bits and is held at the largest count.
  EXPECT_EQ(words.frames, UINT64_MAX);

  // Text with commas is not taken as a key when it fails as a rectangle: too many numbers, a word
  // among them or an empty first place are all refused.
  for (const char* crop : {"1,2,3,4,5", "1,2,3,x", ",1,2,3"}) {
    auto parsed = parse_tooling_args({"--crop", crop});
    ASSERT_FALSE(parsed) << crop;
    EXPECT_EQ(parsed.error().message, "--crop is x,y,w,h in points, or an element's key or path");
  }
  // One leading plus is accepted elsewhere, but not alone or before another sign. Spaces may
  // surround a number, not split it, and hexadecimal is refused.
  for (const char* bad : {"+", "+-1", "1 2", "0x10"}) {
    auto parsed = parse_tooling_args({"--fps", bad});
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.error().message, std::string("not a number: ") + bad);
  }
}

TEST(ToolingOptions, TheFirstParseKeepsTheApplicationsArguments) {
  // The unknown flag --foo is kept for the application, while a.png is gone because --snap used
  // it. The kept list outlives the call, so a call made earlier in the same process would decide
  // what extra_args returns here.
  ASSERT_TRUE(tooling_options({"--foo", "--snap", "a.png", "note.md"}));
  ASSERT_TRUE(tooling_options({"later"}));
  EXPECT_THAT(tooling::extra_args(), ::testing::ElementsAre("--foo", "note.md"));
}

TEST(ToolingOptions, HelpStopsTheParse) {
  // The bad size after --help would be refused on its own; it passes because nothing behind --help
  // is read.
  auto parsed = parse_tooling_args({"--snap", "a.png", "--help", "--size", "bad"});
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->help);
  const std::string_view usage = tooling_usage();
  // The text ends without a line break, so 46 breaks mean 47 lines. Adding or removing a line of
  // help means changing this number.
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 46);
  EXPECT_TRUE(usage.starts_with("usage: <app> [window]\n  --snap out.png"));
  EXPECT_TRUE(usage.ends_with("(oskel::tooling::extra_args)"));
}

TEST(ToolingOptions, BadValuesAndCombinationsAreRefused) {
  // The rows cover missing values, values that cannot be read or are out of range, and flags that
  // need another flag beside them. An infinite scale is refused although an infinite duration is
  // accepted.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--fps"}, "--fps needs a value"},
      {{"--snap", "x.png", "--hot"},
       "live editing requires the oskel/hot feature; use scripts/oskel-dev"},
      {{"--fps", "fast"}, "not a number: fast"},
      {{"--keys-theme", "blue"}, "--keys-theme is auto, light or dark"},
      {{"--size", "800x"}, "--size is WxH, both above 0: 800x"},
      {{"--size", "0x600"}, "--size is WxH, both above 0: 0x600"},
      {{"--scale", "inf"}, "--scale is a number above 0: inf"},
      {{"--crop", "1,2,3"}, "--crop is x,y,w,h in points, or an element's key or path"},
      {{"--variant", "2"}, "--variant needs --playground"},
      {{"--crop", "list/row"}, "--crop KEY needs --snap"},
      {{"--whole-window", "--snap", "x.png"}, "--whole-window needs --playground and --snap"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_tooling_args(c.arguments);
    ASSERT_FALSE(parsed) << c.message;
    EXPECT_EQ(parsed.error().message, c.message);
  }
  auto sized = parse_tooling_args({"--size", " 800 x 600 ", "--scale", "1.5"});
  ASSERT_TRUE(sized) << sized.error().message;
  EXPECT_EQ(sized->options.size, std::pair(800.0f, 600.0f));
  EXPECT_EQ(sized->options.scale, 1.5f);
}

// Builds a spawner with just a key and, if given, child windows. The children are owned pointers,
// so a caller must move its list in and cannot use it afterwards.
std::unique_ptr<WindowSpawner> spawner(std::string key,
                                       std::vector<std::unique_ptr<WindowSpawner>> children = {}) {
  WindowSlot slot;
  slot.key = std::move(key);
  slot.spec.children = std::move(children);
  return make_spawner(std::move(slot));
}

TEST(Spawners, NestedListsOpenInPreOrder) {
  std::vector<std::unique_ptr<WindowSpawner>> b_c;
  b_c.push_back(spawner("B"));
  b_c.push_back(spawner("C"));
  std::vector<std::unique_ptr<WindowSpawner>> top;
  top.push_back(spawner("A", std::move(b_c)));
  top.push_back(spawner("D"));
  // A parent comes before its own children, and those before its next sibling: A, then B and C
  // from inside A, then D. The order matters because the result is one flat list with no trace of
  // the nesting.
  auto flat = flatten_spawners(std::move(top));
  std::vector<std::string> keys;
  for (const auto& s : flat) keys.emplace_back(s->key());
  EXPECT_THAT(keys, ::testing::ElementsAre("A", "B", "C", "D"));
  EXPECT_TRUE(check_window_keys(flat));
  EXPECT_TRUE(flat[0]->take_list().empty());  // the children were handed over once
}

TEST(Spawners, EmptyOrDuplicateKeysAreRefused) {
  std::vector<std::unique_ptr<WindowSpawner>> nested;
  nested.push_back(spawner("main"));
  std::vector<std::unique_ptr<WindowSpawner>> top;
  top.push_back(spawner("main", std::move(nested)));
  // The keys are compared after flattening, so a child may not reuse its parent's key even though
  // they were in different lists.
  auto result = check_window_keys(flatten_spawners(std::move(top)));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "empty or duplicate window key: main");
  std::vector<std::unique_ptr<WindowSpawner>> empty;
  empty.push_back(spawner(""));
  // The refused key is printed last, so for an empty one the message ends right after the colon
  // and space.
  EXPECT_EQ(check_window_keys(empty).error().message, "empty or duplicate window key: ");
}

TEST(Spawners, BadKeysStopTheProgram) {
  std::vector<std::unique_ptr<WindowSpawner>> spawners;
  spawners.push_back(spawner("main"));
  spawners.push_back(spawner("main"));
  // The check ends the process, so the death test runs it in a child process and matches the
  // pattern against what that wrote to its error stream.
  EXPECT_DEATH(require_window_keys(spawners),
               "window keys: \"empty or duplicate window key: main\"");
}

TEST(Spawners, OwnToolingArgumentsReplaceTheGivenOptionsOnce) {
  WindowSlot slot;
  slot.key = "panel";
  slot.spec.tooling_arguments = std::vector<std::string>{"--size", "300x200"};
  auto s = make_spawner(std::move(slot));
  ToolingOptions given;
  given.fps = 30;
  auto own = s->tooling_options(given);
  ASSERT_TRUE(own);
  // The frame rate is back at the default 60, not the given 30: the window's own arguments replace
  // the whole set of options and are not merged into it.
  EXPECT_EQ(own->fps, 60.0);
  EXPECT_EQ(own->size, std::pair(300.0f, 200.0f));
  // The first call used up the own arguments, so the second returns what it was given.
  EXPECT_EQ(s->tooling_options(given)->fps, 30.0);
}

// A run that builds the window itself gets the slot's options with its
// specification, and a headless run sizes a physical size by its scale.
TEST(Spawners, TheSpecCarriesTheSlotsOptionsAndHeadlessSizesTheirPhysicalSize) {
  WindowSlot slot;
  slot.key = "panel";
  slot.spec.default_size = {640, 480};
  slot.options.always_on_top = true;
  slot.options.physical_size = kiv::window::PhysicalSize{800, 600};
  // Taking the specification also moves the slot's options into it, which is why the later checks
  // need only the specification.
  WindowSpec spec = make_spawner(std::move(slot))->take_spec();
  EXPECT_TRUE(spec.options.always_on_top);
  size_for_headless(spec, 2.0f);
  // 800 by 600 physical pixels at scale 2 are 400 by 300 logical units, and these replace the
  // default size of 640 by 480.
  EXPECT_EQ(spec.default_size, (LogicalSize{400, 300}));

  WindowSpec unsized;
  unsized.default_size = {640, 480};
  // Without a physical size the default is already logical, so the scale must not change it.
  size_for_headless(unsized, 2.0f);
  EXPECT_EQ(unsized.default_size, (LogicalSize{640, 480}));
}

TEST(WindowHandles, RequestsQueueInOrderUntilOpened) {
  WindowHandle handle;
  EXPECT_FALSE(handle.has_queued());
  handle.send({{{300, 200}}, true, false});
  handle.set_always_on_top(true);
  handle.wake();
  ASSERT_TRUE(handle.has_queued());
  // Taking the messages empties the queue, so they can be delivered only once. No window was
  // opened, so the handle's window is still null at the end.
  const auto messages = handle.take_messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].kind, WakeKind::resize);
  EXPECT_EQ(std::get<ResizeRequest>(messages[0].payload),
            (ResizeRequest{{{300, 200}}, true, false}));
  EXPECT_EQ(messages[1].kind, WakeKind::always_on_top);
  EXPECT_TRUE(std::get<bool>(messages[1].payload));
  EXPECT_EQ(messages[2].kind, WakeKind::wake);
  EXPECT_FALSE(handle.has_queued());
  EXPECT_EQ(handle.window(), nullptr);
}

// Each held value comes out addressed to the window it is built for, the
// value itself unchanged: the message an open window is sent at once.
TEST(WindowHandles, HeldRequestsBuildTheMessageOfTheWindowTheyOpenAs) {
  const ResizeRequest request{{{812.5f, 0.25f}}, false, true};
  struct Case {
    const char* name;
    DeferredWindowMessage held;
    WakeKind kind;
    std::variant<std::monostate, bool, ResizeRequest> payload;
  } cases[] = {
      {"always on top", DeferredByteMessage{WakeKind::always_on_top, 1}, WakeKind::always_on_top,
       true},
      {"not on top", DeferredByteMessage{WakeKind::always_on_top, 0}, WakeKind::always_on_top,
       false},
      {"wake", DeferredByteMessage{WakeKind::wake, 0}, WakeKind::wake, std::monostate{}},
      {"resize", DeferredRequestMessage{request}, WakeKind::resize, request},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lowest and highest 64-bit values are tried beside an ordinary one, so no window number
    // may be treated specially or cut short.
    for (const std::uint64_t window : {std::uint64_t{0}, std::uint64_t{7}, ~std::uint64_t{0}}) {
      const WakeEvent built = build_deferred_message(c.held, window);
      EXPECT_EQ(built.kind, c.kind);
      EXPECT_EQ(built.host, window);
      // The message's payload starts with the same three kinds of value.
      ASSERT_EQ(built.payload.index(), c.payload.index());
      // The index check above has to stop the test on a mismatch, because std::get throws when the
      // row holds another alternative. For a wake neither branch runs, and the equal index is the
      // whole check.
      if (const auto* flag = std::get_if<bool>(&built.payload)) {
        EXPECT_EQ(*flag, std::get<bool>(c.payload));
      }
      if (const auto* resize = std::get_if<ResizeRequest>(&built.payload)) {
        EXPECT_EQ(*resize, std::get<ResizeRequest>(c.payload));
      }
    }
  }
}

TEST(TraceHeader, KeysInOrderWithTheWallClockStamp) {
  EXPECT_EQ(trace_header_line("wall", 800, 600, 60, 2),
            "{\"type\":\"header\",\"launch\":\"oskel\",\"width\":800.0,\"height\":600.0,"
            "\"hz\":60.0,\"scale\":2.0,\"platform\":\"oskel\",\"units\":\"pt\",\"clock\":\"wall\","
            "\"timestamp\":\"cpu-submit\"}");
  // Widening 0.1f to a double shows the float's real value, hence the long width. JSON has no NaN
  // or infinity, so both become null. The timestamp key appears only with the wall clock.
  EXPECT_EQ(trace_header_line("virtual", 0.1f, 1, NAN, INFINITY),
            "{\"type\":\"header\",\"launch\":\"oskel\",\"width\":0.10000000149011612,"
            "\"height\":1.0,\"hz\":null,\"scale\":null,\"platform\":\"oskel\",\"units\":\"pt\","
            "\"clock\":\"virtual\"}");
}

TEST(TraceHeader, FileIsCreatedInNewFoldersAndReplaced) {
  kiv::testkit::TempFolder folder;
  const std::string path = (folder.path() / "deep" / "er" / "t.jsonl").string();
  ASSERT_TRUE(open_trace_writer(path, "wall", 1, 1, 60, 1));
  // Each writer is a temporary that is gone at the end of its statement, so the file can be read
  // straight after. The second opening must drop the first header, which the count of one line
  // break confirms.
  ASSERT_TRUE(open_trace_writer(path, "virtual", 1, 1, 60, 1));
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string written = text.str();
  EXPECT_THAT(written, ::testing::EndsWith("\"clock\":\"virtual\"}\n"));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
  // A path under a file cannot be created.
  auto failed = open_trace_writer(path + "/x", "wall", 1, 1, 60, 1);
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().message, ::testing::StartsWith(path + "/x: "));
}

TEST(KeyChords, PasteNeedsControlWithoutAltOrSuper) {
  auto key = [](std::string text) {
    kiv::window::KeyEvent event;
    event.text = std::move(text);
    event.pressed = true;
    return event;
  };
  struct Case {
    std::string text;
    kiv::window::Modifiers held;
    bool paste;
  } cases[] = {
      {"v", {}, false},
      {"v", {.control = true}, true},
      {"V", {.shift = true, .control = true}, true},
      {"v", {.control = true, .alt = true}, false},
      {"v", {.control = true, .super = true}, false},
      {"c", {.control = true}, false},
  };
  // Shift may be held, and the capital V it produces still counts as the paste key.
  for (const auto& c : cases) EXPECT_EQ(is_paste_chord(key(c.text), c.held), c.paste) << c.text;
  // Letting the key go must not match, or one stroke would paste twice.
  auto release = key("v");
  release.pressed = false;
  EXPECT_FALSE(is_paste_chord(release, {.control = true}));
}

}  // namespace
}  // namespace oskel
