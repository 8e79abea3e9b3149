#include "oskel-tooling/window_trace.h"

#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/motion_trace.h"

namespace oskel {

namespace {

class WindowMotionTrace final : public FrameTrace {
 public:
  explicit WindowMotionTrace(MotionTraceWriter writer) : m_writer(std::move(writer)) {}
  ~WindowMotionTrace() override { finish_motion_trace(m_writer); }

  void frame_drawn(WindowFrames& frames, double frame_ms, double cpu_ms) override {
    // A window that draws no element tree has nothing to trace.
    if (auto* elements = dynamic_cast<RuntimeFramesBase*>(&frames))
      write_motion_trace(m_writer, *elements, FrameHints{}, frame_ms, cpu_ms);
  }

 private:
  MotionTraceWriter m_writer;
};

}  // namespace

FrameTraceMaker window_trace_maker() {
  return [](const std::string& path, float width, float height, double hz, float scale,
            bool trace_all) -> kiv::Result<std::unique_ptr<FrameTrace>> {
    auto opened = open_motion_trace(path, "wall", width, height, hz, scale);
    if (!opened) return std::unexpected(opened.error());
    opened->trace_all = trace_all;
    return std::make_unique<WindowMotionTrace>(std::move(*opened));
  };
}

}  // namespace oskel
