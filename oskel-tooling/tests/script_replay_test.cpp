// Scripted input in a headless run: clicks and typing go through the
// window's own input paths, so what the snapshot shows and what the tree
// dump lists change as they would on screen.

#include "oskel-tooling/script_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "json/json.h"
#include "oskel-app/native_menu.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/playground_open.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/trace_elements.h"
#include "oskel/canvas_input.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

// The view shows the press count and the pasted byte count as text, so a test can read this state
// back from the tree without reaching into the window.
struct Form {
  int presses = 0;
  std::size_t pasted_image_bytes = 0;
  EditModel field = edit_model_from_str("");
};

// A button that turns green once pressed, its press count, and a text field.
Element form_view(Cx&, const Form& form, WindowAppearance) {
  // The grey of 0.3 is what the snapshot test reads as 77, since 0.3 × 255 = 76.5 rounds up.
  const Color button = form.presses ? Color{0, 1, 0, 1} : Color{0.3f, 0.3f, 0.3f, 1};
  Element field = text_box_element(form.field, TextStyle{});
  field = std::move(field).key("field").size(120, 30).background(Color{0.1f, 0.1f, 0.4f, 1});
  // The binding returns a reference into the state itself. Edits have to land in that model for
  // the typed text to show in the next view.
  field = std::move(field).edits<Form>([](Form& f) -> EditModel& { return f.field; });
  // The padding of 10 puts "add" at x 10 to 70 and y 10 to 40. The tests press at fixed points
  // such as (30, 20) and read the pixel at (40, 25), so moving or resizing the button breaks them.
  return Element()
      .key("root")
      .fill()
      .column()
      .gap(10)
      .padding(10)
      .background(Color{0, 0, 0, 1})
      .child(Element().key("add").size(60, 30).background(button).on_press<Form>(
          [](Form& f, HandlerContext&, Point) { ++f.presses; }))
      .child(text_element_from_string(std::to_string(form.presses)).key("count"))
      .child(std::move(field))
      .child(text_element_from_string(std::to_string(form.pasted_image_bytes)).key("pasted"))
      .on_paste<Form>([](Form& f, HandlerContext&, const PastedContent& content) {
        // Keeping the size of the image is enough to tell that its bytes arrived whole.
        if (content.image) f.pasted_image_bytes = content.image->size();
        return true;
      });
}

WindowSpec form_window() {
  WindowSpec spec;
  spec.default_size = {160, 120};
  spec.make_frames = [] { return make_runtime_frames<Form>("Inter", Form{}, &form_view); };
  return spec;
}

using kiv::testkit::read_png;

class ScriptReplayRun : public ::testing::Test {
 protected:
  // Snapshots are rendered, so the software GPU has to be chosen before a test starts its first
  // run.
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  // Runs the form with `script`, snapshot and tree at `at` seconds.
  kiv::json::Json run(const std::string& script, double at, const std::string& name,
                      bool pointer = false) {
    // The name keeps the script, snapshot and tree of one run apart from those of other runs in
    // the same test, which are compared afterwards.
    const auto file = folder.path() / (name + ".json");
    std::ofstream(file) << script;
    ToolingOptions options;
    options.script = file.string();
    options.snap = (folder.path() / (name + ".png")).string();
    options.tree = (folder.path() / (name + "-tree.json")).string();
    options.at = at;
    // At scale 1 a snapshot pixel is one window point, so tests can use the same coordinates for
    // presses and for pixels.
    options.scale = 1;
    options.pointer = pointer;
    run_headless(form_window(), options);
    auto tree = kiv::json::read_json_file(*options.tree);
    // ASSERT_TRUE cannot be used in a function that returns a value. A tree that cannot be read
    // marks the test failed, and the caller goes on with an empty value.
    EXPECT_TRUE(tree);
    return tree ? *tree : kiv::json::Json();
  }
  kiv::testkit::TempFolder folder;
};

