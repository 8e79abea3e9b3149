#pragma once
// The program's audio preparation for speech: resampling a take to 16 kHz,
// the loudness rule that tells speech from silence, and WAV bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kiv::speech {

inline constexpr uint32_t kSpeechRate = 16'000;
inline constexpr double kSilenceDb = -50.0;
inline constexpr std::size_t kLevelWindow = 480;  // 30 ms at 16 kHz

// Mono 32-bit float samples with their rate.
struct Audio {
  std::vector<float> samples;
  uint32_t rate = 0;
};

// Polyphase windowed-sinc (Blackman) resampling; empty for a rate of 0 or no
// input, a copy for equal rates.
std::vector<float> resample(std::span<const float> samples, uint32_t from, uint32_t to);

// The largest level of consecutive 480-sample windows (mean removed), in dB
// relative to full scale, never below -120.
double window_level_db(std::span<const float> samples);

// Whether a level counts as sound: at least -50 dB once rounded to float.
bool is_sound_level(double level_db);

// 16-bit mono PCM WAV: a 44-byte header, then samples clamped to -1..1.
std::string encode_wav(std::span<const float> samples, uint32_t rate);

// Strict reader for bytes written by encode_wav; none for anything else.
std::optional<Audio> read_speech_wav(std::string_view bytes);

// Tolerant chunk-walking reader for 16-bit mono PCM WAV files.
std::optional<Audio> decode_wav_file(std::string_view bytes);

// The take as 16 kHz WAV bytes, or none when it is empty or silent.
std::optional<std::string> speech_wav(std::span<const float> samples, uint32_t rate);

// Half a second of 16 kHz silence as WAV bytes, built once and kept.
const std::string& silent_test_clip();

}  // namespace kiv::speech
