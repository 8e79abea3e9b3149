// The done step's lead, committed in a window: a sentence cut into one
// element per character still sits as the sentence shaped whole.

#include <gtest/gtest.h>

#include <vector>

#include "fake_setup_host.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/setup_widgets.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/window_runtime.h"

namespace kiv::setup {
namespace {

TEST(DoneLead, CharactersOfTheLeadSitWhereTheWholeLeadPutsThem) {
  testing::Harness h;
  reset_onboarding(h.state);
  h.state.shared_model->lock()->language = i18n::ui_language_from_code("zh");
  const ui::Palette palette = onboard_palette({}, false);
  oskel::WindowRuntimeCore window =
      oskel::window_runtime_core_make({}, "Inter", "Inter", 600, 800, 1);
  oskel::WindowRequests requests;
  auto view = [&](oskel::Cx&) { return done_step_view(h.state, palette); };
  oskel::run_commit(window, view, requests);

  // The lead before the tray glyph reads 在系统托盘: five pieces, one each.
  std::vector<const oskel::RetainedNode*> shown;
  const oskel::RetainedNode* word = nullptr;
  for (const oskel::RetainedNode& node : window.tree.nodes) {
    if (!node.text) continue;
    for (const char* c : {"在", "系", "统", "托", "盘"})
      if (node.text->text == c) shown.push_back(&node);
    if (node.text->text == "Kiv。") word = &node;
  }
  ASSERT_EQ(shown.size(), 5u);
  ASSERT_TRUE(shown[0]->text_source);
  const auto& segments = shown[0]->text_source->segments;
  ASSERT_GE(segments.size(), 6u);
  for (size_t k = 0; k < shown.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(&*shown[k]->text_source, &*shown[0]->text_source) << "shaped once for all";
    EXPECT_EQ(shown[k]->rect[1], shown[0]->rect[1]);
    EXPECT_NEAR(shown[k]->rect[0] - shown[0]->rect[0], segments[k].x - segments[0].x, 0.02f);
  }
  // A word of several characters is laid out on its own.
  ASSERT_NE(word, nullptr);
  EXPECT_FALSE(word->text_source);
}

}  // namespace
}  // namespace kiv::setup
