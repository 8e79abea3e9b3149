// A dialog's answer waits in the window's one-answer slot and is heard by
// the frame's input step: once, in the frame that takes the input, stamped
// with the input clock of the moment the frame took it.

#include "oskel-runtime/pending_result.h"

#include <gtest/gtest.h>

#include <vector>

#include "commit_fixture.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/file_dialogs.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

struct Heard {
  uint64_t dialog_id = 0;
  double wall = 0;
  InputTime stamp;
};

struct AnswerFixture : CommitFixture {
  std::vector<double> frames;
  std::vector<Heard> heard;

  AnswerFixture() {
    window.frame.view = [](Cx&) { return Element().key("root").fill(); };
    window.frame.tick = [this](WindowRuntimeCore&, WindowRequests&, double wall) {
      frames.push_back(wall);
      return false;
    };
    set_input_dispatch(window, [this](WindowRuntimeCore& w, const InputRecord& r, WindowRequests&) {
      if (r.kind() == InputKind::file_dialog_answer)
        heard.push_back(
            {std::get<input::FileDialogAnswer>(r.payload).dialog_id, w.frame.wall_time, r.stamp});
      return false;
    });
  }
  ~AnswerFixture() { set_current_input_time({}); }
};

FileDialogResult chosen(const char* path) {
  FileDialogResult result;
  result.outcome = FileDialogOutcome::chosen;
  result.paths = {path};
  return result;
}

TEST(PendingResult, AnAnswerWaitsForTheFrameThatTakesTheInput) {
  AnswerFixture f;
  queue_file_dialog_result(f.window, 7, chosen("/tmp/a"));
  EXPECT_TRUE(f.window.pending_input.empty());
  ASSERT_TRUE(f.window.pending_result);

  // Deadline frames come first and hear no input; the last one hears the
  // answer, stamped with the input clock the frame started under.
  const InputTime at{41, 500};
  set_current_input_time(at);
  f.window.frame.wake_times = {0.01, 0.5};
  frame_tick(f.window, 0, 1.0);
  ASSERT_EQ(f.frames.size(), 3u);
  ASSERT_EQ(f.heard.size(), 1u);
  EXPECT_EQ(f.heard[0].dialog_id, 7u);
  EXPECT_DOUBLE_EQ(f.heard[0].wall, f.frames.back());
  EXPECT_EQ(f.heard[0].stamp, at);
  EXPECT_FALSE(f.window.pending_result);

  // Heard once: the next frame has nothing to hear.
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.heard.size(), 1u);
}

TEST(PendingResult, ASecondAnswerBeforeTheFrameKeepsBothInOrder) {
  AnswerFixture f;
  queue_file_dialog_result(f.window, 1, chosen("/tmp/a"));
  queue_file_dialog_result(f.window, 2, {});
  queue_pending_result_event(f.window);
  queue_pending_result_event(f.window);  // the slot is empty: nothing more
  ASSERT_EQ(f.window.pending_input.size(), 2u);
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_EQ(f.heard.size(), 2u);
  EXPECT_EQ(f.heard[0].dialog_id, 1u);
  EXPECT_EQ(f.heard[1].dialog_id, 2u);
}

// A closing window hears the waiting answer before it goes, since no frame
// follows to take it.
TEST(PendingResult, AClosingWindowHearsTheWaitingAnswer) {
  AnswerFixture f;
  std::vector<FileDialogOutcome> outcomes;
  WindowRequests r = window_requests_new(f.window);
  r.file_dialogs.push_back(std::make_shared<std::optional<FileDialogCall>>(FileDialogCall{
      {}, [&outcomes](const StateAccess&, const FileDialogResult& result, WindowRequests&) {
        outcomes.push_back(result.outcome);
      }}));
  apply_handler_requests(f.window, r);
  ASSERT_TRUE(f.window.hub.pending_dialog);
  queue_file_dialog_result(f.window, f.window.hub.pending_dialog->id, chosen("/tmp/a"));
  drain_file_dialog_requests(f.window);
  EXPECT_EQ(outcomes, std::vector<FileDialogOutcome>{FileDialogOutcome::chosen});
  EXPECT_FALSE(f.window.pending_result);
  EXPECT_TRUE(f.window.pending_input.empty());
}

}  // namespace
}  // namespace oskel
