/*
 * Opens the microphone and feeds its blocks into the shared take. start_capture picks a device,
 * resets the buffer for its format and starts a stream whose data callback converts each block to
 * floats, then mixes and appends it under the buffer's mutex. The error callback records a lost
 * device in the same buffer.
 */
#include <cstdio>
#include <cstring>

#include "device_choice.h"
#include "kiv-speech/recorder.h"

namespace kiv::speech {

std::vector<float> mix_to_mono(std::span<const float> block, std::size_t channels) {
  if (channels <= 1) return {block.begin(), block.end()};
  std::size_t frames = block.size() / channels;
  float scale = 1.0f / static_cast<float>(channels);
  std::vector<float> mono;
  mono.reserve(frames);
  if (channels == 2) {  // the usual stereo microphone, without the inner loop
    for (std::size_t f = 0; f < frames; ++f)
      mono.push_back((block[2 * f] + block[2 * f + 1]) * scale);
    return mono;
  }
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) sum += block[f * channels + c];
    mono.push_back(sum * scale);
  }
  return mono;
}

void append_samples(RecordingBuffer& buffer, std::span<const float> block) {
  if (buffer.full) return;
  std::vector<float> mono = mix_to_mono(block, buffer.channels);
  std::size_t held = buffer.samples.size();
  // Guards the unsigned subtraction, which would wrap to a huge room if the buffer already held
  // more than max_samples.
  std::size_t room = buffer.max_samples > held ? buffer.max_samples - held : 0;
  std::size_t keep = mono.size();
  // An exact fit also counts as full: with max_samples 10 and 8 held, a block of 2 is kept whole
  // and sets the flag, so later blocks return at the top.
  if (keep >= room) {
    buffer.full = true;
    keep = room;
  }
  buffer.samples.insert(buffer.samples.end(), mono.begin(),
                        mono.begin() + static_cast<std::ptrdiff_t>(keep));
}

namespace {

template <class T>
T sample_at(std::span<const std::byte> block, std::size_t index) {
  T value;
  // Copied bytewise because the block is plain bytes and need not be aligned for T.
  std::memcpy(&value, block.data() + index * sizeof(T), sizeof(T));
  return value;
}

template <class T, class Convert>
std::vector<float> convert_all(std::span<const std::byte> block, Convert convert) {
  // The division drops trailing bytes that don't make a whole sample: 7 bytes of 16-bit input give
  // 3 floats.
  std::vector<float> out(block.size() / sizeof(T));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = convert(sample_at<T>(block, i));
  return out;
}

// Dividing by the size of the negative range keeps results within -1 to 1: for 16 bits, -32768
// becomes exactly -1 and 32767 just under 1.
constexpr float kScale7 = 1.0f / 128.0f;
constexpr float kScale15 = 1.0f / 32768.0f;
constexpr float kScale31 = 1.0f / 2147483648.0f;

}  // namespace

std::vector<float> block_to_float(std::span<const std::byte> block, audio::SampleFormat format) {
  using audio::SampleFormat;
  switch (format) {
    case SampleFormat::i8:
      return convert_all<int8_t>(block, [](int8_t x) { return static_cast<float>(x) * kScale7; });
    case SampleFormat::u8:
      // Unsigned formats are centred on their midpoint, so here 128 becomes 0 and 0 becomes -1.
      return convert_all<uint8_t>(block,
                                  [](uint8_t x) { return static_cast<float>(x - 128) * kScale7; });
    case SampleFormat::i16:
      return convert_all<int16_t>(block,
                                  [](int16_t x) { return static_cast<float>(x) * kScale15; });
    case SampleFormat::u16:
      return convert_all<uint16_t>(
          block, [](uint16_t x) { return static_cast<float>(x - 32768) * kScale15; });
    case SampleFormat::i32:
      return convert_all<int32_t>(block,
                                  [](int32_t x) { return static_cast<float>(x) * kScale31; });
    case SampleFormat::u32:
      return convert_all<uint32_t>(block, [](uint32_t x) {
        // The subtraction wraps in unsigned arithmetic and the cast reads the result as signed: 0
        // turns into -2147483648 and so -1, 2147483648 into 0. A direct signed subtraction could
        // not hold the larger inputs.
        return static_cast<float>(static_cast<int32_t>(x - 2147483648u)) * kScale31;
      });
    case SampleFormat::f32:
      return convert_all<float>(block, [](float x) { return x; });
    case SampleFormat::f64:
      return convert_all<double>(block, [](double x) { return static_cast<float>(x); });
    case SampleFormat::i24:
    case SampleFormat::i64:
    case SampleFormat::other:
      return {};
  }
  return {};
}

namespace {

// Must agree with block_to_float, which returns an empty vector for these formats; a stream let
// through here would run without adding a sample.
bool recorder_can_read(audio::SampleFormat format) {
  return format != audio::SampleFormat::i24 && format != audio::SampleFormat::i64 &&
         format != audio::SampleFormat::other;
}

CaptureStart failed(std::string text) {
  CaptureStart start;
  start.kind = CaptureStart::Kind::failed;
  start.text = std::move(text);
  return start;
}

}  // namespace

CaptureStart start_capture(audio::AudioInput& input,
                           const std::shared_ptr<SharedRecording>& recording) {
  std::optional<audio::InputDevice> device = choose_input_device(input);
  if (!device) {
    CaptureStart none;
    none.kind = CaptureStart::Kind::no_input_device;
    return none;
  }
  auto config = input.default_input_config(*device);
  if (!config) return failed(config.error().message);
  {
    // The reset comes before the stream exists, so the first callback already finds the right
    // channel count and limit and no samples from the previous take.
    std::lock_guard lock(recording->mutex);
    RecordingBuffer& buffer = recording->buffer;
    // Swapping with an empty vector releases the old memory, which clear() would keep; a full take
    // at 48 kHz holds 57.6 MB of floats.
    std::vector<float>().swap(buffer.samples);
    buffer.channels = std::max<std::size_t>(config->channels, 1);
    // Counted in mono samples, so the channel count doesn't shorten the take: 48000 Hz gives
    // 14,400,000.
    buffer.max_samples = static_cast<std::size_t>(config->rate) * kMaxTakeSeconds;
    buffer.sample_rate = config->rate;
    buffer.full = false;
    buffer.device_lost = false;
  }
  if (!recorder_can_read(config->format)) {
    return failed("unsupported sample format " + config->format_name);
  }

  audio::SampleFormat format = config->format;
  // Both callbacks hold the shared pointer by value, so the recording outlives the caller's
  // reference for as long as the stream keeps them.
  auto on_data = [recording, format](std::span<const std::byte> block) {
    std::vector<float> samples = block_to_float(block, format);  // outside the lock
    std::lock_guard lock(recording->mutex);
    append_samples(recording->buffer, samples);
  };
  auto on_error = [recording](const audio::StreamError& error) {
    std::fprintf(stderr, "microphone stream error: %s\n", error.description.c_str());
    // Other stream errors are only logged and leave the take's state as it was.
    if (error.kind != audio::StreamError::Kind::device_not_available) return;
    std::lock_guard lock(recording->mutex);
    recording->buffer.device_lost = true;
  };
  auto stream = input.build_input_stream(*device, *config, on_data, on_error);
  if (!stream) return failed(stream.error().message);
  // When starting fails, the local stream is destroyed on return, which closes the device.
  if (auto started = (*stream)->start(); !started) return failed(started.error().message);
  CaptureStart start;
  start.kind = CaptureStart::Kind::started;
  start.stream = std::move(*stream);
  return start;
}

}  // namespace kiv::speech
