#pragma once
// Which other applications started recording from the microphone during a
// dictation, reported only once they have been seen on two polls.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace kiv::core {

struct RecordingClient {
  std::string name;
  std::int32_t pid = 0;
  bool operator==(const RecordingClient&) const = default;
};

std::vector<RecordingClient> new_recording_clients(std::span<const RecordingClient> baseline,
                                                   std::span<const RecordingClient> current,
                                                   std::int32_t own_pid);
std::vector<std::string> second_sightings(std::map<std::string, std::uint32_t>& counts,
                                          std::span<const std::string> names);

}  // namespace kiv::core
