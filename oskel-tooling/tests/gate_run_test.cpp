// The motion gate in a headless run: OSKEL_MOTION_GATE names the report,
// which is empty when nothing looks broken and holds one line per finding
// otherwise.

#include "oskel-tooling/gate_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/constructors.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using kiv::testkit::ScopedEnv;

// A grey card on black; with `flash` set, a white block shows for frames 40
// and 41 only, with no element to explain it.
bool g_flash = false;
PaintList card_frames(const FrameLayoutInput& input) {
  PaintList list;
  const float s = input.scale;
  list.instances.push_back(
      Instance::rounded_rect({24 * s, 48 * s, 48 * s, 24 * s}, {}, {0.2f, 0.2f, 0.2f, 1}));
  const long frame = std::lround(input.time * 60);
  if (g_flash && (frame == 40 || frame == 41))
    list.instances.push_back(
        Instance::rounded_rect({12 * s, 12 * s, 36 * s, 24 * s}, {}, {1, 1, 1, 1}));
  return list;
}

WindowSpec card_window(bool flash) {
  WindowSpec spec;
  spec.default_size = {120, 96};
  spec.make_frames = [flash] {
    g_flash = flash;
    return std::make_unique<FixedFrames>(&card_frames, std::array<float, 4>{0, 0, 0, 1}, true);
  };
  return spec;
}

// A 40 pt scroll view over a 100 pt block: the block is drawn cut to the
// view, however far it reaches below.
struct Clipped {};
Element clipped_view(Cx&, const Clipped&, WindowAppearance) {
  return Element()
      .key("root")
      .fill()
      .background(Color{0, 0, 0, 1})
      .padding(10)
      .child(Element().key("view").size(80, 40).scroll().child(
          Element().key("block").size(60, 100).background(Color{1, 1, 1, 1})));
}

WindowSpec clipped_window() {
  WindowSpec spec;
  spec.default_size = {120, 96};
  spec.make_frames = [] { return make_runtime_frames<Clipped>("Inter", Clipped{}, &clipped_view); };
  return spec;
}

class GateRunTest : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  std::string run(bool flash) {
    ToolingOptions options;
    options.snap = (folder.path() / "snap.png").string();
    options.at = 1.5;
    options.scale = 1;
    const std::string report = (folder.path() / "gate.txt").string();
    ScopedEnv gate("OSKEL_MOTION_GATE", report.c_str());
    ScopedEnv dump("MOTION_GATE_DUMP", nullptr);
    ScopedEnv sheet("MOTION_GATE_SHEET", "|40");
    run_headless(card_window(flash), options);
    EXPECT_TRUE(std::filesystem::exists(report + ".sheet.png"));
    return kiv::testkit::read_file(report);
  }
  kiv::testkit::TempFolder folder;
};

TEST_F(GateRunTest, AStillWindowPasses) {
  EXPECT_EQ(run(false), "");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "gate.txt"));
}

TEST_F(GateRunTest, PixelsThatFlashWithNoElementAreReported) {
  EXPECT_EQ(run(true),
            "flash            window (pixels)                              @40   6 cells (36×24 "
            "pt at 12,12) #000000ff → #ffffffff → #000000ff over frames 39–43\n");
}