// The tree entry of the element with `key`.
kiv::json::Json element(const kiv::json::Json& tree, const std::string& key) {
  // The first match is returned. A missing key is recorded as a failure here, and the empty result
  // then makes the caller's comparison fail as well.
  for (const auto& e : tree["elements"])
    if (e.value("key", "") == key) return e;
  ADD_FAILURE() << "no element " << key;
  return {};
}

TEST_F(ScriptReplayRun, ClickingAndTypingChangeTheSnapshotAndTheTree) {
  const auto before = run("[]", 0.5, "before");
  EXPECT_EQ(element(before, "count")["text"], "0");
  const auto idle = read_png(folder.path() / "before.png");
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->at(40, 25)[1], 77);  // grey button

  // Tab moves the focus to the field, so the text goes there. Backspace takes the "!" off "hé!"
  // and the paste appends " ok", giving "hé ok". The order of the times matters, as each step
  // edits what the one before left.
  const auto after = run(R"([
    {"type": "click", "key": "add"},
    {"type": "key", "name": "Tab", "t": 0.1},
    {"type": "type", "text": "hé!", "t": 0.2},
    {"type": "key", "name": "Backspace", "code": "backspace", "t": 0.3},
    {"paste": " ok", "t": 0.35}])",
                         0.5, "after");
  EXPECT_EQ(element(after, "count")["text"], "1");
  EXPECT_EQ(element(after, "field")["text"], "hé ok");
  EXPECT_TRUE(element(after, "field")["focused"]);
  const auto pressed = read_png(folder.path() / "after.png");
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->at(40, 25), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(ScriptReplayRun, ACopyPastesBackThroughTheRunsOwnClipboard) {
  // Select all, copy, then End, which drops the selection and puts the caret after "ab". Without
  // End the paste would replace the selected text and leave "ab", which could not be told from no
  // paste at all.
  const auto tree = run(R"([
    {"type": "key", "name": "Tab"},
    {"type": "type", "text": "ab", "t": 0.1},
    {"type": "key", "name": "a", "cmd": true, "ctrl": true, "t": 0.2},
    {"type": "key", "name": "c", "cmd": true, "ctrl": true, "t": 0.25},
    {"type": "key", "name": "End", "t": 0.3},
    {"type": "key", "name": "v", "cmd": true, "ctrl": true, "t": 0.35}])",
                        0.5, "copy");
  EXPECT_EQ(element(tree, "field")["text"], "abab");
}

TEST_F(ScriptReplayRun, APastedImageReachesTheWindowsPasteHandler) {
  // The clipboard's checks read the header alone.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) +
                          std::string("\0\0\0\x02\0\0\0\x03", 8) + "tail";
  const auto path = folder.path() / "clip.png";
  std::ofstream(path, std::ios::binary) << png;
  const auto tree =
      run(R"([{"type": "paste", "png": ")" + path.string() + R"(", "t": 0.1}])", 0.3, "image");
  // The handler must get the file's bytes as they are, 16 + 8 + 4 = 28 of them, and not decoded
  // pixels.
  EXPECT_EQ(element(tree, "pasted")["text"], std::to_string(png.size()));
}

TEST_F(ScriptReplayRun, PointerRipplesShowWherePressesLanded) {
  // The press lands on the black background right of the button, so whatever light appears around
  // it in the snapshot comes from the ripple.
  const std::string press = R"([{"type": "click", "x": 140, "y": 20, "t": 0.1}])";
  run(press, 0.2, "plain");
  run(press, 0.2, "ripple", true);
  // Half a second after the press the ripple is gone, so this picture must equal the one taken
  // without ripples.
  run(press, 0.6, "faded", true);
  const auto plain = read_png(folder.path() / "plain.png");
  const auto ripple = read_png(folder.path() / "ripple.png");
  const auto faded = read_png(folder.path() / "faded.png");
  ASSERT_TRUE(plain && ripple && faded);
  // A light ring round the press, on its way out to 14 points, and only a
  // faint wash inside it.
  int ring = 0;
  // The ring's radius depends on the moment of the snapshot, so the brightest pixel between the
  // press and the right edge is taken instead of one at a fixed distance.
  for (std::uint32_t x = 141; x < 160; ++x) ring = std::max(ring, ripple->at(x, 20)[0]);
  EXPECT_EQ(plain->at(149, 20)[0], 0);
  EXPECT_GT(ring, 100);
  EXPECT_LT(ripple->at(140, 20)[0], 40);
  EXPECT_EQ(faded->rgba, plain->rgba);
}

