// Folding a section of the main window's note list as a person does it, in
// a scrolled list: the header stays where it was pressed while its notes
// fold away or unfold below it, and the sections after them slide to their
// new places instead of jumping there.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-app/note_writes.h"
#include "kiv-app/visible_rows.h"
#include "kiv-app/window_specs.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/pointer_routing.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

using MainFrames = oskel::RuntimeFrames<AppState>;

// Five notes in each of eight sections, in a window short enough that the
// list scrolls.
class NoteListFold : public ::testing::Test {
 protected:
  testkit::TempFolder folder;
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  core::Vault vault = *core::open_vault(folder.path() / "vault");
  std::shared_ptr<oskel::WindowAppHandle> app = std::make_shared<oskel::WindowAppHandle>();
  std::unique_ptr<oskel::WindowFrames> frames;

  NoteListFold() {
    for (const std::string_view section :
         {"Alpha", "Beta", "Gamma", "Delta", "Eta", "Theta", "Iota", "Kappa"})
      for (int i = 0; i < 5; ++i) {
        core::NewNote note;
        note.body = std::string(section) + " note " + std::to_string(i);
        note.section = section;
        EXPECT_TRUE(core::create_note(vault, note));
      }
    auto environment = std::make_shared<std::optional<AppStateEnvironment>>(AppStateEnvironment{});
    (*environment)->vault = vault;
    (*environment)->app = app;
    oskel::WindowSlot slot = main_window_slot(core::Settings{}, environment);
    frames = slot.spec.make_frames();
    frames->window_resized(1, 360, 600);
    frames_for(1.0);
  }
  ~NoteListFold() override { finish_note_writes(state()); }

  AppState& state() { return dynamic_cast<MainFrames&>(*frames).state(); }
  oskel::WindowRuntimeCore& core() { return *frames->runtime_core(); }
  void frame() { frames->frame_tick(0, 1.0 / 60); }
  void frames_for(double seconds) {
    for (int i = 0; i < seconds * 60; ++i) frame();
  }

  // The shown (not leaving) node keyed `key`.
  std::optional<uint32_t> shown(std::string_view key) {
    const oskel::NodeList& nodes = core().tree.nodes;
    for (uint32_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].key && *nodes[i].key == key && !oskel::is_in_exiting_subtree(core(), i))
        return i;
    return std::nullopt;
  }
  float painted_top(std::string_view key) {
    const auto at = shown(key);
    EXPECT_TRUE(at) << key;
    return at && *at < core().paint.rects.size() ? core().paint.rects[*at].y : -1e6f;
  }
  oskel::ViewportScroll& list_scroll() {
    const auto rows = shown("rows");
    EXPECT_TRUE(rows);
    return core().scroll.viewports[core().tree.nodes.at(rows.value_or(0)).node_id];
  }
  void press(std::string_view key) {
    const auto at = shown(key);
    ASSERT_TRUE(at) << key;
    const oskel::Vec4 r = core().paint.rects[*at];
    const float x = r.x + r.z / 2, y = r.y + r.w / 2;
    oskel::handle_pointer_move(core(), x, y);
    oskel::pointer_press(core(), x, y);
    oskel::pointer_release_entry(core(), x, y);
  }
};

TEST_F(NoteListFold, APressedSectionHeaderStaysWhileItsNotesFoldAndTheNextSectionSlides) {
  // The third section of the list and the one after it, the third scrolled
  // to a little below the list's top.
  std::vector<std::string> sections;
  for (const VisibleRow& row : visible_rows(state()))
    if (row.kind != RowKind::note) sections.push_back(row.section);
  ASSERT_EQ(sections.size(), 8u);
  const std::string target = "section-" + sections[2];
  const std::string after = "section-" + sections[3];
  const float list_top = painted_top("rows");
  for (int i = 0; i < 6; ++i) {
    list_scroll().y += shown(target) ? painted_top(target) - list_top - 40 : 200;
    frames_for(0.2);
  }
  ASSERT_NEAR(painted_top(target), list_top + 40, 1.0f);
  for (const bool folding : {true, false}) {
    SCOPED_TRACE(folding ? "folding" : "unfolding");
    const float header = painted_top(target);
    const float next = painted_top(after);
    const double offset = list_scroll().y;
    press("fold-" + sections[2]);
    frame();
    ASSERT_EQ(state().folded_sections.size(), folding ? 1u : 0u);
    std::vector<float> path;
    for (int i = 0; i < 60; ++i) {
      EXPECT_NEAR(painted_top(target), header, 1.0f) << i;
      path.push_back(painted_top(after));
      frame();
    }
    frames_for(0.5);
    EXPECT_NEAR(list_scroll().y, offset, 1.0);
    EXPECT_NEAR(painted_top(target), header, 1.0f);
    const float settled = painted_top(after);
    // Five notes went or came between the two headers.
    EXPECT_GT(std::fabs(settled - next), 150);
    // The next section moves one way only, and is seen on its way for a while.
    int between = 0;
    for (size_t i = 0; i < path.size(); ++i) {
      if (i > 0) {
        EXPECT_TRUE(folding ? path[i] <= path[i - 1] + 0.5f : path[i] >= path[i - 1] - 0.5f) << i;
      }
      between += std::fabs(path[i] - next) > 20 && std::fabs(path[i] - settled) > 20;
    }
    EXPECT_GE(between, 4);
    EXPECT_TRUE(core().scroll.sticky.empty());
  }
}

// Rows stand 6 points apart whatever they are, and the first one 2 points
// below the list's top.
TEST_F(NoteListFold, CardsAndSectionHeadersStandSixPointsApart) {
  const std::vector<VisibleRow> rows = visible_rows(state());
  ASSERT_GE(rows.size(), 8u);
  auto key = [&](std::size_t i) {
    return rows[i].kind == RowKind::note ? "wrap-" + rows[i].note->note.id
                                         : "section-" + rows[i].section;
  };
  auto rect = [&](std::size_t i) { return core().paint.rects.at(shown(key(i)).value_or(0)); };
  EXPECT_NEAR(rect(0).y - painted_top("rows"), 2, 0.5f);
  // A header, five cards and the next header.
  for (std::size_t i = 1; i < 7; ++i) {
    SCOPED_TRACE(key(i));
    EXPECT_NEAR(rect(i).y - (rect(i - 1).y + rect(i - 1).w), 6, 0.5f);
  }
}

}  // namespace
}  // namespace kiv::app
