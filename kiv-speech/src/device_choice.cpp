#include <array>
#include <cstdio>

#include "device_choice.h"
#include "kiv-speech/recorder.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

bool contains_any(const std::string& name, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

DeviceClass classify_input_device(std::string_view name) {
  std::string lower = unicode::to_lower(name);
  if (contains_any(lower, {"airpods", "bluetooth", "hands-free", "handsfree", "beats", "buds"})) {
    return DeviceClass::bluetooth;
  }
  if (contains_any(lower, {"built-in", "macbook", "internal", "microphone array"})) {
    return DeviceClass::built_in;
  }
  if (contains_any(lower, {"aggregate", "virtual", "blackhole", "loopback", "iphone"})) {
    return DeviceClass::virtual_device;
  }
  return DeviceClass::other;
}

std::optional<audio::InputDevice> choose_input_device(audio::AudioInput& input) {
  std::optional<audio::InputDevice> fallback = input.default_input_device();
  if (fallback && classify_input_device(fallback->name) != DeviceClass::bluetooth) return fallback;

  std::vector<audio::InputDevice> devices = input.input_devices();
  if (devices.empty()) return fallback;

  const audio::InputDevice* chosen = nullptr;
  for (DeviceClass wanted : {DeviceClass::built_in, DeviceClass::other}) {
    for (const audio::InputDevice& device : devices) {
      if (classify_input_device(device.name) == wanted) {
        chosen = &device;
        break;
      }
    }
    if (chosen != nullptr) break;
  }
  if (chosen == nullptr && fallback) {
    for (const audio::InputDevice& device : devices) {
      if (device.name == fallback->name) return fallback;
    }
  }
  if (chosen == nullptr) chosen = &devices.front();
  if (fallback) {
    std::fprintf(stderr, "microphone: %s stands in for the Bluetooth default\n",
                 chosen->name.c_str());
  }
  return *chosen;
}

}  // namespace kiv::speech