TEST(GateRunSwitch, OnlyAPathThatIsTextSwitchesTheGateOn) {
  struct Case {
    const char* value;
    bool records;
  } cases[] = {{nullptr, false}, {"/tmp/gate.txt", true}, {"/tmp/gate\xff.txt", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    ScopedEnv gate("OSKEL_MOTION_GATE", c.value);
    EXPECT_EQ(GateRun::from_environment({}, {100, 100}, 60, 1).has_value(), c.records);
  }
}

TEST_F(GateRunTest, AnElementIsRecordedAsDrawnInsideItsAncestorsClips) {
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.at = 0.1;
  options.scale = 2;
  const std::string report = (folder.path() / "gate.txt").string();
  {
    ScopedEnv gate("OSKEL_MOTION_GATE", report.c_str());
    ScopedEnv dump("MOTION_GATE_DUMP", "|block|0|1");
    ScopedEnv sheet("MOTION_GATE_SHEET", nullptr);
    run_headless(clipped_window(), options);
  }
  const std::string text = kiv::testkit::read_file(report + ".dump");
  // Laid out 100 pt tall, seen 40 pt tall; nothing moves it.
  EXPECT_THAT(text,
              ::testing::HasSubstr("[   10.0    10.0   60.0  100.0] vis [  10.0   10.0   60.0   "
                                   "40.0] op 1.000 sc 1.000 10000000"));
}

// The help bubble is painted after the walk, at once by design: the gate
// leaves its rectangle out of the pixel checks, and nothing else.
TEST(GateFrameInput, TheHelpBubbleIsTheFramesMaskedRect) {
  WindowRuntimeCore core = window_runtime_core_make({}, "Inter", "Inter", 200, 100, 2);
  auto& list = core.paint.list.instances;
  list.push_back(Instance::rounded_rect({0, 0, 400, 200}, {}, {0, 0, 0, 1}));
  EXPECT_FALSE(gate_frame_input(core).masked);
  list.push_back(Instance::rounded_rect({20, 40, 120, 48}, {}, {0.2f, 0.2f, 0.2f, 1}));
  list.push_back(Instance::glyph({34, 50, 10, 14}, {1, 1, 1, 1}, 0, 0, 0));
  core.input_help.shown = true;
  const auto masked = gate_frame_input(core).masked;
  ASSERT_TRUE(masked);
  EXPECT_EQ(*masked, (Rect4{10, 20, 60, 24}));
}

// A box's colours, corners and blur are judged; a bare text's box rows are
// not (it paints none), nor is the blur of an element whose effect paints
// it instead; the other rows are always judged.
TEST(PaintedPropertyMask, ABoxOrAReferenceEffectNamesWhatIsSampled) {
  constexpr std::uint16_t box = 0b100'0111'1011;  // fill … outline, radius, shadow blur
  constexpr std::uint16_t blur = 1u << 8;
  struct Case {
    bool box;
    EffectMatch effect;
    std::uint16_t mask;
  };
  for (const Case& c :
       {Case{false, EffectMatch::none, 0}, Case{false, EffectMatch::differs, 0},
        Case{false, EffectMatch::matches, blur}, Case{true, EffectMatch::none, box | blur},
        Case{true, EffectMatch::differs, box}, Case{true, EffectMatch::matches, box | blur}}) {
    SCOPED_TRACE(testing::Message() << c.box << " " << static_cast<int>(c.effect));
    EXPECT_EQ(painted_property_mask(c.box, c.effect), c.mask);
    EXPECT_EQ(painted_held_bits(c.mask), (box | blur) & ~c.mask);
  }
}

struct Swatches {};
Element swatches_view(Cx&, const Swatches&, WindowAppearance) {
  EffectSlot glass;
  glass.radius = 6;
  return Element()
      .key("root")
      .fill()
      .child(Element().key("card").size(40, 40).background(Color{0, 0, 1, 1}))
      .child(text_element("Label").key("label"))
      .child(text_element("Boxed").key("boxed").background(Color{1, 0, 0, 1}))
      .child(Element().key("glass").size(40, 40).effect_slot(glass));
}

TEST(PaintedPropertyMask, EachFramesPaintHoldsWhatItsElementDoesNotPaint) {
  auto frames = make_runtime_frames<Swatches>("Inter", Swatches{}, &swatches_view);
  frames->window_resized(1, 200, 100);
  frames->frame_tick(0, 1.0 / 60);
  const GateFrameInput input = gate_frame_input(*frames->runtime_core());
  const auto held = [&](std::string_view key) -> std::optional<std::uint16_t> {
    for (const auto& [at, paint] : input.paints)
      if (at.path.ends_with(key)) return paint.paint.held;
    return std::nullopt;
  };
  constexpr std::uint16_t box_and_blur = 0b101'0111'1011;
  EXPECT_EQ(held("card"), 0);
  EXPECT_EQ(held("label"), box_and_blur);
  EXPECT_EQ(held("boxed"), 0);
  EXPECT_EQ(held("glass"), std::uint16_t{1u << 8});
}

TEST_F(GateRunTest, AReportThatCannotBeWrittenEndsTheRun) {
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  const std::string report = (folder.path() / "missing" / "gate.txt").string();
  EXPECT_EXIT(
      {
        ScopedEnv gate("OSKEL_MOTION_GATE", report.c_str());
        run_headless(card_window(false), options);
      },
      ::testing::ExitedWithCode(2), "gate.txt: No such file or directory");
}

}  // namespace
}  // namespace oskel
