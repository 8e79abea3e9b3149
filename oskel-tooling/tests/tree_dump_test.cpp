// The element tree document of a headless run: written at the snapshot
// frame, with the window's elements in node order and its pop-up queue.

#include "oskel-tooling/tree_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/constructors.h"
#include "oskel/key_chord.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using kiv::json::Json;

// Checks the JSON element tree by two routes. Some tests give a WindowSpec and options to
// run_headless and read back the files it wrote; others size and tick a window's frames by hand
// and pass them to dump_element_tree. Small views supply the content, and the expected paths,
// rectangles and colours are worked out from their sizes, padding and text. The TreeDump fixture
// selects the software GPU before each test and holds the folder for output files.
struct Page {};

// The padding of 10 puts the 60 x 30 box at {10, 10}. Root, box, text and icon make four elements
// in that order, which the tests index as 0 to 3, so a new child here moves those indices.
Element page_view(Cx&, const Page&, WindowAppearance) {
  return Element()
      .key("root")
      .fill()
      .background(Color{0, 0, 0, 1})
      .padding(10)
      .child(Element()
                 .key("faded")
                 .size(60, 30)
                 .opacity(0.3f)
                 .background(Color{1, 1, 1, 1})
                 .tooltip("Thirty percent")
                 .on_press<Page>([](Page&, HandlerContext&, Point) {})
                 .child(text_element("hi").label("greeting")))
      .child(icon_element("lucide-x", 12).key("close").color(Color{1, 0, 0, 1}));
}

WindowSpec page_window() {
  WindowSpec spec;
  spec.default_size = {120, 80};
  spec.make_frames = [] { return make_runtime_frames<Page>("Inter", Page{}, &page_view); };
  auto queue_menus = [](WindowFrames& frames) {
    // The cast is to a reference, so frames of another kind throw std::bad_cast instead of being
    // skipped.
    auto& popups = dynamic_cast<RuntimeFramesBase&>(frames).core().hub.popups;
    PopupMenu menu;
    menu.items.push_back({PopupMenuItem::Item{
        .id = "copy", .title = "Copy", .symbol = {}, .enabled = true, .checked = false}});
    menu.items.push_back({PopupMenuItem::Item{.id = "all",
                                              .title = "Select All",
                                              .symbol = {},
                                              .enabled = true,
                                              .checked = false,
                                              .key = *parse_key_name("ctrl+a")}});
    menu.items.push_back({PopupMenuItem::Separator{}});
    menu.selected = "copy";
    popups.requests.push_back({menu, std::array<float, 2>{4, 5}, nullptr});
    // The same menu is queued twice, first at a point and then at an element's key. The dump
    // describes the first and counts this one as "queued": 1.
    popups.requests.push_back({menu, std::string("faded"), nullptr});
  };
  spec.scenes.push_back({"menus", queue_menus});
  return spec;
}

class TreeDump : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  // Reads the whole file. A file that can't be opened gives an empty string, so the failure shows
  // up in the caller's checks on the text.
  std::string read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // GoogleTest builds a new fixture for each test, so each one gets its own folder object and file
  // names can repeat between tests.
  kiv::testkit::TempFolder folder;
};

