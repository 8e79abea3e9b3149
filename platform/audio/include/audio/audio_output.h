#pragma once
// Audio output over ALSA: the default playback device, its default
// configuration, and a stream that asks a callback for interleaved 32-bit
// float samples on its own thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"

namespace kiv::audio {

struct OutputDevice {
  std::string id;  // an ALSA PCM name
};

struct OutputConfig {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
};

class OutputStream {
 public:
  virtual ~OutputStream() = default;  // stops the thread and closes the device
  virtual Result<void> start() = 0;
};

// Fills one buffer of interleaved samples; called on the stream's thread.
using RenderCallback = std::function<void(std::span<float> interleaved)>;
// The device failed after the start (gone, or a write error); the stream's
// thread then stops asking for samples.
using OutputErrorCallback = std::function<void(const std::string& text)>;

// "default" when it opens for playback.
std::optional<OutputDevice> default_output_device();
// The rate nearest 48 kHz and the channel count nearest 2 the device takes.
Result<OutputConfig> default_output_config(const OutputDevice& device);
Result<std::unique_ptr<OutputStream>> build_output_stream(const OutputDevice& device,
                                                          const OutputConfig& config,
                                                          RenderCallback render,
                                                          OutputErrorCallback on_error);

}  // namespace kiv::audio
