/*
 * Measures loudness and converts between float samples and 16-bit mono WAV bytes. speech_wav is
 * the path for recorded sound: it resamples to the speech rate, rejects silence and encodes the
 * rest. Of the two readers, read_speech_wav expects the fixed 44-byte header that encode_wav
 * writes, while decode_wav_file walks the chunks and so accepts other layouts.
 */
#include "kiv-speech/speech_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kiv::speech {

// Gives the level in dB of the loudest window; the last window may be shorter.
double window_level_db(std::span<const float> samples) {
  double loudest = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t start = 0; start < samples.size(); start += kLevelWindow) {
    auto window = samples.subspan(start, std::min(kLevelWindow, samples.size() - start));
    double w = static_cast<double>(window.size());
    double sum = 0;
    for (float x : window) sum += x;
    double mean = sum / w;
    double squares = 0;
    // Subtracting the mean removes a constant offset: samples stuck at 0.5 have level 0, while
    // samples alternating between 0.1 and -0.1 have level 0.1, or -20 dB.
    for (float x : window) squares += (x - mean) * (x - mean);
    double level = std::sqrt(squares / w);
    // A window holding a NaN is skipped, so it cannot hide the level of the others.
    if (std::isnan(level)) continue;
    if (std::isnan(loudest) || level > loudest) loudest = level;
  }
  // Empty input, or input without a usable window, gets this floor too, which is -120 dB and keeps
  // the logarithm finite.
  if (std::isnan(loudest) || loudest < 1e-6) loudest = 1e-6;
  return 20.0 * std::log10(loudest);
}

bool is_sound_level(double level_db) {
  // Both sides are rounded to float first, so a level that differs from the limit only beyond
  // float precision counts as sound.
  return static_cast<float>(level_db) >= static_cast<float>(kSilenceDb);
}

namespace {

void put_u32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void put_u16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}
uint32_t get_u32(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  // Starts at the highest byte because the value is little-endian. The unsigned cast stops bytes
  // of 0x80 and above from being sign-extended.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
uint16_t get_u16(std::string_view bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::vector<float> pcm16_to_float(std::string_view data) {
  // An odd last byte is dropped.
  std::vector<float> samples(data.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    auto s = static_cast<int16_t>(get_u16(data, 2 * i));
    samples[i] = static_cast<float>(s) / 32768.0f;
  }
  return samples;
}

}  // namespace

std::string encode_wav(std::span<const float> samples, uint32_t rate) {
  auto data_size = static_cast<uint32_t>(2 * samples.size());
  std::string out;
  out.reserve(44 + 2 * samples.size());
  out += "RIFF";
  // The RIFF size counts everything after its own field: the other 36 header bytes plus the
  // samples.
  put_u32(out, 36 + data_size);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, rate);
  // Bytes per second: one channel of two bytes per sample.
  put_u32(out, 2 * rate);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, data_size);
  std::size_t at = out.size();
  out.resize(44 + 2 * samples.size());
  for (float x : samples) {
    int16_t value = 0;
    // Clamping would let a NaN through, and converting it to an integer is undefined, so it is
    // written as 0.
    if (!std::isnan(x)) {
      float clamped = std::clamp(x, -1.0f, 1.0f);
      // The two scales use the full range: -1 becomes -32768 and 1 becomes 32767. Truncation turns
      // 0.5 into 16383.
      float scaled = clamped < 0 ? clamped * 32768.0f : clamped * 32767.0f;
      value = static_cast<int16_t>(std::trunc(std::clamp(scaled, -32768.0f, 32767.0f)));
    }
    auto bits = static_cast<uint16_t>(value);
    out[at++] = static_cast<char>(bits & 0xFF);
    out[at++] = static_cast<char>(bits >> 8);
  }
  return out;
}

std::optional<Audio> read_speech_wav(std::string_view bytes) {
  if (bytes.size() < 44 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE" ||
      get_u16(bytes, 20) != 1 || get_u16(bytes, 22) != 1 || get_u16(bytes, 34) != 16) {
    return std::nullopt;
  }
  // Everything after the header is taken as samples; the size stored in the data chunk is not
  // consulted.
  std::string_view data = bytes.substr(44);
  return Audio{pcm16_to_float(data.substr(0, data.size() & ~std::size_t{1})), get_u32(bytes, 24)};
}

std::optional<Audio> decode_wav_file(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    return std::nullopt;
  }
  std::optional<uint32_t> rate;
  std::size_t at = 12;
  // `at` never passes the end of the bytes, so the subtraction cannot wrap.
  while (bytes.size() - at >= 8) {
    std::string_view id = bytes.substr(at, 4);
    // Held in 64 bits so that adding a size near the 32-bit limit to the offset does not wrap.
    uint64_t size = get_u32(bytes, at + 4);
    std::size_t body = at + 8;
    if (id == "fmt ") {
      if (bytes.size() - body < 16) return std::nullopt;
      uint16_t format = get_u16(bytes, body);
      if ((format != 1 && format != 65534) || get_u16(bytes, body + 2) != 1 ||
          get_u16(bytes, body + 14) != 16) {
        return std::nullopt;
      }
      rate = get_u32(bytes, body + 4);
    } else if (id == "data") {
      // The samples cannot be interpreted before the format is known, so a data chunk that comes
      // first is refused.
      if (!rate) return std::nullopt;
      // A file cut short yields the samples it still has.
      std::string_view data = bytes.substr(body, std::min<uint64_t>(size, bytes.size() - body));
      return Audio{pcm16_to_float(data.substr(0, data.size() & ~std::size_t{1})), *rate};
    }
    // Chunks are padded to an even length: a size of 5 moves on by 6 bytes.
    uint64_t next = body + size + (size % 2);
    if (next >= bytes.size()) break;
    at = static_cast<std::size_t>(next);
  }
  return std::nullopt;
}

std::optional<std::string> speech_wav(std::span<const float> samples, uint32_t rate) {
  if (samples.empty()) return std::nullopt;
  std::vector<float> speech = resample(samples, rate, kSpeechRate);
  // A rate of zero ends here, since resample then returns nothing.
  if (speech.empty()) return std::nullopt;
  if (!is_sound_level(window_level_db(speech))) return std::nullopt;
  std::string bytes = encode_wav(speech, kSpeechRate);
  if (bytes.size() <= 44) return std::nullopt;
  return bytes;
}

const std::string& silent_test_clip() {
  // Encoded once, on first use, and directly through encode_wav, without the silence test in
  // speech_wav.
  static const std::string clip = encode_wav(std::vector<float>(8'000, 0.0f), kSpeechRate);
  return clip;
}

}  // namespace kiv::speech
