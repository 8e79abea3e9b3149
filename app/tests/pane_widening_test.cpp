// The window widening for the detail pane: when it grows and shrinks, the
// remembered narrow size, the divider's bounds and the file that keeps the
// size across a crash.

#include "kiv-app/pane_widening.h"

#include <gmock/gmock.h>
#include <pthread.h>

#include <csignal>
#include <thread>

#include "kiv-app/delayed_window_request.h"
#include "kiv-app/detail_pane.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-core/vault_updates.h"
#include "oskel-app/runtime_frames.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;
using kiv::app::PaneResize;
using std::chrono::milliseconds;

class PaneWideningTest : public ::testing::Test {
 protected:
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  kiv::testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  // Read once per test. The steps take t0 plus an offset as their time, so delays are checked to
  // the millisecond without sleeping.
  const kiv::app::Instant t0 = std::chrono::steady_clock::now();
  // The narrow window most tests start from: 400 wide, 700 high.
  const std::optional<std::pair<float, float>> window = std::pair{400.0f, 700.0f};

  AppState state_with_notes(int count) {
    for (int i = 0; i < count; ++i) {
      kiv::core::NewNote note;
      note.body = "note " + std::to_string(i);
      EXPECT_TRUE(kiv::core::create_note(vault, note));
    }
    kiv::app::AppStateEnvironment environment;
    // With this set the size file is not written, so a test that wants the file turns it off
    // again.
    environment.tooling = true;
    environment.vault = vault;
    return kiv::app::make_app_state(std::move(environment));
  }
};

TEST_F(PaneWideningTest, OpeningGrowsAfterADelayAndClosingShrinksAtOnceKeepingThePane) {
  AppState state = state_with_notes(2);
  const std::string id = state.notes[0]->note.id;
  kiv::app::select_note(state, id);

  // The step changes the state but only describes the rest: the resize and the change to the size
  // file come back as values for the caller to carry out.
  auto opened = kiv::app::widening_step(state, window, t0);
  // The pane adds 397 to the narrow width: 400 + 397 = 797. The height stays, and the resize waits
  // 40 ms.
  EXPECT_EQ(opened.resize, (PaneResize{797, 700, milliseconds(40), false}));
  ASSERT_TRUE(opened.file && opened.file->size);
  EXPECT_EQ(*opened.file->size, (std::pair{400.0f, 700.0f}));
  EXPECT_EQ(state.collapsed_width, 400.0f);
  // Widened: nothing more to do on later commits.
  EXPECT_FALSE(kiv::app::widening_step(state, std::pair{797.0f, 700.0f}, t0).resize);

  // The note the pane goes on showing once nothing is selected. It is set by hand here, before the
  // note is closed.
  state.last_detail_id = id;
  kiv::app::deselect_note(state);
  auto closed = kiv::app::widening_step(state, std::pair{797.0f, 700.0f}, t0 + milliseconds(500));
  EXPECT_EQ(closed.resize, (PaneResize{400, 700, milliseconds(0), false}));
  // A file change without a size means that the file is to be removed, unlike no file change at
  // all.
  ASSERT_TRUE(closed.file);
  EXPECT_FALSE(closed.file->size);  // removed
  // The pane stays for 0.42 s while the window shrinks.
  ASSERT_NE(kiv::app::detail_note(state), nullptr);
  EXPECT_EQ(kiv::app::detail_note(state)->note.id, id);
  oskel::WindowRequests requests;
  // The shrink began at 500 ms and lasts 420 ms, so it ends at 920. One millisecond earlier, both
  // the remembered width and the pane must still be there.
  kiv::app::tick_widening(state, requests, t0 + milliseconds(919));
  EXPECT_TRUE(state.collapsed_width);
  EXPECT_NE(kiv::app::detail_note(state), nullptr);
  EXPECT_TRUE(kiv::app::tick_widening(state, requests, t0 + milliseconds(920)));
  EXPECT_FALSE(state.collapsed_width);
  EXPECT_EQ(kiv::app::detail_note(state), nullptr);
}

