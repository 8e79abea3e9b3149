// What the paint shows in snapshots of headless runs: an element's outline
// around its focused box, and a list that heard it reached its end after a
// fling.

#include <gtest/gtest.h>

#include <fstream>

#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/focus.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/constructors.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using kiv::testkit::read_png;

class PaintSnapshot : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  kiv::testkit::TempFolder folder;
};

struct Card {};

WindowSpec outlined_card() {
  WindowSpec spec;
  spec.default_size = {100, 60};
  spec.make_frames = [] {
    return make_runtime_frames<Card>("Inter", Card{}, [](Cx&, const Card&, WindowAppearance) {
      Element card = Element()
                         .key("card")
                         .size(40, 20)
                         .background(Color{1, 1, 1, 1})
                         .outline(Color{1, 0, 0, 1}, 2, 2)
                         .focus_option(false);
      callbacks_make_mut(card.callbacks).focus_flags.focusable = true;
      return Element()
          .key("root")
          .fill()
          .background(Color{0, 0, 0, 1})
          .padding(20)
          .child(std::move(card));
    });
  };
  spec.scenes.push_back({"focused", [](WindowFrames& frames) {
                           auto& core = dynamic_cast<RuntimeFramesBase&>(frames).core();
                           focus_element(core, std::string("root/card"), false);
                         }});
  return spec;
}

TEST_F(PaintSnapshot, AFocusedElementShowsItsOutline) {
  ToolingOptions options;
  options.snap = (folder.path() / "outline.png").string();
  options.scale = 1;
  options.scene = "focused";
  run_headless(outlined_card(), options);
  const auto png = read_png(*options.snap);
  ASSERT_TRUE(png);
  // The card spans 20..60 x 20..40; the 2 pt ring lies 2 pt outside it.
  EXPECT_EQ(png->at(40, 30), (std::array{255, 255, 255, 255}));  // the card
  EXPECT_EQ(png->at(17, 30), (std::array{255, 0, 0, 255}));      // left ring
  EXPECT_EQ(png->at(40, 16), (std::array{255, 0, 0, 255}));      // top ring
  EXPECT_EQ(png->at(62, 30), (std::array{255, 0, 0, 255}));      // right ring
  EXPECT_EQ(png->at(19, 30), (std::array{0, 0, 0, 255}));        // the gap
  EXPECT_EQ(png->at(14, 30), (std::array{0, 0, 0, 255}));        // outside
}

struct Feed {
  int ends = 0;
};

WindowSpec long_feed() {
  WindowSpec spec;
  spec.default_size = {120, 100};
  spec.make_frames = [] {
    return make_runtime_frames<Feed>("Inter", Feed{}, [](Cx&, const Feed& f, WindowAppearance) {
      Element list = Element().key("list").size(120, 80).scroll().column().on_scroll_end<Feed>(
          [](Feed& s, bool at_end) { s.ends += at_end; });
      for (int i = 0; i < 30; ++i) {
        const float g = (i % 2) ? 0.3f : 0.6f;
        const Color fill = i == 29 ? Color{1, 1, 0, 1} : Color{g, g, g, 1};
        list = std::move(list).child(
            Element().key("row" + std::to_string(i)).size(120, 20).background(fill));
      }
      // Green once the list heard it reached its end, blue before; red when
      // it heard so more than once.
      const Color banner = f.ends == 0   ? Color{0, 0, 1, 1}
                           : f.ends == 1 ? Color{0, 1, 0, 1}
                                         : Color{1, 0, 0, 1};
      return Element()
          .key("root")
          .fill()
          .column()
          .child(std::move(list))
          .child(Element().key("banner").size(120, 20).background(banner));
    });
  };
  return spec;
}

TEST_F(PaintSnapshot, AFlungListHearsOnceThatItReachedItsEnd) {
  // A fling over the list well past its end, then three seconds to settle.
  const auto script = folder.path() / "fling.json";
  std::ofstream(script)
      << R"({"events": [{"type": "fling", "key": "list", "vy": -4000, "t": 0.2}]})";
  ToolingOptions options;
  options.script = script.string();
  options.snap = (folder.path() / "feed.png").string();
  options.at = 3.0;
  options.scale = 1;
  run_headless(long_feed(), options);
  const auto png = read_png(*options.snap);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->at(60, 90), (std::array{0, 255, 0, 255}));
  // The last (yellow) row sits at the bottom of the list.
  EXPECT_EQ(png->at(60, 70), (std::array{255, 255, 0, 255}));
  EXPECT_NE(png->at(60, 50), (std::array{255, 255, 0, 255}));
}

}  // namespace
}  // namespace oskel