std::vector<ScriptEvent> events(const char* script) {
  return load_script_events(nlohmann::json::parse(script));
}

std::optional<std::string> element_text(const WindowRuntimeCore& runtime, const std::string& key) {
  // This reads the live runtime, so a test that drives frames by hand needs no tree file.
  for (const TraceElement& e : collect_trace_elements(runtime))
    if (e.key == key) return e.text;
  return std::nullopt;
}

TEST(ScriptReplay, AppliesEventsDueByTheFrameTimeInOrder) {
  auto frames = make_runtime_frames<Form>("Inter", Form{}, &form_view);
  // The window gets a size and one tick before replay starts, so that there is a layout in which
  // positions and keys can find their elements. The other replay tests do the same.
  frames->window_resized(1, 160, 120);
  frames->frame_tick(0, 0);
  WindowRuntimeCore& core = frames->core();

  // A release without a position lands where the press was.
  const auto click = events(R"([{"type": "down", "x": 30, "y": 20}, {"type": "up", "t": 0.1},
                                {"type": "move", "x": 1, "y": 1, "t": 0.5000000001},
                                {"type": "move", "x": 2, "y": 2, "t": 0.50000001}])");
  ScriptReplay replay(click, {160, 120}, 1);
  // Both the press at 0 and the release at 0.1 are due by now and are applied in one call, in
  // order. The tick after it brings the new count into the tree.
  replay.apply_due(0.1, *frames);
  frames->frame_tick(0, 0.1);
  EXPECT_EQ(element_text(core, "count"), "1");
  // A time a hair past the frame's still counts as due, which absorbs rounding in frame times. The
  // move at 0.5000000001 is applied at 0.5, but the one at 0.50000001 has to wait.
  replay.apply_due(0.5, *frames);
  EXPECT_EQ(core.pointer.pointer_position, (std::array<float, 2>{1, 1}));
  replay.apply_due(0.6, *frames);
  EXPECT_EQ(core.pointer.pointer_position, (std::array<float, 2>{2, 2}));

  const auto focus = events(R"([{"focus": false}, {"focus": true, "t": 1}])");
  ScriptReplay focusing(focus, {160, 120}, 1);
  focusing.apply_due(0, *frames);
  EXPECT_EQ(core.hub.recorded_focus, false);
  focusing.apply_due(1, *frames);
  EXPECT_EQ(core.hub.recorded_focus, true);

  // 400 - 2000 would be negative; the window's size is held at 1 × 1 instead.
  const auto shrink = events(R"([{"type": "resize", "dw": -2000, "dh": -2000}])");
  ScriptReplay resize(shrink, {400, 300}, 1);
  resize.apply_due(1, *frames);
  EXPECT_EQ(resize.size(), (std::array<float, 2>{1, 1}));

  const auto missing = events(R"([{"type": "tap", "key": "nosuch"}])");
  ScriptReplay lost(missing, {160, 120}, 1);
  // A key is looked up when its event is applied, not when the script is loaded, so an unknown one
  // ends the program here.
  EXPECT_EXIT(lost.apply_due(0, *frames), ::testing::ExitedWithCode(2),
              "script: no element with key nosuch");
}

struct Shelf {
  bool hidden = false;
};
// A button and, until it is pressed, a card under it.
Element shelf_view(Cx&, const Shelf& shelf, WindowAppearance) {
  Element root = Element().key("root").fill().column().padding(10).gap(10).child(
      Element()
          .key("hide")
          .size(60, 30)
          .background(Color{0.3f, 0.3f, 0.3f, 1})
          .on_press<Shelf>([](Shelf& s, HandlerContext&, Point) { s.hidden = true; }));
  // Once hidden is set the card is simply left out of the view. The runtime still lists it for a
  // while as an exiting element, and that is what the test below observes.
  if (!shelf.hidden)
    root = std::move(root).child(
        Element().key("card").size(100, 40).background(Color{0.8f, 0.8f, 0.8f, 1}));
  return root;
}

