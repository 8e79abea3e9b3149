// A note's dictation cost as its front matter keeps it, read back for the
// detail pane: what the voice panel writes, what a person may have edited,
// and entries that must show nothing rather than a wrong amount.

#include <gtest/gtest.h>

#include "kiv-app/note_cost.h"
#include "kiv-app/voice_panel_window.h"
#include "yaml/parse.h"

namespace {

using kiv::speech::DictationFigures;
using kiv::speech::StepCost;

std::map<std::string, kiv::yaml::Node> front_matter(std::string_view text) {
  auto documents = kiv::yaml::parse_documents(text);
  EXPECT_TRUE(documents && documents->size() == 1) << text;
  std::map<std::string, kiv::yaml::Node> entries;
  if (!documents || documents->empty()) return entries;
  for (const kiv::yaml::MapEntry& entry : documents->front().entries)
    entries[entry.key.text] = entry.value;
  return entries;
}

TEST(NoteCost, ReadsWhatTheVoicePanelWrites) {
  const DictationFigures written{StepCost{"whisper-1", 0.0006}, StepCost{"gpt-5-mini", 0.0012},
                                 0.0018};
  const auto figures = kiv::app::note_cost({{"cost", kiv::app::voice_note_cost(written)}});
  ASSERT_TRUE(figures);
  EXPECT_EQ(*figures, written);
  EXPECT_EQ(kiv::speech::format_cost(figures->cost), "$0.0018");
  EXPECT_EQ(kiv::speech::cost_breakdown_text(*figures),
            "Transcription whisper-1 $0.0006\nCleanup gpt-5-mini $0.0012");
}

TEST(NoteCost, EntriesAsWrittenInTheFile) {
  struct Case {
    std::string_view yaml;
    std::optional<double> total;
  };
  const Case cases[] = {
      {"cost:\n  cleanup:\n    model: gpt-5-mini\n    cost: 0.0012\n", 0.0012},
      // The total is made from the steps, never taken from the file.
      {"cost:\n  total: 9\n  transcription: {model: w, cost: 0.5}\n", 0.5},
      {"cost:\n  cleanup: {model: m, cost: '0.25'}\n", 0.25},
      {"cost:\n  cleanup: {model: m, cost: 1}\n  transcription: {model: w, cost: 2}\n", 3},
      {"cost:\n  cleanup: {model: m, cost: ~}\n", 0},
      {"title: x\n", std::nullopt},
      {"cost: 0.5\n", std::nullopt},
      {"cost:\n  total: 0.5\n", std::nullopt},
      {"cost:\n  cleanup: {cost: 0.5}\n", std::nullopt},
      {"cost:\n  cleanup: {model: '', cost: 0.5}\n", std::nullopt},
      {"cost:\n  cleanup: {model: m, cost: lots}\n", std::nullopt},
      {"cost:\n  cleanup: {model: m, cost: .inf}\n", std::nullopt},
      {"cost: !dollars\n  cleanup: {model: m, cost: 1}\n", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto figures = kiv::app::note_cost(front_matter(c.yaml));
    ASSERT_EQ(figures.has_value(), c.total.has_value()) << c.yaml;
    if (figures) {
      EXPECT_DOUBLE_EQ(figures->cost, *c.total) << c.yaml;
    }
  }
}

}  // namespace
