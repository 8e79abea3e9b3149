#pragma once
// The motion scene's own frame record, written beside the motion trace: a
// run given "--trace PATH" installs a recorder in the traced window's motion
// object, and every frame's scene step writes one JSON line of what the
// scene composed, removed and traced to "<PATH without extension>.scene.jsonl".

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/result.h"

namespace oskel {

struct WindowRuntimeCore;

// Where the scene record of a trace at `trace_path` goes.
std::filesystem::path scene_record_path(const std::string& trace_path);

// Opens the record file and installs the window's recorder; the stream must
// outlive the window's frames. `fps` gives the recorder's frame count "n",
// `scale` its "sc".
kiv::Result<std::unique_ptr<std::ofstream>> install_scene_recorder(WindowRuntimeCore& runtime,
                                                                   const std::string& trace_path,
                                                                   double fps, float scale);

}  // namespace oskel
