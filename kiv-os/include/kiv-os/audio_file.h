#pragma once
// Audio files read whole through FFmpeg (MP4/M4A, Ogg, WAV, CAF, raw FLAC
// and MP3; AAC, ALAC, FLAC, MP3, PCM, Vorbis), mixed down to one channel and
// resampled, then played or written as the 16 kHz mono WAV that
// transcription reads. Errors are the texts shown to the user.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace kiv::os {

inline constexpr std::chrono::seconds kPlaybackReadLimit{60};
inline constexpr std::chrono::seconds kConversionReadLimit{600};

// Decodes `path` and hands every mono sample at `target_rate` to `emit`.
// Fails with "couldn't open <path>: …", "couldn't read <path>: …",
// "<path> has no sound" or "<path> took too long to read".
Result<void> read_audio_mono(const std::string& path, std::uint32_t target_rate,
                             std::chrono::steady_clock::time_point deadline,
                             const std::function<void(float)>& emit);

// 16 kHz, mono, 16-bit PCM WAV at `output` (created or truncated; an
// existing file keeps its mode). On any failure the output file is removed.
Result<void> convert_to_wav_16k(const std::string& input, const std::string& output);

// One float sample as 16-bit PCM: clamped to [-1, 1], times 32767, towards 0.
std::int16_t pcm16_sample(float v);

}  // namespace kiv::os
