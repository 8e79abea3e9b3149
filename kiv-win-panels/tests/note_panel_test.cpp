#include "kiv-win-panels/note_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::panels {
namespace {

using namespace std::chrono_literals;

struct FakeHost : NotePanelHost {
  std::vector<core::NewNote> notes;
  std::vector<std::string> calls;
  std::vector<std::pair<NoteClock::duration, std::uint64_t>> checks;
  void add_note(core::NewNote note) override { notes.push_back(std::move(note)); }
  void hide_window() override { calls.push_back("hide"); }
  void notify_hidden() override { calls.push_back("hidden"); }
  void give_focus_back(os::WindowIdentity window) override {
    calls.push_back("focus " + std::to_string(window.window));
  }
  void check_focus_later(NoteClock::duration delay, std::uint64_t token) override {
    checks.emplace_back(delay, token);
  }
};

struct NotePanel : ::testing::Test {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  NotePanelState state = note_panel_init(host);
  NoteClock::time_point t0 = NoteClock::now();

  void open(std::optional<os::WindowIdentity> context = os::WindowIdentity{"gedit", "gedit", 42,
                                                                           7}) {
    note_panel_reset(state, std::move(context), t0);
    state.focused = true;
  }
  void type(std::string text) {
    state.editor = oskel::edit_model_from_str(text);
    note_panel_text_changed(state);
  }
};

TEST(NotePanelOffset, IsEighteenPercentOfTheDisplayButAtLeast48) {
  const std::pair<float, float> cases[] = {{900, 162}, {1080, 194.4f}, {200, 48}, {0, 48}};
  for (auto [height, offset] : cases) EXPECT_FLOAT_EQ(note_panel_offset(height), offset) << height;
}

TEST_F(NotePanel, EnterSendsOneTrimmedNoteAndOnlyASavedNoteCloses) {
  open();
  type("  Call Sam \n");
  note_panel_submit(state);
  note_panel_submit(state);  // a second Enter while saving is ignored
  ASSERT_EQ(host->notes.size(), 1u);
  EXPECT_EQ(host->notes[0].body, "Call Sam");
  EXPECT_EQ(host->notes[0].source, "note");
  EXPECT_TRUE(host->notes[0].section.empty());
  EXPECT_TRUE(state.open);

  note_save_result(state, true);
  EXPECT_FALSE(state.open);
  EXPECT_TRUE(state.editor.text.empty());
  EXPECT_EQ(host->calls, (std::vector<std::string>{"hide", "hidden", "focus 42"}));
}

TEST_F(NotePanel, AFailedSaveKeepsTheTextSaysSoAndTakesEnterAgain) {
  open();
  type("Buy milk");
  note_panel_submit(state);
  note_save_result(state, false);
  EXPECT_TRUE(state.open);
  EXPECT_TRUE(state.failed);
  EXPECT_EQ(state.editor.text, "Buy milk");
  type("Buy milk!");
  EXPECT_FALSE(state.failed);
  note_panel_submit(state);
  ASSERT_EQ(host->notes.size(), 2u);
  EXPECT_EQ(host->notes[1].body, "Buy milk!");
}

TEST_F(NotePanel, TypedTextSurvivesClosingAndComesBackOnTheNextOpening) {
  open();
  type("half a thought");
  note_panel_dismiss(state);  // Escape
  EXPECT_FALSE(state.open);
  open(std::nullopt);
  EXPECT_EQ(state.editor.text, "half a thought");
  EXPECT_EQ(state.editor.caret, state.editor.text.size());
  EXPECT_TRUE(state.editor.focused);
}

TEST_F(NotePanel, ASaveThatFailsAfterThePanelClosedBringsTheTextBack) {
  open();
  type("closed while saving");
  note_panel_submit(state);
  note_panel_dismiss(state);
  note_save_result(state, false);
  EXPECT_TRUE(state.failed);
  open();
  EXPECT_EQ(state.editor.text, "closed while saving");
}

TEST_F(NotePanel, ALateSuccessDoesNotTakeANewTextTypedAfterReopening) {
  open();
  type("first");
  note_panel_submit(state);
  note_panel_dismiss(state);
  open();
  type("second");
  note_save_result(state, true);
  EXPECT_TRUE(state.open);
  EXPECT_EQ(state.editor.text, "second");
}

TEST_F(NotePanel, BlankEnterClosesWithoutANoteAndOwnWindowsGetNoFocusBack) {
  open(std::nullopt);
  type("   ");
  note_panel_submit(state);
  EXPECT_TRUE(host->notes.empty());
  EXPECT_FALSE(state.open);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"hide", "hidden"}));
}

TEST_F(NotePanel, FocusLossClosesAtOnceAfterTheGraceAndIsCheckedAgainWithin) {
  open();
  note_panel_focus_changed(state, false, t0 + 100ms);
  EXPECT_TRUE(state.open);
  ASSERT_EQ(host->checks.size(), 1u);
  EXPECT_EQ(host->checks[0].first, 220ms);
  const std::uint64_t token = host->checks[0].second;

  // The focus came back: the delayed check leaves the panel open.
  note_panel_focus_changed(state, true, t0 + 150ms);
  note_dismiss_if_unfocused(state, token);
  EXPECT_TRUE(state.open);

  // Reopened meanwhile: the old check's token is stale.
  note_panel_focus_changed(state, false, t0 + 200ms);
  open();
  state.focused = false;
  note_dismiss_if_unfocused(state, host->checks.back().second);
  EXPECT_TRUE(state.open);

  note_panel_focus_changed(state, false, t0 + 300ms);
  EXPECT_FALSE(state.open);
}

}  // namespace
}  // namespace kiv::panels