TEST(TraceElements, ALeavingElementShowsTheOpacityItFadesThrough) {
  auto frames = make_runtime_frames<Shelf>("Inter", Shelf{}, &shelf_view);
  frames->window_resized(1, 160, 120);
  frames->frame_tick(0, 0);
  const auto click = events(R"([{"type": "down", "x": 30, "y": 20}, {"type": "up", "t": 0.05}])");
  ScriptReplay replay(click, {160, 120}, 1);
  replay.apply_due(0.05, *frames);
  frames->frame_tick(0, 0.05);
  // This gathers the card's opacity from several frames, counting just those in which it is on its
  // way out.
  std::vector<float> seen;
  for (const double t : {0.1, 0.15, 0.2}) {
    frames->frame_tick(0, t);
    for (const TraceElement& e : collect_trace_elements(frames->core()))
      if (e.key == "card" && e.exiting) seen.push_back(e.opacity);
  }
  // The card fades out as it is drawn, not at the full opacity of its look.
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(seen.back(), 0.9f);
  EXPECT_TRUE(std::ranges::is_sorted(seen, std::greater<>()));
}

TEST(ScriptReplay, AnswersThePopUpMenuAndRefusesAnswersNothingAsked) {
  auto frames = make_runtime_frames<Form>("Inter", Form{}, &form_view);
  frames->window_resized(1, 160, 120);
  frames->frame_tick(0, 0);
  WindowRuntimeCore& core = frames->core();
  // The callback and the test share this value: the callback stored in the hub writes the choice,
  // and the test reads it after the replay.
  auto picked = std::make_shared<std::optional<std::string>>();
  PopupMenu menu;
  menu.items.push_back({PopupMenuItem::Item{
      .id = "copy", .title = "Copy", .symbol = {}, .enabled = true, .checked = false}});
  core.hub.popups.requests.push_back({menu, std::string("add"),
                                      [picked](const StateAccess&, std::optional<std::string> id,
                                               WindowRequests&) { *picked = id; }});
  // Pushing the request does not open the menu. This call does, and without it the pick would meet
  // no open menu.
  open_pending_popups(core);

  const auto answers = events(R"([{"type": "menu-pick", "id": "copy"}])");
  ScriptReplay replay(answers, {160, 120}, 1);
  replay.apply_due(0, *frames);
  // The answer arrives during apply_due itself, with no tick in between.
  EXPECT_EQ(*picked, "copy");

  // The same pick is now refused, because the menu closed when it was answered.
  const struct {
    const char* script;
    const char* message;
  } refused[] = {
      {R"([{"type": "menu-pick", "id": "copy"}])", "script pop-up menu: no pop-up menu is open"},
      {R"([{"type": "file-dialog", "path": "/tmp/a"}])",
       "script file dialog: no file dialog is open"},
  };
  for (const auto& c : refused) {
    const auto script = events(c.script);
    ScriptReplay late(script, {160, 120}, 1);
    // The exit happens in a child process, so the frames here stay usable for the next case.
    EXPECT_EXIT(late.apply_due(0, *frames), ::testing::ExitedWithCode(2), c.message) << c.script;
  }
}

struct List {};

// Twenty rows of 40 points in a 200-point scrolling viewport.
Element list_view(Cx&, const List&, WindowAppearance) {
  Element viewport = Element().key("list").width(300).height(200).scroll(ScrollAxes::vertical);
  viewport = std::move(viewport).column();
  // Twenty rows make 800 points of content in a viewport of 200. That leaves 600 points to scroll,
  // so none of the expected offsets is cut short at the end.
  for (int i = 0; i < 20; ++i)
    viewport = std::move(viewport).child(Element().key("row" + std::to_string(i)).size(300, 40));
  return Element().key("root").fill().child(std::move(viewport));
}