TEST_F(TreeDump, SnapshotWithTreeWritesTheElementsInNodeOrder) {
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.at = 0.5;
  options.scale = 2;
  options.scene = "menus";
  run_headless(page_window(), options);
  ASSERT_TRUE(std::filesystem::exists(*options.snap));
  const std::string text = read(*options.tree);
  // Pretty-printed with two spaces; the 32-bit opacity widened as it is.
  EXPECT_EQ(text.substr(0, 12), "{\n  \"t\": 0.5");
  EXPECT_NE(text.find("\"opacity\": 0.30000001192092896"), std::string::npos);
  auto parsed = kiv::json::parse_json(text);
  // Stops the test here on bad JSON, since the next line dereferences the result.
  ASSERT_TRUE(parsed) << parsed.error().message;
  const Json& doc = *parsed;
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "anim_t", "viewport", "scale", "dark_system",
                                            "reduced_motion", "time_scale", "animating", "elements",
                                            "warnings", "popupMenu"}));
  // The viewport and rectangles are in points: 120 x 80 although the scale is 2. The scale is told
  // separately.
  EXPECT_EQ(doc["viewport"], Json::parse("[120.0, 80.0]"));
  EXPECT_EQ(doc["scale"], 2.0);

  const Json& elements = doc["elements"];
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[0]["path"], "root");
  EXPECT_EQ(elements[0]["rect"], Json::parse("[0.0, 0.0, 120.0, 80.0]"));
  EXPECT_EQ(elements[0]["fill"], "#000000ff");
  EXPECT_EQ(elements[0]["loopPhase"], nullptr);
  const Json& faded = elements[1];
  EXPECT_EQ(faded["path"], "root/faded");
  EXPECT_EQ(faded["key"], "faded");
  EXPECT_EQ(faded["rect"], Json::parse("[10.0, 10.0, 60.0, 30.0]"));
  // The fill keeps its full alpha; the element's 0.3 opacity is a field of its own and is not
  // multiplied in.
  EXPECT_EQ(faded["fill"], "#ffffffff");
  EXPECT_EQ(faded["blur"], 0.0);
  // These fields are left out when they don't apply, unlike loopPhase above, which is present as
  // null.
  EXPECT_FALSE(faded.contains("target"));
  EXPECT_FALSE(faded.contains("exiting"));
  EXPECT_FALSE(faded.contains("text"));
  const Json& label = elements[2];
  EXPECT_EQ(label["text"], "hi");
  EXPECT_EQ(label["label"], "greeting");
  EXPECT_TRUE(label.contains("color"));
  // An icon says which one and its tint.
  const Json& icon = elements[3];
  EXPECT_EQ(icon["role"], "icon");
  EXPECT_EQ(icon["icon"], "lucide-x");
  EXPECT_EQ(icon["color"], "#ff0000ff");
  EXPECT_FALSE(faded.contains("icon"));

  // The front menu, anchored at a point and open (headless runs open menus
  // at once for a script to answer), with one more behind it.
  EXPECT_EQ(doc["popupMenu"],
            Json::parse(R"({"items":[{"id":"copy","title":"Copy","enabled":true,"checked":false},
                                     {"id":"all","title":"Select All","enabled":true,
                                      "checked":false,"keyEquivalent":"ctrl+a"},
                                     {"separator":true}],
                            "selected":"copy","open":true,"anchor":{"x":4.0,"y":5.0},
                            "queued":1})"));
}

// The help bubble shows once the pointer has rested on the element; the
// dump says what it reads and where it was drawn.
TEST_F(TreeDump, TheShownTooltipHasItsTextAndRectangle) {
  auto frames = make_runtime_frames<Page>("Inter", Page{}, &page_view);
  frames->window_resized(1, 120, 80);
  frames->frame_tick(0, 1.0 / 60);
  EXPECT_FALSE(dump_element_tree(*frames, 0).contains("tooltip"));
  // The box covers x 10 to 70 and y 10 to 40, so this point is inside it. Its lower edge at 40
  // plus the gap of 6 gives the tooltip's y of 46.
  frames->handle_pointer_move(20, 20);
  // 40 ticks of 1/60 s rest the pointer for about 0.67 s, with no move in between.
  for (int i = 0; i < 40; ++i) frames->frame_tick(0, 1.0 / 60);
  const Json doc = dump_element_tree(*frames, 0.7);
  ASSERT_TRUE(doc.contains("tooltip"));
  const Json& tooltip = doc["tooltip"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : tooltip.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"text", "rect"}));
  EXPECT_EQ(tooltip["text"], "Thirty percent");
  // Below the 60 x 30 box, 6 points down, kept 4 points from the left.
  EXPECT_EQ(tooltip["rect"], Json::parse("[4.0, 46.0, 95.0, 24.0]"));
}

// Ranges are start and end offsets with the end excluded: in "See the docs now", 4 to 12 is "the
// docs" and 13 to 16 is "now". The first mark, over "See", has no name.
Element linked_view(Cx&, const Page&, WindowAppearance) {
  return Element().key("root").fill().child(
      text_element("See the docs now")
          .key("note")
          .text_links({TextSpan{"https://example.org", std::nullopt, "link", 4, 12}})
          .text_marks({TextMark{std::nullopt, 0, 3}, TextMark{"soon", 13, 16}}));
}

