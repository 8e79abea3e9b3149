// Every onboarding step drawn offscreen in the dark appearance, with the
// engine section, a running download and a missing microphone where a step
// has them: each text must stand out from what lies under it, which is what
// goes wrong when a light-mode colour leaks into the dark palette.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "fake_setup_host.h"
#include "json/json.h"
#include "kiv-win-setup/onboarding_window.h"
#include "oskel-tooling/headless_run.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::setup {
namespace {

using json::find_member;
using json::Json;
using json::parse_json;
using Rgb = std::array<int, 3>;

double luminance(const Rgb& c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
}

double contrast(const Rgb& a, const Rgb& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb hex_colour(const std::string& text) {
  if (text.size() < 7 || text[0] != '#') return {0, 0, 0};
  const auto part = [&](int at) { return std::stoi(text.substr(at, 2), nullptr, 16); };
  return {part(1), part(3), part(5)};
}

struct Shot {
  testkit::PngPixels png;
  Json tree;
};

class OnboardingDark : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }

  // `press`, when given, is the key of an element clicked at 0.3 s.
  Shot snap(const std::string& scene, const std::string& name, const std::string& press = "") {
    auto model = std::make_shared<ui::AppModel>(ui::AppModelFields{{}, {}, 0, 0, 0});
    oskel::WindowSlot slot = onboarding_window_slot({model, {}, host, nullptr});
    oskel::ToolingOptions options;
    const auto png = folder.path() / (name + ".png");
    const auto tree = folder.path() / (name + ".json");
    options.scene = scene;
    options.theme = "dark";
    options.snap = png.string();
    options.tree = tree.string();
    options.scale = 1;
    options.at = 1.0;
    if (!press.empty()) {
      folder.write(name + "-script.json",
                   R"([{"type": "click", "key": ")" + press + R"(", "t": 0.3}])");
      options.script = (folder.path() / (name + "-script.json")).string();
    }
    oskel::run_headless(std::move(slot.spec), options);
    // Kept for looking at: KIV_ONBOARD_SNAPS names a folder to copy into.
    if (const char* keep = std::getenv("KIV_ONBOARD_SNAPS"))
      std::filesystem::copy_file(png, std::filesystem::path(keep) / png.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    Shot shot;
    if (auto read = testkit::read_png(png)) shot.png = std::move(*read);
    if (auto parsed = parse_json(testkit::read_file(tree))) shot.tree = std::move(*parsed);
    return shot;
  }

  // Each text against the colour most of its box shows, that is the
  // surface it is drawn on.
  void expect_readable(const Shot& shot, const std::string& name) {
    ASSERT_GT(shot.png.width, 0u) << name;
    const Json* elements = find_member(shot.tree, "elements");
    ASSERT_TRUE(elements && elements->is_array()) << name;
    int texts = 0;
    for (const Json& element : *elements) {
      const Json* text = find_member(element, "text");
      const Json* colour = find_member(element, "color");
      const Json* rect = find_member(element, "rect");
      const Json* opacity = find_member(element, "opacity");
      if (!text || !colour || !rect || text->get<std::string>().empty()) continue;
      // A disabled try-it box is dimmed on purpose.
      if (opacity && opacity->get<double>() < 0.99) continue;
      const int x0 = std::max(0, static_cast<int>((*rect)[0].get<double>()));
      const int y0 = std::max(0, static_cast<int>((*rect)[1].get<double>()));
      const int x1 =
          std::min(static_cast<int>(shot.png.width),
                   static_cast<int>((*rect)[0].get<double>() + (*rect)[2].get<double>()));
      const int y1 =
          std::min(static_cast<int>(shot.png.height),
                   static_cast<int>((*rect)[1].get<double>() + (*rect)[3].get<double>()));
      std::map<Rgb, int> counts;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const std::size_t i = (static_cast<std::size_t>(y) * shot.png.width + x) * 4;
          ++counts[{shot.png.rgba[i], shot.png.rgba[i + 1], shot.png.rgba[i + 2]}];
        }
      if (counts.empty()) continue;
      const Rgb under =
          std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
          })->first;
      ++texts;
      EXPECT_GE(contrast(hex_colour(colour->get<std::string>()), under), 3.0)
          << name << ": \"" << text->get<std::string>() << "\" in " << colour->get<std::string>()
          << " on " << under[0] << "," << under[1] << "," << under[2];
    }
    EXPECT_GT(texts, 2) << name;
  }

  std::shared_ptr<testing::FakeSetupHost> host = std::make_shared<testing::FakeSetupHost>();
  kiv::testkit::TempFolder folder;
};

TEST_F(OnboardingDark, EveryStepsTextStandsOutFromItsSurface) {
  for (const char* scene :
       {"welcome", "capture", "dictate", "dictate-resumed", "preferences", "done", "resume"})
    expect_readable(snap(scene, scene), scene);
}

// The states a first run meets on the way: a download under way, another
// dictation program, a microphone still to find.
TEST_F(OnboardingDark, DownloadsAndMissingPermissionsStayReadable) {
  host->download_steps = {{"", 40, 100, DownloadPhase::downloading}};
  expect_readable(snap("dictate", "dictate-engine", "download"), "dictate-engine");

  // Another program that dictates on a held key: the conflict card.
  host->recording = {{"org.example.talk", "Talk Typer"}};
  expect_readable(snap("dictate", "dictate-conflict"), "dictate-conflict");
  host->recording.clear();

  host->status.microphone = "denied";
  host->status.input_monitoring = false;
  for (const char* scene : {"dictate", "done", "resume"})
    expect_readable(snap(scene, std::string(scene) + "-missing"), std::string(scene) + "-missing");
}

}  // namespace
}  // namespace kiv::setup