float list_offset(const WindowRuntimeCore& core) {
  // The list view has a single viewport, so the first entry is the one wanted. With no entry the
  // offset counts as 0.
  for (const auto& [id, scroll] : core.scroll.viewports) return scroll.y;
  return 0;
}

TEST(ScriptReplay, WheelAndScrollStepsMoveTheViewportUnderThePointer) {
  // A negative dy moves the content up and so raises the offset: -50 gives 50, and -2 lines of 40
  // points give 80. The last case points at x 310, just right of the 300-point list.
  const struct {
    const char* script;
    float offset;
  } cases[] = {
      // A precise wheel travels its points; a wheel of lines 40 points each.
      {R"([{"type": "wheel", "x": 10, "y": 10, "dy": -50}])", 50},
      {R"([{"type": "wheel", "x": 10, "y": 10, "dy": -2, "precise": false}])", 80},
      {R"([{"type": "scroll", "x": 10, "y": 10, "dy": -30}])", 30},
      // Outside the viewport nothing scrolls.
      {R"([{"type": "wheel", "x": 310, "y": 10, "dy": -50}])", 0},
  };
  for (const auto& c : cases) {
    // New frames for each case keep one script's offset from adding to the next.
    auto frames = make_runtime_frames<List>("Inter", List{}, &list_view);
    frames->window_resized(1, 400, 300);
    frames->frame_tick(0, 0);
    const auto script = events(c.script);
    ScriptReplay replay(script, {400, 300}, 1);
    // 300 frames at 60 a second are five seconds, enough for the scripted steps to be applied and
    // for scrolling that is spread over frames to come to rest.
    for (int i = 0; i < 300; ++i) {
      replay.apply_due(i / 60.0, *frames);
      frames->frame_tick(0, 1.0 / 60);
    }
    EXPECT_NEAR(list_offset(frames->core()), c.offset, 1e-3) << c.script;
  }
}

// The same views drawn at twice their size.
Element zoomed_form_view(Cx& cx, const Form& form, WindowAppearance appearance) {
  // The zoom is set while the view is built, so the runtime learns of it during a tick and not
  // before the first one.
  cx.content_zoom = 2;
  return form_view(cx, form, appearance);
}
Element zoomed_list_view(Cx& cx, const List& list, WindowAppearance appearance) {
  cx.content_zoom = 2;
  return list_view(cx, list, appearance);
}

TEST(ScriptReplay, PositionsAreWindowPointsInAZoomedWindow) {
  auto frames = make_runtime_frames<Form>("Inter", Form{}, &zoomed_form_view);
  frames->window_resized(1, 320, 240);
  frames->frame_tick(0, 0);
  // The first tick builds the view and thereby learns the zoom. After the second one the viewport
  // is measured in content points: 320 × 240 window points at zoom 2 are 160 × 120.
  frames->frame_tick(0, 0);
  WindowRuntimeCore& core = frames->core();
  ASSERT_EQ(core.window.viewport_size, (std::array<float, 2>{160, 120}));
  // A move to a key ends at the element's centre in content points.
  const auto move = events(R"([{"type": "move", "key": "add"}])");
  ScriptReplay moving(move, {320, 240}, 1);
  moving.apply_due(0, *frames);
  // The centre of "add" is 10 + 60 / 2 = 40 across and 10 + 30 / 2 = 25 down.
  EXPECT_EQ(core.pointer.pointer_position, (std::array<float, 2>{40, 25}));
  // "add" covers content points 10..70 × 10..40: window points 20..140 × 20..80.
  const auto clicks = events(R"([{"type": "tap", "key": "add"},
                                 {"type": "down", "x": 130, "y": 70, "t": 0.5}, {"type": "up", "t": 0.6},
                                 {"type": "down", "x": 150, "y": 70, "t": 1}, {"type": "up", "t": 1.1}])");
  ScriptReplay replay(clicks, {320, 240}, 1);
  // The tap by key makes the count 1. The press at window (130, 70) is content (65, 35), inside
  // the button, and makes it 2. The one at (150, 70) is content (75, 35), beyond the edge at 70,
  // so the count stays.
  const struct {
    double t;
    const char* count;
  } steps[] = {{0.2, "1"}, {0.7, "2"}, {1.2, "2"}};
  for (const auto& step : steps) {
    replay.apply_due(step.t, *frames);
    frames->frame_tick(0, 0.1);
    EXPECT_EQ(element_text(core, "count"), step.count) << step.t;
  }

  // A wheel at window x 310 is over the 300-point-wide list (content x 155);
  // 50 window points of travel move the content by 25 content points.
  auto list = make_runtime_frames<List>("Inter", List{}, &zoomed_list_view);
  list->window_resized(1, 800, 600);
  list->frame_tick(0, 0);
  list->frame_tick(0, 0);
  const auto wheel = events(R"([{"type": "wheel", "x": 310, "y": 10, "dy": -50}])");
  ScriptReplay scroll(wheel, {800, 600}, 1);
  for (int i = 0; i < 300; ++i) {
    scroll.apply_due(i / 60.0, *list);
    list->frame_tick(0, 1.0 / 60);
  }
  EXPECT_NEAR(list_offset(list->core()), 25, 1e-3);
}