// A text's links and named marks are entries of their own after the
// window's elements, named by the text's path.
TEST_F(TreeDump, LinksAndNamedMarksOfATextFollowTheElements) {
  auto frames = make_runtime_frames<Page>("Inter", Page{}, &linked_view);
  frames->window_resized(1, 200, 80);
  frames->frame_tick(0, 1.0 / 60);
  const Json doc = dump_element_tree(*frames, 0);
  const Json& elements = doc["elements"];
  // Root, note, link and named mark. The unnamed mark gets no entry but still counts in the
  // numbering, so the named one is #mark-1.
  ASSERT_EQ(elements.size(), 4u);
  const Json& link = elements[2];
  EXPECT_EQ(link["path"], "root/note#link-0");
  EXPECT_EQ(link["role"], "link");
  EXPECT_EQ(link["linkTarget"], "https://example.org");
  EXPECT_EQ(link["text"], "the docs");
  EXPECT_FALSE(link.contains("key"));
  const Json& mark = elements[3];
  EXPECT_EQ(mark["path"], "root/note#mark-1");
  EXPECT_EQ(mark["role"], "mark");
  EXPECT_EQ(mark["name"], "soon");
  EXPECT_EQ(mark["text"], "now");
  // Both lie inside the text, the mark after the link.
  const Json& note = elements[1];
  EXPECT_GE(link["rect"][0].get<double>(), note["rect"][0].get<double>());
  EXPECT_GT(mark["rect"][0].get<double>(), link["rect"][0].get<double>());
}

TEST_F(TreeDump, SnapshotCutToAnElementByKeyOrPath) {
  for (const char* key : {"faded", "root/faded"}) {
    ToolingOptions options;
    options.snap = (folder.path() / "crop.png").string();
    options.crop_key = key;
    options.scale = 2;
    run_headless(page_window(), options);
    // Both passes write the same crop.png, so the picture has to be read before the next run
    // replaces it.
    const auto image = kiv::testkit::read_png(*options.snap);
    ASSERT_TRUE(image);
    // The 60 x 30 point box at scale 2, white at 30 % over black.
    EXPECT_EQ(image->width, 120u);
    EXPECT_EQ(image->height, 60u);
    const auto centre = image->at(60, 30);
    // White at 0.3 over black is 0.3 in linear light. Encoded as sRGB that is 1.055 * 0.3^(1/2.4)
    // - 0.055 = 0.584, or 149 of 255; blending the encoded values would give about 77.
    EXPECT_NEAR(centre[0], 149, 3);  // 0.3 linear in sRGB
    EXPECT_EQ(centre[3], 255);
  }
  ToolingOptions options;
  options.snap = (folder.path() / "crop.png").string();
  options.crop_key = "nosuch";
  // The run ends the process, so EXPECT_EXIT does it in a child process and matches the exit code
  // and the text on stderr.
  EXPECT_EXIT(run_headless(page_window(), options), ::testing::ExitedWithCode(2),
              "--crop nosuch: no element has that key or path");
}

TEST_F(TreeDump, APlacedWindowKnowsWhereItStandsAndTheTreeSaysSo) {
  WindowSpec spec = page_window();
  std::vector<std::array<float, 2>> origins;
  // The posted function runs after spec has been moved into run_headless, so it can't reach the
  // app through spec. It carries this weak handle, which doesn't keep the app alive, and locks it
  // when needed.
  std::weak_ptr<WindowAppHandle> app = spec.app;
  auto record = [&origins](WindowFrames& frames, WindowRequests&) {
    origins.push_back(dynamic_cast<RuntimeFramesBase&>(frames).core().reads.screen_origin);
    return false;
  };
  // The order matters: the origin is recorded before the move, then the window is placed, and only
  // then is the second recording posted, so that it sees the new origin.
  spec.app->post([&, app, record](WindowFrames& frames, WindowRequests& requests) {
    record(frames, requests);
    if (auto handle = app.lock()) {
      handle->place(Placement{PrimaryOutput{}, std::nullopt, TopCentrePlacement{}});
      handle->post(record);
    }
    return false;
  });
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.at = 0.05;
  ::testing::internal::CaptureStdout();
  run_headless(std::move(spec), options);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Centred on the 960 x 540 point display (1920 x 1080 at scale 2), then
  // at its top centre.
  ASSERT_EQ(origins.size(), 2u);
  // (960 - 120) / 2 = 420 and (540 - 80) / 2 = 230. Placing it at the top centre keeps x and takes
  // y to 0.
  EXPECT_EQ(origins[0], (std::array<float, 2>{420, 230}));
  EXPECT_EQ(origins[1], (std::array<float, 2>{420, 0}));
  EXPECT_EQ(out, "oskel-placed {\"t\":0.0,\"display\":0,\"frame\":[420.0,0.0,120.0,80.0]}\n");
  const auto tree = kiv::json::parse_json(read(*options.tree));
  ASSERT_TRUE(tree);
  // "oskel-placed " is 13 characters, so the rest of the line is the JSON object, which the tree
  // must repeat under "placed".
  EXPECT_EQ((*tree)["placed"], Json::parse(out.substr(13)));
}

