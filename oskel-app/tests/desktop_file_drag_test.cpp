#include "oskel-app/desktop_file_drag.h"
#include "oskel-app/pointer_bridge.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/window_runtime.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

// The phases and paths of the queued file-drag records; with `stamps`,
// the seconds of each record's input time too.
std::vector<std::string> queued(const WindowRuntimeCore& runtime, bool stamps = false) {
  std::vector<std::string> out;
  for (const InputRecord& record : runtime.pending_input) {
    const auto* drop = std::get_if<input::DropFiles>(&record.payload);
    if (!drop) continue;
    std::string line = std::to_string(static_cast<int>(drop->phase.phase));
    for (const std::string& path : drop->phase.items) line += " " + path;
    if (drop->phase.position) line += " @" + std::to_string(int((*drop->phase.position)[0]));
    if (stamps) line += " t" + std::to_string(record.stamp.seconds);
    out.push_back(line);
  }
  return out;
}

// Each record carries the UI thread's input time of the call that queued it.
TEST(DesktopFileDrag, RecordsFollowTheDragAndACancelNeedsOneUnderWay) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::vector<FileDragStep> steps;
    Lines records;
  };
  const Case cases[] = {
      {{FileDragStep::hover, FileDragStep::drop}, {"0 /a.md @5 t1", "2 /a.md @5 t2"}},
      {{FileDragStep::drop}, {"2 /a.md @5 t1"}},  // no hover first
      {{FileDragStep::hover, FileDragStep::drop, FileDragStep::cancel},
       {"0 /a.md @5 t1", "2 /a.md @5 t2"}},
      {{FileDragStep::cancel}, {}},
      {{FileDragStep::hover, FileDragStep::cancel}, {"0 /a.md @5 t1", "3 t2"}},
  };
  for (const Case& c : cases) {
    WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 100, 100, 1);
    const InputTime saved = current_input_time();
    std::uint64_t call = 0;
    for (FileDragStep step : c.steps) {
      set_current_input_time({++call, 0});
      const bool ends = step != FileDragStep::hover;
      window_file_drag(runtime, step, step == FileDragStep::cancel ? Lines{} : Lines{"/a.md"},
                       {5, 6});
      if (ends) {
        EXPECT_FALSE(runtime.pointer.file_drag.in_progress);
      }
    }
    set_current_input_time(saved);
    EXPECT_EQ(queued(runtime, true), c.records) << c.steps.size() << " steps";
  }
}

// The OS reports a drag one file at a time; what arrives in one turn goes
// on in batches, in order, when the window's events are through.
TEST(DesktopFileDrag, ReportsOfOneTurnReachTheWindowAsBatchesInArrivalOrder) {
  namespace win = kiv::window;
  using Lines = std::vector<std::string>;
  struct Case {
    std::vector<win::WindowEventData> reports;
    Lines records;
  };
  const Case cases[] = {
      // Two dropped files, then a new drag hovering with one.
      {{win::FileDropped{"/a.md", 10, 4}, win::FileDropped{"/b.md", 10, 4},
        win::FileHovered{"/c.md", 30, 4}},
       {"2 /a.md /b.md @5", "0 /c.md @15"}},
      // A hover report naming the first file again starts the list afresh.
      {{win::FileHovered{"/a.md", 10, 4}, win::FileHovered{"/b.md", 10, 4},
        win::FileHovered{"/a.md", 20, 4}},
       {"0 /a.md @10"}},
  };
  for (const Case& c : cases) {
    WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 100, 100, 1);
    PointerBridge bridge;
    for (const auto& report : c.reports) EXPECT_FALSE(bridge.event(runtime, nullptr, report, 2));
    EXPECT_TRUE(queued(runtime).empty());
    EXPECT_TRUE(bridge.flush(runtime));
    EXPECT_EQ(queued(runtime), c.records) << c.reports.size() << " reports";
    EXPECT_FALSE(bridge.flush(runtime));
  }
}

}  // namespace
}  // namespace oskel
