#include "oskel-app/desktop_file_drag.h"
#include "oskel-runtime/window_runtime.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

// The phases and paths of the queued file-drag records.
std::vector<std::string> queued(const WindowRuntimeCore& runtime) {
  std::vector<std::string> out;
  for (const InputRecord& record : runtime.pending_input) {
    const auto* drop = std::get_if<input::DropFiles>(&record.payload);
    if (!drop) continue;
    std::string line = std::to_string(static_cast<int>(drop->phase.phase));
    for (const std::string& path : drop->phase.items) line += " " + path;
    if (drop->phase.position) line += " @" + std::to_string(int((*drop->phase.position)[0]));
    out.push_back(line);
  }
  return out;
}

TEST(DesktopFileDrag, RecordsFollowTheDragAndACancelNeedsOneUnderWay) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::vector<FileDragStep> steps;
    Lines records;
  };
  const Case cases[] = {
      {{FileDragStep::hover, FileDragStep::drop}, {"0 /a.md @5", "2 /a.md @5"}},
      {{FileDragStep::drop}, {"2 /a.md @5"}},  // no hover first
      {{FileDragStep::hover, FileDragStep::drop, FileDragStep::cancel},
       {"0 /a.md @5", "2 /a.md @5"}},
      {{FileDragStep::cancel}, {}},
      {{FileDragStep::hover, FileDragStep::cancel}, {"0 /a.md @5", "3"}},
  };
  for (const Case& c : cases) {
    WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 100, 100, 1);
    for (FileDragStep step : c.steps) {
      const bool ends = step != FileDragStep::hover;
      window_file_drag(runtime, step, step == FileDragStep::cancel ? Lines{} : Lines{"/a.md"},
                       {5, 6});
      if (ends) {
        EXPECT_FALSE(runtime.pointer.file_drag.in_progress);
      }
    }
    EXPECT_EQ(queued(runtime), c.records) << c.steps.size() << " steps";
  }
}

}  // namespace
}  // namespace oskel