struct Slide {
  float push = 0;
};

// The root has no padding, so the card rests at x = push, and a push of 60 gives the rectangle
// {60, 0, 40, 20}.
Element slide_view(Cx&, const Slide& s, WindowAppearance) {
  return Element().key("root").fill().child(Element().key("card").size(40, 20).offset(s.push, 0));
}

// The target is where the element comes to rest: the offset it is heading
// for, not the one it shows while it moves; a card at rest has none.
TEST_F(TreeDump, AMovingElementsTargetIsWhereItsOffsetComesToRest) {
  auto frames = make_runtime_frames<Slide>("Inter", Slide{}, &slide_view);
  frames->window_resized(1, 200, 100);
  // This first frame shows the card at push 0, giving the later change a place to move from.
  frames->frame_tick(0, 0);
  // Makes a fresh dump on each call and returns the card's entry by value, because the tree it
  // comes from ends with the call. Without a card it returns an empty Json.
  const auto card = [&](double t) {
    const Json tree = dump_element_tree(*frames, t);
    for (const Json& e : tree["elements"])
      if (e["path"] == "root/card") return e;
    return Json();
  };
  frames->state().push = 60;
  // The state was changed directly, so the frames are told of it before the next tick.
  frames->mark_dirty();
  frames->frame_tick(0, 0.05);
  const Json moving = card(0.05);
  ASSERT_TRUE(moving.contains("target")) << moving.dump();
  EXPECT_EQ(moving["target"], Json::parse("[60.0, 0.0, 40.0, 20.0]"));
  // Strictly less than 60: the card must still be on its way, or the target check above would
  // prove nothing about movement.
  EXPECT_LT(moving["rect"][0].get<double>(), 60.0);
  // 120 ticks of 1/60 s add 2 s to the 0.05 s already run, hence the time 2.05 below.
  for (int i = 0; i < 120; ++i) frames->frame_tick(0, 1.0 / 60);
  const Json resting = card(2.05);
  EXPECT_EQ(resting["rect"], Json::parse("[60.0, 0.0, 40.0, 20.0]"));
  EXPECT_FALSE(resting.contains("target")) << resting.dump();
}

TEST_F(TreeDump, NumbersKeepTheirDecimals) {
  // Opacity is rounded in 32-bit arithmetic, blur and rectangles in 64-bit.
  EXPECT_EQ(json_decimals_f32(0.3f, 3).dump(), "0.30000001192092896");
  // The same 0.3f rounded as a 64-bit number becomes the double nearest 0.3, so the widened digits
  // of the 32-bit result disappear.
  EXPECT_EQ(json_decimals(0.3f, 2).dump(), "0.3");
  EXPECT_EQ(json_decimals(2.345, 2).dump(), "2.35");
  // Halves round away from zero: rounding to even or upwards would give -2. The ".0" stays even
  // with no decimals asked for.
  EXPECT_EQ(json_decimals(-2.5, 0).dump(), "-3.0");
  // JSON has no way to write NaN as a number, so it becomes null.
  EXPECT_EQ(json_decimals(NAN, 2).dump(), "null");
}

TEST_F(TreeDump, AWindowWithoutElementsIsRefused) {
  WindowSpec spec;
  spec.make_frames = [] {
    // These frames hand back a bare paint list with no elements behind it, so a run that asks for
    // a tree has to end with an error.
    return std::make_unique<FixedFrames>([](const FrameLayoutInput&) { return PaintList{}; },
                                         std::array<float, 4>{0, 0, 0, 1});
  };
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.tree = (folder.path() / "tree.json").string();
  EXPECT_EXIT(run_headless(std::move(spec), options), ::testing::ExitedWithCode(2),
              "--tree: this window draws no element tree");
}

TEST_F(TreeDump, AnUnwritableTreePathEndsTheRunWithItsError) {
  ToolingOptions options;
  // The "missing" folder is never created, so the file can't be opened. No snapshot path is set
  // either: the tree path is the only output asked for.
  options.tree = (folder.path() / "missing" / "tree.json").string();
  EXPECT_EXIT(run_headless(page_window(), options), ::testing::ExitedWithCode(2),
              "missing/tree.json: No such file or directory");
}

}  // namespace
}  // namespace oskel
