// The motion gate over the playground's stories: a puck that glides across
// its stage passes; the same puck made to stutter is reported.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "oskel-app/runtime_frames.h"
#include "oskel-playground/story.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/constructors.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using kiv::testkit::ScopedEnv;

struct Slide {
  std::optional<double> start;
  double now = 0;
};

// The puck eases 200 points to the right over one second, placed anew each
// frame (so no layout spring smooths it); a stuttering puck stops for a
// fifth of a second on the way and then catches up at once.
class SlideStory final : public Story {
 public:
  explicit SlideStory(bool stutter) : m_stutter(stutter) {}
  StoryLiveState make_state(StateRef, std::size_t) override { return std::make_shared<Slide>(); }
  StateRef handler_state(StoryLiveState& live) override { return state_ref(slide(live)); }
  Element view(StoryLiveState& live, Cx&) override {
    return Element()
        .key("track")
        .size(260, 60)
        .background(Color{0.1f, 0.1f, 0.1f, 1})
        .child(Element()
                   .key("puck")
                   .size(20, 20)
                   .spring_transition(0.02f, 0)
                   .absolute(x_at(slide(live)), 20, std::nullopt, std::nullopt)
                   .background(Color{0.9f, 0.9f, 0.9f, 1}));
  }
  bool tick(StoryLiveState& live, WindowRequests&, std::vector<KeyInput>&, double time) override {
    Slide& s = slide(live);
    if (!s.start) s.start = time;
    const bool moved = s.now != time - *s.start;
    s.now = time - *s.start;
    return moved;
  }
  bool animating(const StoryLiveState& live) const override {
    return static_cast<const Slide*>(live.get())->now < 1.2;
  }
  std::optional<StageSize> preferred_size() const override { return StageSize{260, 60}; }

 private:
  static Slide& slide(StoryLiveState& live) { return *static_cast<Slide*>(live.get()); }
  float x_at(const Slide& s) const {
    double t = std::clamp(s.now, 0.0, 1.0);
    if (m_stutter && t >= 0.3 && t < 0.5) t = 0.3;
    return static_cast<float>(20 + 200 * t * t * (3 - 2 * t));
  }
  bool m_stutter;
};

struct Blank {};
Element blank_view(Cx&, const Blank&, WindowAppearance) {
  return Element().key("blank").fill();
}

WindowSpec slide_window() {
  WindowSpec spec;
  spec.title = "Slides";
  spec.default_size = {300, 200};
  spec.make_frames = [] { return make_runtime_frames<Blank>("Inter", Blank{}, &blank_view); };
  spec.stories = {object_story("Motion/Glide", std::make_shared<SlideStory>(false)),
                  object_story("Motion/Stutter", std::make_shared<SlideStory>(true))};
  return spec;
}

class GateStory : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  std::string gate_report(const std::string& story) {
    ToolingOptions options;
    options.playground = std::optional<std::string>(story);
    options.snap = (folder.path() / "snap.png").string();
    options.at = 1.5;
    options.scale = 1;
    const std::string report = (folder.path() / "gate.txt").string();
    ScopedEnv prefs("OSKEL_PREFS_DIR", folder.path().c_str());
    ScopedEnv gate("OSKEL_MOTION_GATE", report.c_str());
    ScopedEnv dump("MOTION_GATE_DUMP", nullptr);
    ScopedEnv sheet("MOTION_GATE_SHEET", nullptr);
    run_headless(slide_window(), options);
    return kiv::testkit::read_file(report);
  }
  kiv::testkit::TempFolder folder;
};

TEST_F(GateStory, AGlidingStoryPassesAndAStutteringOneIsReported) {
  EXPECT_EQ(gate_report("Motion/Glide"), "");
  // The catch-up frame: the puck leaps 62 points and then goes on at 5.
  EXPECT_THAT(gate_report("Motion/Stutter"),
              ::testing::StartsWith("jerk             track/puck                                   "
                                    "@33   x step +61.8 → +5.0 pt/frame"));
}

}  // namespace
}  // namespace oskel
