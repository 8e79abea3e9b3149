#pragma once
// Other programs that record audio when the hold key goes down (another
// dictation tool bound to the same key): the sound server is asked through
// `pactl list source-outputs` (2 s at most); a baseline taken at the press
// is compared with a fresh list 500 ms later, and newcomers are kept in one
// process-wide list for the conflict banner.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::os {

struct RecordingProcess {
  std::string executable;  // application.process.binary, may be empty
  std::uint32_t pid = 0;   // application.process.id
  bool operator==(const RecordingProcess&) const = default;
};

struct RecordingApp {
  std::string executable;
  std::string name;  // the kernel's process name
  bool operator==(const RecordingApp&) const = default;
};

struct RecordingBaseline {
  std::mutex mutex;
  std::uint64_t generation = 0;
  std::optional<std::vector<RecordingProcess>> list;  // none while a refresh runs
};

// The streams of `pactl list source-outputs` output, first block per pid.
std::vector<RecordingProcess> parse_source_outputs(std::string_view output);
// Runs `pactl` (found on PATH unless `program` names it).
std::vector<RecordingProcess> list_recording_processes(const std::string& program = "pactl");
// Returns at once; the newest refresh's list lands in the baseline.
void refresh_recording_baseline(const std::shared_ptr<RecordingBaseline>& baseline,
                                const std::string& program = "pactl");
std::string process_name(std::uint32_t pid);

// The process-wide list of noticed applications, one entry per executable.
void note_recording_app(RecordingApp app);
std::vector<RecordingApp> recording_apps();

}  // namespace kiv::os