TEST(ScriptReplay, ApplicationEventsReachTheApplicationNotTheWindow) {
  auto frames = make_runtime_frames<Form>("Inter", Form{}, &form_view);
  frames->window_resized(1, 160, 120);
  frames->frame_tick(0, 0);
  std::vector<std::string> heard;
  ShortcutService shortcuts;
  // The service hands presses to the UI thread: here, a list run after.
  std::vector<std::function<void()>> posted;
  // The first callback stands in for the UI thread: it queues the work instead of running it, so
  // the test decides when a shortcut is heard.
  const ShortcutAttachment attached =
      shortcuts.attach(std::make_shared<const std::function<void(UiWork)>>([&posted](UiWork work) {
                         posted.push_back([run = std::move(work.run)] { run(nullptr); });
                       }),
                       std::make_shared<const std::function<void()>>([] {}), true, false);
  // Registering comes before the replay because a chord without a registration ends the program,
  // as ctrl+alt+j does below.
  ASSERT_TRUE(shortcuts.register_shortcut(
      {*parse_key_name("ctrl+alt+k")},
      std::make_shared<
          const std::function<void(const std::optional<std::string>&, WindowRequests*)>>(
          [&heard](const std::optional<std::string>&, WindowRequests*) {
            heard.push_back("shortcut");
          })));
  ReplayApp app{.reopen =
                    [&heard](WindowFrames&, WindowRequests&, bool visible) {
                      heard.push_back(visible ? "reopen while shown" : "reopen");
                      return true;
                    },
                .app = std::make_shared<WindowAppHandle>(),
                .shortcuts = &shortcuts};
  // The menu's item counts presses of the form, as the window's own work.
  const auto menu = native_menu_update(app.app, true);
  NativeMenuItem<WindowFrames, WindowRequests> about;
  about.id = "about";
  about.title = "About";
  // The action gets the general window type, so it casts down to reach the form's state. Run
  // against frames of another state type, the reference cast would throw.
  about.action = [](WindowFrames& window, WindowRequests&) {
    ++dynamic_cast<RuntimeFrames<Form>&>(window).state().presses;
  };
  native_menu_set_items(*app.app, {about});
  const auto script = events(R"([{"reopen": true}, {"menu": "about"},
                                 {"shortcut": "ctrl+alt+k", "t": 0.1}])");
  ScriptReplay replay(script, {160, 120}, 1);
  replay.set_app(app);
  // This is asked for before the events are applied, since the caption of the shortcut is checked
  // afterwards.
  replay.keep_keycaps();
  replay.apply_due(1, *frames);
  // The exchange empties the queue before the loop starts, so work that posts more work cannot
  // change the vector being walked.
  for (auto& work : std::exchange(posted, {})) work();
  // The reopen hook is called during the replay, while the shortcut is heard when the posted work
  // runs, so this order also matches the script.
  EXPECT_EQ(heard, (std::vector<std::string>{"reopen while shown", "shortcut"}));
  EXPECT_EQ(frames->state().presses, 0);  // the item waits for the frame's posted work
  // Here the test plays the part of the frame: it takes the work queued by the menu item and runs
  // it against the window, and that raises the count from 0 to 1.
  for (auto& closure : app.app->take_closures()) {
    WindowRequests requests = window_requests_new();
    closure(*frames, requests);
  }
  EXPECT_EQ(frames->state().presses, 1);
  ASSERT_EQ(replay.keycaps()->captions.size(), 1u);
  EXPECT_EQ(replay.keycaps()->captions[0].text, "⌃⌥K");
  EXPECT_TRUE(frames->core().pending_input.empty());  // the window heard no key

  // A menu item or shortcut that exists is still refused when the replay has no app to send it to.
  const struct {
    const char* script;
    bool with_app;
    const char* message;
  } refused[] = {
      {R"([{"menu": "quit"}])", true, "script menu: .*quit"},
      {R"([{"menu": "about"}])", false, "script menu: .*not running"},
      {R"([{"shortcut": "ctrl+alt+j"}])", true, "script shortcut: unknown shortcut registration"},
      {R"([{"shortcut": "ctrl+alt+k"}])", false,
       "script shortcut: the shortcut's app is not running"},
  };
  for (const auto& c : refused) {
    const auto bad = events(c.script);
    ScriptReplay late(bad, {160, 120}, 1);
    if (c.with_app) late.set_app(app);
    EXPECT_EXIT(late.apply_due(0, *frames), ::testing::ExitedWithCode(2), c.message) << c.script;
  }
  // Without a reopen hook a reopen does nothing.
  const auto reopen = events(R"([{"reopen": true}])");
  ScriptReplay plain(reopen, {160, 120}, 1);
  plain.apply_due(0, *frames);
}