TEST_F(PaneWideningTest, ReopeningWhileShrinkingGrowsFromTheRememberedWidth) {
  AppState state = state_with_notes(2);
  state.settings.motion = "snappy";
  kiv::app::select_note(state, state.notes[0]->note.id);
  kiv::app::widening_step(state, window, t0);
  kiv::app::deselect_note(state);
  // Starts a shrink that would run until 420 ms. The note opened next arrives at 100 ms, with the
  // window caught halfway at 600.
  kiv::app::widening_step(state, std::pair{797.0f, 700.0f}, t0);
  kiv::app::select_note(state, state.notes[1]->note.id);
  // The target comes from the remembered 400, not from the passing 600, which would give 997 and
  // make the window wider with each quick reopening.
  auto again = kiv::app::widening_step(state, std::pair{600.0f, 700.0f}, t0 + milliseconds(100));
  // Snappy motion: no delay, no animation.
  EXPECT_EQ(again.resize, (PaneResize{797, 700, milliseconds(0), true}));
  // The end of the shrink must be called off, or it would forget the narrow width while the pane
  // is open.
  EXPECT_FALSE(state.collapse_at);

  // Two marked notes close the pane: the window shrinks.
  for (const auto& note : state.notes) state.marked_ids.push_back(note->note.id);
  auto marked = kiv::app::widening_step(state, std::pair{797.0f, 700.0f}, t0 + milliseconds(900));
  EXPECT_EQ(marked.resize, (PaneResize{400, 700, milliseconds(0), true}));
}

TEST_F(PaneWideningTest, DividerStaysWithinTheBoundsAndTheFileKeepsTheNarrowSize) {
  AppState state = state_with_notes(1);
  kiv::app::select_note(state, state.notes[0]->note.id);
  state.app = std::make_shared<oskel::WindowAppHandle>();
  state.tooling = false;  // the program as a user runs it writes the file
  std::filesystem::create_directory(folder.path() / "Kiv");
  kiv::app::widening_step(state, window, t0);
  const std::pair<float, float> wide{797, 700};
  // Each drag starts from 400. Going 1000 left stops at the lower bound, 274. Going 1000 right
  // stops at 797 - 287 = 510, which leaves 287 of the window to the pane. Going 50 left stays
  // within the bounds and gives 350.
  const struct {
    float dx;
    float expected;
  } cases[] = {{-1000, 274}, {1000, 797 - 287}, {-50, 350}};
  for (const auto& c : cases) {
    // Reset for each case, so that a drag is not measured from where the one before it ended.
    state.collapsed_width = 400;
    kiv::app::divider_drag(state, oskel::DragPhase::down, 0, 1, wide);
    kiv::app::divider_drag(state, oskel::DragPhase::move, c.dx, 1, wide);
    kiv::app::divider_drag(state, oskel::DragPhase::up, c.dx, 1, wide);
    EXPECT_EQ(state.collapsed_width, c.expected) << c.dx;
  }
  // Holds the result of the last case, 350, with the window's height. Reordering the cases changes
  // this line and the check after it.
  EXPECT_EQ(kiv::testkit::read_file(folder.path() / "Kiv/inbox-collapsed"), "350 700");
  // A move without a start does nothing.
  kiv::app::divider_drag(state, oskel::DragPhase::move, 30, 1, wide);
  EXPECT_EQ(state.collapsed_width, 350.0f);

  EXPECT_EQ(kiv::app::collapsed_size_text(400, 640.5f), "400 640.5");
}

