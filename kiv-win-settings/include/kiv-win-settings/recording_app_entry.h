#pragma once
// One program the desktop sees recording audio: its id and the name a person
// knows it by.

#include <string>

namespace kiv::settings_window {

struct RecordingAppEntry {
  std::string id;
  std::string display_name;
  bool operator==(const RecordingAppEntry&) const = default;
};

}  // namespace kiv::settings_window
