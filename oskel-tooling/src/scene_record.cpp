/*
 * Opens a scene file beside the motion trace and installs a recorder that writes to it in the
 * window's motion state.
 */
#include "oskel-tooling/scene_record.h"

#include <system_error>
#include <utility>

#include "oskel-motion/recorder.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-tooling/trace_channel_members.h"

namespace oskel {

std::filesystem::path scene_record_path(const std::string& trace_path) {
  // Only the last extension is replaced: "out/run.json" becomes "out/run.scene.jsonl".
  std::filesystem::path path(trace_path);
  path.replace_extension(".scene.jsonl");
  return path;
}

kiv::Result<std::unique_ptr<std::ofstream>> install_scene_recorder(WindowRuntimeCore& runtime,
                                                                   const std::string& trace_path,
                                                                   double fps, float scale) {
  const std::filesystem::path path = scene_record_path(trace_path);
  // A folder that cannot be made needs no report of its own, because opening the file then fails
  // just below.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  auto out = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  if (!*out) return kiv::fail(kiv::ErrorKind::io, path.string() + ": cannot be written");
  MotionRecorder recorder;
  // The recorder keeps a plain pointer while the caller owns the stream. The caller must clear
  // this pointer before the stream goes away, as run_frames does after its loop.
  recorder.output = out.get();
  recorder.frame_rate = fps;
  recorder.scale = scale;
  // The motion trace names an element without class and host the same way.
  recorder.default_class = "oskel";
  recorder.default_host = "oskel";
  // The writer uses the recorder it is handed, since the local one is moved away on install.
  recorder.channel_writer = [](MotionRecorder& r, std::string& line) {
    write_trace_channels(r.trace, line, {"cm", "cc", "cg"});
  };
  motion_install_recorder(runtime.motion, std::move(recorder));
  return out;
}

}  // namespace oskel