// What the reopen hook asks that a handler's record carries out at once is
// carried out with the event, not a frame later.
TEST(ScriptReplay, AReopensRequestsAreAppliedWithTheEvent) {
  auto frames = make_runtime_frames<Form>("Inter", Form{}, &form_view);
  frames->window_resized(1, 160, 120);
  frames->frame_tick(0, 0);
  // The outbox is an optional and has to be filled before requests can be collected in it. The
  // checks below read through it.
  frames->core().tooling.playground_outbox.emplace();
  ReplayApp app{.reopen =
                    [](WindowFrames&, WindowRequests& requests, bool) {
                      open_playground_at(requests, "Cards", std::nullopt);
                      return true;
                    },
                .app = nullptr,
                .shortcuts = nullptr};
  const auto script = events(R"([{"reopen": true}])");
  ScriptReplay replay(script, {160, 120}, 1);
  replay.set_app(app);
  replay.apply_due(0, *frames);
  // No tick has run since the replay, so the request can only have been carried out within
  // apply_due.
  ASSERT_EQ(frames->core().tooling.playground_outbox->size(), 1u);
  EXPECT_EQ(playground_open_request(frames->core().tooling.playground_outbox->front()),
            (PlaygroundOpenAt{"Cards", std::nullopt}));
}

TEST(ScriptReplay, AReleaseDuringADragOutIsItsDropNotARelease) {
  auto frames = make_runtime_frames<Form>("Inter", Form{}, &form_view);
  frames->window_resized(1, 160, 120);
  frames->frame_tick(0, 0);
  WindowRuntimeCore& core = frames->core();
  // The release lies at (400, 300), well outside the 160 × 120 window, as it does when something
  // is dropped elsewhere.
  const auto script = events(R"([{"type": "down", "x": 30, "y": 20},
                                 {"type": "up", "x": 400, "y": 300, "t": 0.1}])");
  ScriptReplay replay(script, {160, 120}, 1);
  replay.apply_due(0, *frames);
  // The press became a drag out of the window (as the runtime starts one).
  core.pointer.active_drag_out.emplace().key = "root/add";
  core.pointer.capture.reset();
  // This gives the dragged element's key, or its path if it has no key, and an empty string when
  // nothing is being dragged.
  const auto dragged = [&core] {
    for (const TraceElement& e : collect_trace_elements(core))
      if (e.drag_out) return e.key.value_or(e.path);
    return std::string();
  };
  EXPECT_EQ(dragged(), "add");
  replay.apply_due(0.1, *frames);
  frames->frame_tick(0, 0.1);
  // The replay keeps the drop point in window coordinates even outside the window. The release
  // ends the drag, and the button does not count it as a press.
  EXPECT_EQ(replay.drag_out_drop(), (std::array<float, 2>{400, 300}));
  EXPECT_FALSE(core.pointer.active_drag_out);
  EXPECT_EQ(element_text(core, "count"), "0");  // no click
  EXPECT_EQ(dragged(), "");
}