TEST_F(PaneWideningTest, TheNarrowSizeComesBackOnceAtTheNextStart) {
  // The first two numbers in the text are the size. Other characters between them and a third
  // number are ignored, and fewer than two numbers give no size.
  const struct {
    const char* text;
    std::optional<std::pair<float, float>> size;
  } cases[] = {{"400 640", std::pair{400.0f, 640.0f}},
               {"w 400 h 640", std::pair{400.0f, 640.0f}},
               {"400.5\n640 9", std::pair{400.5f, 640.0f}},
               {"400", std::nullopt},
               {"", std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(kiv::app::collapsed_size_from_text(c.text), c.size) << c.text;

  std::filesystem::create_directory(folder.path() / "Kiv");
  folder.write("Kiv/inbox-collapsed", "400 640");
  AppState state = state_with_notes(0);
  // A bare handle that collects its messages, so the resize can be read without a window.
  state.main_window = std::make_shared<oskel::WindowHandle>();
  kiv::app::restore_collapsed_size(state);
  // The file is used up by the restore, which is why the second call below sends nothing.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Kiv/inbox-collapsed"));
  const auto sent = state.main_window->take_messages();
  ASSERT_EQ(sent.size(), 1u);
  const auto* resize = std::get_if<oskel::ResizeRequest>(&sent[0].payload);
  ASSERT_TRUE(resize && resize->size);
  EXPECT_EQ(*resize->size, (std::array{400.0f, 640.0f}));
  kiv::app::restore_collapsed_size(state);
  EXPECT_TRUE(state.main_window->take_messages().empty());
}

// The size comes back to the UI thread no sooner than its delay, as the
// resize request of the frame that runs it: animated unless motion is
// snappy.
TEST_F(PaneWideningTest, TheDelayedSizeBecomesARequestOfALaterFrame) {
  // One set of frames serves both cases, and the posted closures are run on it by hand, as the UI
  // thread would do.
  auto frames = oskel::make_runtime_frames<AppState>("Inter", state_with_notes(0),
                                                     &kiv::app::main_window_view);
  const struct {
    milliseconds delay;
    bool snappy;
  } cases[] = {{milliseconds(40), false}, {milliseconds(0), true}};
  for (const auto& c : cases) {
    auto app = std::make_shared<oskel::WindowAppHandle>();
    const auto started = std::chrono::steady_clock::now();
    kiv::app::start_delayed_window_request({c.delay, app, 797, 700, c.snappy});
    std::vector<oskel::WindowAppHandle::Closure> posted;
    // Bounds the wait, so that a closure that is not posted fails the test instead of hanging it.
    const auto guard = started + std::chrono::seconds(30);
    while (posted.empty() && std::chrono::steady_clock::now() < guard) {
      posted = app->take_closures();
      if (posted.empty()) std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_EQ(posted.size(), 1u) << c.snappy;
    // Only the lower bound is checked, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - started, c.delay);
    oskel::WindowRequests requests;
    posted.front()(*frames, requests);
    ASSERT_TRUE(requests.size) << c.snappy;
    EXPECT_EQ(requests.size->width, 797);
    EXPECT_EQ(requests.size->height, 700);
    EXPECT_EQ(requests.size->animate, !c.snappy);
    // The spring goes with the animation, so a snappy resize carries neither.
    EXPECT_EQ(requests.spring.has_value(), !c.snappy);
  }
}

// A signal that wakes the waiting thread early does not bring the size
// forward: the thread sleeps on to the end of its delay.
TEST(DelayedWindowRequest, ASignalDuringTheDelayDoesNotShortenIt) {
  // The handler does nothing but has to exist: by default SIGUSR1 ends the process.
  struct sigaction woken {};
  woken.sa_handler = [](int) {};  // no SA_RESTART: the sleep returns early
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &woken, &before), 0);
  auto app = std::make_shared<oskel::WindowAppHandle>();
  const auto started = std::chrono::steady_clock::now();
  // Runs the waiting function on a thread the test owns, because it needs the thread's handle to
  // send the signal and to join it.
  std::thread waiting(kiv::app::delayed_window_request,
                      kiv::app::DelayedWindowJob{milliseconds(40), app, 797, 700, false});
  // Gives the thread time to begin its sleep, so that the signal lands about 10 ms into the 40.
  std::this_thread::sleep_for(milliseconds(10));
  pthread_kill(waiting.native_handle(), SIGUSR1);
  // The join comes before the time is taken, so the measured span covers the whole wait, and the
  // closure is already posted when it is counted.
  waiting.join();
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(40));
  EXPECT_EQ(app->take_closures().size(), 1u);
  // Signal handlers belong to the whole process, so the earlier one is put back for the tests that
  // follow.
  sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
