#pragma once
// Which input device a take records from.

#include <optional>

#include "audio/audio_input.h"

namespace kiv::speech {

// The default device unless it is a Bluetooth headset and a better
// microphone is listed (then a notice line goes to standard error); none when
// there is no input device at all.
std::optional<audio::InputDevice> choose_input_device(audio::AudioInput& input);

}  // namespace kiv::speech