struct Hot {};
Element hot_view(Cx&, const Hot&, WindowAppearance) {
  return Element().key("root").fill().child(
      Element()
          .key("hot")
          .size(50, 50)
          .second_fill(Color{1, 1, 1, 0.2f})
          .on_press<Hot>([](Hot&, HandlerContext&, Point) {}));
}

TEST(ScriptReplay, TheTreeShowsHowFarAHoverFillShows) {
  auto frames = make_runtime_frames<Hot>("Inter", Hot{}, &hot_view);
  frames->window_resized(1, 100, 100);
  frames->frame_tick(0, 0);
  const auto hover = [&] {
    for (const TraceElement& e : collect_trace_elements(frames->core()))
      if (e.key == "hot") return e.hover;
    // -1 stands for an element that was not found, so that it cannot pass for a hover of 0.
    return -1.0f;
  };
  EXPECT_EQ(hover(), 0);
  const auto over = events(R"([{"type": "move", "x": 20, "y": 20}])");
  ScriptReplay replay(over, {100, 100}, 1);
  replay.apply_due(0, *frames);
  frames->frame_tick(0, 1.0 / 60);
  frames->frame_tick(0, 1.0 / 60);
  // After the pointer moves in and two ticks have run, the hover fill shows in full.
  EXPECT_EQ(hover(), 1);
}

struct Canvas {
  CanvasView view;
};

Element canvas_view(Cx&, const Canvas&, WindowAppearance) {
  Element canvas = Element().key("canvas").size(200, 100);
  // The accessor returns a reference to the view kept in the state, so gestures change the zoom
  // that the test reads back.
  attach_canvas_input<Canvas>(canvas, [](Canvas& c) -> CanvasView& { return c.view; });
  return Element().key("root").fill().child(std::move(canvas));
}

TEST(ScriptReplay, MagnifyGesturesZoomTheCanvasUnderThePointer) {
  auto frames = make_runtime_frames<Canvas>("Inter", Canvas{}, &canvas_view);
  frames->window_resized(1, 200, 100);
  frames->frame_tick(0, 0);
  // The magnify events carry no position, so the move must come first to put the pointer over the
  // canvas.
  const auto script = events(R"([{"type": "move", "x": 100, "y": 50},
      {"type": "magnify", "delta": 0.5, "phase": "began", "t": 0.1},
      {"type": "magnify", "delta": 0.5, "phase": "ended", "t": 0.2}])");
  ScriptReplay replay(script, {200, 100}, 1);
  replay.apply_due(0.1, *frames);
  frames->frame_tick(0, 0.1);
  EXPECT_NEAR(frames->state().view.zoom, 1.5f, 1e-4);
  replay.apply_due(0.2, *frames);
  frames->frame_tick(0, 0.1);
  // The steps multiply rather than add: a delta of 0.5 scales by 1.5, so the zoom goes from 1 to
  // 1.5 and then to 1.5 × 1.5 = 2.25, not 2.
  EXPECT_NEAR(frames->state().view.zoom, 2.25f, 1e-4);
}

}  // namespace
}  // namespace oskel
