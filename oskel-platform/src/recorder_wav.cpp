#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <string_view>

#include "base/pipe_write.h"
#include "base/unique_fd.h"
#include "oskel-platform/recorder.h"

namespace oskel {
namespace {

constexpr std::uint64_t kMaxWavSamples = 2'147'483'629;  // 2 × count + 36 fits 32 bits

// An 8 KiB write buffer that remembers the first failure.
class WavOut {
 public:
  explicit WavOut(int fd) : m_fd(fd) {}
  void u32(std::uint32_t v) {
    bytes({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
  }
  void u16(std::uint16_t v) { bytes({std::uint8_t(v), std::uint8_t(v >> 8)}); }
  void tag(const char (&text)[5]) {
    bytes({std::uint8_t(text[0]), std::uint8_t(text[1]), std::uint8_t(text[2]),
           std::uint8_t(text[3])});
  }
  void bytes(std::initializer_list<std::uint8_t> data) {
    for (std::uint8_t b : data) {
      if (m_used == sizeof m_buffer) flush();
      m_buffer[m_used++] = b;
    }
  }
  // The first failed write's error; once one failed, nothing more is written.
  const std::optional<kiv::Error>& flush() {
    if (!m_error && m_used > 0) {
      auto written =
          kiv::write_all(m_fd, std::string_view(reinterpret_cast<const char*>(m_buffer), m_used));
      if (!written) m_error = std::move(written.error());
    }
    m_used = 0;
    return m_error;
  }

 private:
  int m_fd;
  std::uint8_t m_buffer[8192];
  std::size_t m_used = 0;
  std::optional<kiv::Error> m_error;
};

}  // namespace

float recorder_source_sample(const RecorderSource& source, std::uint64_t index,
                             std::uint32_t sample_rate) {
  const double t = double(index) / double(sample_rate);
  constexpr double k2Pi = 2 * std::numbers::pi;
  if (std::holds_alternative<SpeechLikeSource>(source))
    return float((0.5 - 0.5 * std::cos(k2Pi * t / 1.6)) * 0.3 * std::sin(k2Pi * 220 * t));
  if (const auto* tone = std::get_if<ToneSource>(&source))
    return float(std::sin(k2Pi * tone->frequency * t) * tone->amplitude);
  if (const auto* samples = std::get_if<SamplesSource>(&source)) {
    if (!samples->samples || samples->samples->empty()) return 0;
    return (*samples->samples)[index % samples->samples->size()];
  }
  return 0;
}

kiv::Result<void> write_recording_wav(const std::string& path, const RecorderSource& source,
                                      std::uint32_t sample_rate, std::uint64_t count) {
  if (count > kMaxWavSamples)
    return kiv::fail(kiv::ErrorKind::invalid_input, "the recording is too long for a WAV file");
  const auto failure = [&](int error) {
    return kiv::fail(kiv::ErrorKind::io, "couldn't write " + path + ": " + std::strerror(error));
  };
  if (path.find('\0') != std::string::npos) return failure(EINVAL);
  kiv::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return failure(errno);
  WavOut out(fd.get());
  const auto data = std::uint32_t(2 * count);
  out.tag("RIFF");
  out.u32(data + 36);
  out.tag("WAVE");
  out.tag("fmt ");
  out.u32(16);
  out.u16(1);
  out.u16(1);
  out.u32(sample_rate);
  out.u32(2 * sample_rate);
  out.u16(2);
  out.u16(16);
  out.tag("data");
  out.u32(data);
  for (std::uint64_t i = 0; i < count; ++i) {
    const float v = recorder_source_sample(source, i, sample_rate);
    const double scaled =
        std::isnan(v) ? 0.0 : std::round(std::clamp(double(v), -1.0, 1.0) * 32767);
    out.u16(std::uint16_t(std::int16_t(std::clamp(scaled, -32768.0, 32767.0))));
  }
  if (const auto& error = out.flush())
    return kiv::fail(kiv::ErrorKind::io, "couldn't write " + path + ": " + error->message);
  return {};
}

}  // namespace oskel
