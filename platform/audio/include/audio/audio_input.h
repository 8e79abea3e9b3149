#pragma once
// Audio input devices and capture streams.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::audio {

enum class SampleFormat { i8, i16, i24, i32, i64, u8, u16, u32, f32, f64, other };

// The short name of a format: "i16", "f32", "i24", …
std::string_view sample_format_name(SampleFormat format);
// Bytes of one sample; 0 for formats without a fixed in-memory layout here.
std::size_t sample_format_bytes(SampleFormat format);

struct InputDevice {
  std::string id;    // what opens it (an ALSA PCM name such as "default")
  std::string name;  // what people call it (the device's description)

  bool operator==(const InputDevice&) const = default;
};

struct InputConfig {
  uint16_t channels = 0;
  uint32_t rate = 0;
  SampleFormat format = SampleFormat::i16;
  std::string format_name;  // the short name, also for formats the program cannot use
};

struct StreamError {
  enum class Kind { device_not_available, other };
  Kind kind = Kind::other;
  std::string description;
};

// One block of interleaved samples in the stream's format, native byte order.
using DataCallback = std::function<void(std::span<const std::byte> block)>;
using ErrorCallback = std::function<void(const StreamError& error)>;

// An open input stream; dropping it stops capture and closes the device.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual Result<void> start() = 0;
};

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  virtual std::optional<InputDevice> default_input_device() = 0;
  virtual std::vector<InputDevice> input_devices() = 0;
  virtual Result<InputConfig> default_input_config(const InputDevice& device) = 0;
  virtual Result<std::unique_ptr<InputStream>> build_input_stream(const InputDevice& device,
                                                                  const InputConfig& config,
                                                                  DataCallback on_data,
                                                                  ErrorCallback on_error) = 0;
};

struct AlsaOptions {
  // How long opening a device may take before it counts as unavailable.
  std::chrono::milliseconds open_timeout{3000};
};

std::unique_ptr<AudioInput> alsa_audio_input(AlsaOptions options = {});

}  // namespace kiv::audio
