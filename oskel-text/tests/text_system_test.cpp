// The text system's own records: the process-wide font configuration and
// its generations, the fallbacks made at creation from the installed
// East-Asian fonts, the lazily found system monospace names, and the width
// tabs get from the space of their font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "oskel-text/cached_layout.h"
#include "oskel-text/layout_build.h"
#include "oskel-text/text_system.h"

namespace oskel {
namespace {

TEST(FontConfig, GenerationsFollowTheDataAndTheTexts) {
  const std::vector<uint8_t> a{1, 2, 3}, b{1, 2, 4};
  SharedFontState r;
  struct Step {
    FontDataList data;
    const char* default_list;
    const char* monospace_list;
    uint64_t generation, data_generation;
  };
  const Step steps[] = {
      {{}, "Inter", "Inter", 1, 1},              // first set
      {{}, "Inter", "Inter", 1, 1},              // nothing changed
      {{}, "Inter", "DejaVu Sans Mono", 2, 1},   // a text only
      {{a}, "Inter", "DejaVu Sans Mono", 3, 3},  // new data
      {{b}, "Inter", "DejaVu Sans Mono", 4, 4},  // same length, other bytes
      {{b}, "Inter", "DejaVu Sans Mono", 4, 4},
  };
  for (const Step& s : steps) {
    update_font_config(s.data, s.default_list, s.monospace_list, r);
    EXPECT_EQ(r.generation, s.generation) << s.monospace_list;
    EXPECT_EQ(r.data_generation, s.data_generation) << s.monospace_list;
  }
  EXPECT_EQ(r.monospace_list, "DejaVu Sans Mono");
  ASSERT_EQ(r.font_data.size(), 1u);
  EXPECT_EQ(r.font_data[0], b);

  // The texts-only update leaves the data and its generation alone, and
  // does nothing to a record never set.
  update_font_config_texts("Georgia", "monospace", r);
  EXPECT_EQ(r.generation, 5u);
  EXPECT_EQ(r.data_generation, 4u);
  EXPECT_EQ(r.font_data[0], b);
  update_font_config_texts("Georgia", "monospace", r);
  EXPECT_EQ(r.generation, 5u);
  SharedFontState unset;
  update_font_config_texts("Georgia", "monospace", unset);
  EXPECT_EQ(unset.generation, 0u);
  EXPECT_TRUE(unset.default_list.empty());
}

// A thread holding its own copy changes only that copy; the copy starts
// from what the thread saw, nests, and is gone when its holder goes. Other
// threads keep seeing the process-wide record.
TEST(FontConfig, AThreadsOwnCopyTakesItsChangesAndLeavesTheSharedRecord) {
  (void)text_system_new({}, "Inter", "Inter");
  const SharedFontState shared = font_config();
  const auto seen_elsewhere = [] {
    SharedFontState seen;
    std::thread([&] { seen = font_config(); }).join();
    return seen;
  };
  {
    const ThreadFontState own;
    EXPECT_EQ(font_config().default_list, shared.default_list);
    auto ts = text_system_new({}, "Georgia", "DejaVu Sans Mono");
    EXPECT_EQ(font_config().default_list, "Georgia");
    EXPECT_EQ(font_config().generation, shared.generation + 1);
    {
      const ThreadFontState inner;
      set_default_families(*ts, "Inter", "Inter");
      EXPECT_EQ(font_config().default_list, "Inter");
    }
    EXPECT_EQ(font_config().default_list, "Georgia");
    EXPECT_EQ(seen_elsewhere().default_list, shared.default_list);
    EXPECT_EQ(seen_elsewhere().generation, shared.generation);
  }
  EXPECT_EQ(font_config().default_list, shared.default_list);
  EXPECT_EQ(font_config().generation, shared.generation);
}

// Every East-Asian script falls back to the same installed families, but
// Hangul puts the Korean ones first; the built-in default family is none.
TEST(TextSystemFonts, HangulFallsBackToKoreanFamiliesFirst) {
  auto ts = text_system_new({}, "Inter", "Inter");
  FontCollection& fc = ts->font_context.collection;
  const auto* hani = fc.fallback_families(font_tag("Hani"));
  if (!hani) GTEST_SKIP() << "no East-Asian font installed";
  for (const char* script : {"Hira", "Kana", "Bopo"}) {
    const auto* list = fc.fallback_families(font_tag(script));
    ASSERT_TRUE(list) << script;
    EXPECT_EQ(*list, *hani) << script;
  }
  EXPECT_EQ(std::count(hani->begin(), hani->end(), *fc.family_by_name("Inter")), 0);
  const auto* hang = fc.fallback_families(font_tag("Hang"));
  ASSERT_TRUE(hang);
  auto korean = [&](uint32_t id) { return fc.family_name(id).find(" KR") != std::string::npos; };
  std::vector<uint32_t> expected;
  std::copy_if(hani->begin(), hani->end(), std::back_inserter(expected), korean);
  if (expected.empty()) GTEST_SKIP() << "no Korean family installed";
  std::copy_if(hani->begin(), hani->end(), std::back_inserter(expected),
               [&](uint32_t id) { return !korean(id); });
  EXPECT_EQ(*hang, expected);
  EXPECT_NE(hang->front(), hani->front());
}

// A family list naming ui-monospace finds the system monospace names on the
// first resolution of any selector; one that does not leaves them unasked.
TEST(TextSystemFonts, UiMonospaceInAListFindsTheSystemMonospaceNames) {
  auto plain = text_system_new({}, "Inter", "DejaVu Sans Mono");
  EXPECT_FALSE(plain->mentions_ui_monospace);
  family_names_for(*plain, {FamilyKind::Default, {}});
  EXPECT_FALSE(plain->system_monospace_names);

  auto ui = text_system_new({}, "Inter", "ui-monospace, monospace");
  EXPECT_TRUE(ui->mentions_ui_monospace);
  const std::vector<std::string> names = family_names_for(*ui, {FamilyKind::Monospace, {}});
  ASSERT_TRUE(ui->system_monospace_names);
  EXPECT_EQ(names, *ui->system_monospace_names);  // ui-monospace stands for them
}

TEST(TextSystemTabs, StopsOfOneFontShareARangeAndKeepTheBuildCount) {
  auto ts = text_system_new({}, "Inter", "DejaVu Sans Mono");
  TextStyle mono;
  mono.family.kind = FamilyKind::Monospace;
  TextLayoutRequest space;
  space.text = " ";
  space.style = mono;
  space.scale = 2;
  const float w = cached_text_layout(*ts, space)->runs.at(0).clusters.at(0).advance / 2;
  ASSERT_GT(w, 0);

  const uint32_t builds = ts->layout_builds;
  // Two tabs at columns 0 and 4: one range of three spaces over both.
  const std::vector<SpacingRange> joined =
      tab_spacing(*ts, find_tab_stops("\t\t", mono, {}), mono, {}, 2);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].start, 0u);
  EXPECT_EQ(joined[0].end, 2u);
  EXPECT_FLOAT_EQ(joined[0].value, 3 * w);
  EXPECT_EQ(ts->layout_builds, builds);

  // A run of a larger size measures its own space.
  StyleRun large;
  large.start = 0;
  large.end = 1;
  large.size = 26;
  const std::vector<SpacingRange> split =
      tab_spacing(*ts, find_tab_stops("\t\t", mono, {large}), mono, {large}, 2);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].end, 1u);
  EXPECT_NEAR(split[0].value, 2 * 3 * w, 0.05f);
  EXPECT_FLOAT_EQ(split[1].value, 3 * w);
}

}  // namespace
}  // namespace oskel
