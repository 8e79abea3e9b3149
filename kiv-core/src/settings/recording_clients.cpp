/*
 * Decides which recording clients are worth reporting: one function filters a current list against
 * an earlier one, the other reports a name only on its second sighting. Neither keeps state of its
 * own, so the caller's counts map has to live on between calls.
 */
#include "kiv-core/recording_clients.h"

#include <algorithm>
#include <set>

#include "base/app_identity.h"

namespace kiv::core {

std::vector<RecordingClient> new_recording_clients(std::span<const RecordingClient> baseline,
                                                   std::span<const RecordingClient> current,
                                                   std::int32_t own_pid) {
  std::vector<RecordingClient> out;
  for (const RecordingClient& client : current) {
    bool known = std::any_of(baseline.begin(), baseline.end(),
                             [&](const RecordingClient& b) { return b.pid == client.pid; });
    if (known || client.pid == own_pid || client.name.empty()) continue;
    if (client.name.starts_with(kApplicationId) || client.name.starts_with("com.apple.")) continue;
    out.push_back(client);
  }
  return out;
}

// The set makes repeats within one call count once. With counts {a: 1} and names a, a, b the
// result is just a, while b goes to 1.
std::vector<std::string> second_sightings(std::map<std::string, std::uint32_t>& counts,
                                          std::span<const std::string> names) {
  std::set<std::string> distinct(names.begin(), names.end());
  std::vector<std::string> report;
  for (const std::string& name : distinct)
    if (++counts[name] == 2) report.push_back(name);
  return report;  // std::set iterates in byte order already
}

}  // namespace kiv::core
