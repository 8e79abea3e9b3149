/*
 * Drives the note panel's functions against a recording host, a window handle and a focus
 * callback, and checks the state they leave behind. Most tests run reset, text change, submit or
 * dismiss, and then feed the save result in by hand, because the fake host only stores notes and
 * never answers. Fixture and panel share the host, window and focus recorder through shared
 * pointers, so effects are read from the very objects the panel acts on. Notes and hide notices
 * are read directly, while a returned focus is recorded on another thread and needs a wait.
 */
#include "kiv-win-panels/note_panel.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "oskel-app/runtime_frames.h"

namespace kiv::panels {
namespace {

using namespace std::chrono_literals;

struct FakeHost : NotePanelHost {
  std::vector<core::NewNote> notes;
  int hidden_notices = 0;
  void add_note(core::NewNote note) override { notes.push_back(std::move(note)); }
  void notify_hidden() override { ++hidden_notices; }
};

// The windows the panel gave the focus back to, from its own thread.
struct FocusBack {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint32_t> windows;

  // Keeps only the window number of the identity: {"gedit", "gedit", 42, 7} is stored as 42.
  void add(os::WindowIdentity window) {
    std::lock_guard lock(mutex);
    windows.push_back(window.window);
    changed.notify_all();
  }
  // Returns a copy made under the lock. After 5 s it returns whatever has arrived, so a missing
  // callback fails the caller's comparison instead of hanging the test.
  std::vector<std::uint32_t> wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    // The predicate is tested before sleeping, so an add that came before this call is not missed.
    changed.wait_for(lock, 5s, [&] { return windows.size() >= count; });
    return windows;
  }
};

struct NotePanel : ::testing::Test {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::shared_ptr<oskel::WindowAppHandle> window = std::make_shared<oskel::WindowAppHandle>();
  std::shared_ptr<FocusBack> focus_back = std::make_shared<FocusBack>();
  // Must stay declared after host, window and focus_back, which its initializer copies. The
  // callback holds its own reference to the recorder, so a late call from the panel's thread still
  // finds it alive.
  NotePanelState state =
      note_panel_init({host, window,
                       std::make_shared<const std::function<void(os::WindowIdentity)>>(
                           [focus = focus_back](os::WindowIdentity w) { focus->add(w); })});
  NoteClock::time_point t0 = NoteClock::now();

  // Passing nullopt opens the panel with no window to give the focus back to. The focused flag is
  // set by hand because no real window reports it here.
  void open(std::optional<os::WindowIdentity> context = os::WindowIdentity{"gedit", "gedit", 42,
                                                                           7}) {
    note_panel_reset(state, std::move(context), t0);
    state.focused = true;
  }
  // Replaces the whole text rather than appending to it, then reports the change as an edit would.
  void type(std::string text) {
    state.editor = oskel::edit_model_from_str(text);
    note_panel_text_changed(state);
  }
  // The window was asked to hide and no longer counts as shown.
  bool window_hidden() {
    return window->take_requests().visibility == oskel::VisibilityRequest::hide &&
           !window->is_shown();
  }
};

TEST(NotePanelOffset, IsEighteenPercentOfTheDisplayButAtLeast48) {
  // 18% of 900 is 162 and of 1080 is 194.4, while 200 would give 36 and is raised to 48.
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

  // Marks the window as shown first, so that window_hidden() below proves that the close changed
  // it.
  window->set_shown(true);
  note_save_result(state, true);
  EXPECT_FALSE(state.open);
  EXPECT_TRUE(state.editor.text.empty());
  EXPECT_TRUE(window_hidden());
  EXPECT_EQ(host->hidden_notices, 1);
  EXPECT_EQ(focus_back->wait_for(1), std::vector<std::uint32_t>{42});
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
  // An edit clears the failure mark, and the failed result has ended the pending save, so the next
  // Enter sends again.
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
  // The caret lands behind the restored text, here at 14, so typing continues the thought.
  EXPECT_EQ(state.editor.caret, state.editor.text.size());
  EXPECT_TRUE(state.editor.focused);
}

TEST_F(NotePanel, ASaveThatFailsAfterThePanelClosedBringsTheTextBack) {
  open();
  type("closed while saving");
  note_panel_submit(state);
  note_panel_dismiss(state);
  // The result arrives at a closed panel, yet the failure must be remembered until the next
  // opening shows the text.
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
  // This success belongs to "first". Treating it as the answer for the current text would close
  // the panel and lose "second".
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
  EXPECT_TRUE(window_hidden());
  EXPECT_EQ(host->hidden_notices, 1);
  EXPECT_TRUE(focus_back->windows.empty());  // none was started: no context

  // A dismissal of a closed panel hides again but tells nobody.
  note_panel_dismiss(state);
  EXPECT_TRUE(window_hidden());
  EXPECT_EQ(host->hidden_notices, 1);
}

TEST_F(NotePanel, FocusLossClosesAtOnceAfterTheGraceAndIsCheckedAgainWithin) {
  open();
  // Identifies this opening; a delayed check does nothing once the panel has been reset again.
  const std::uint64_t token = state.generation;
  // The focus came back before the delayed check: it leaves the panel open.
  note_panel_focus_changed(state, false, t0 + 100ms);
  note_panel_focus_changed(state, true, t0 + 150ms);
  note_dismiss_if_unfocused(state, token);
  EXPECT_TRUE(state.open);

  // Reopened meanwhile: the old check's token is stale.
  note_panel_focus_changed(state, false, t0 + 200ms);
  open();
  // With the focus gone, only the stale token can keep the panel open in the next check.
  state.focused = false;
  note_dismiss_if_unfocused(state, token);
  EXPECT_TRUE(state.open);

  // open() passed t0 again, so this loss comes 300 ms after the reset, past the grace, and closes
  // within the call itself.
  note_panel_focus_changed(state, false, t0 + 300ms);
  EXPECT_FALSE(state.open);
}

TEST_F(NotePanel, AFocusLossWithinTheGraceComesBackThroughTheWindowsQueue) {
  // The state moves into the frames because the queued closure is run with them. From here on the
  // test must use panel, not state.
  auto frames = oskel::make_runtime_frames<NotePanelState>(
      "Inter", std::move(state),
      [](oskel::Cx&, const NotePanelState&, oskel::WindowAppearance) { return oskel::Element(); });
  NotePanelState& panel = frames->state();
  const NoteClock::time_point start = NoteClock::now();
  note_panel_reset(panel, os::WindowIdentity{"gedit", "gedit", 42, 7}, start);
  note_panel_focus_changed(panel, false, start + 100ms);
  EXPECT_TRUE(panel.open);

  // The check waits out the rest of the grace and 20 ms more, then queues
  // itself on the window.
  while (!window->has_pending() && NoteClock::now() - start < 5s) std::this_thread::sleep_for(5ms);
  // Only a lower bound is checked, so a slow machine still passes if the closure is queued within
  // the loop's 5 s.
  EXPECT_GE(NoteClock::now() - start, 220ms);
  oskel::WindowRequests requests;
  for (auto& closure : window->take_closures()) closure(*frames, requests);
  EXPECT_FALSE(panel.open);
  EXPECT_EQ(focus_back->wait_for(1), std::vector<std::uint32_t>{42});
}

}  // namespace
}  // namespace kiv::panels
