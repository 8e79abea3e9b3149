#pragma once
// Sending a finished recording to a cloud provider, in one request or in
// 29-second chunks on up to three threads, and reading the transcript and
// usage figures out of the reply.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/providers/usage.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

// Replaces the poll interval and overall limit of an upload job.
struct JobTiming {
  std::chrono::nanoseconds poll_interval{};
  std::chrono::nanoseconds overall_limit{};
};

// Everything is borrowed for the call.
struct CloudTranscriptionRequest {
  std::string_view language{};
  std::string_view model{};
  std::string_view wav{};
  OptionalCancel cancel{};
  const Credentials& credentials;
  const ProviderInfo& provider;
  std::optional<JobTiming> job_timing{};
};

struct TranscriptResult {
  Usage usage{};
  std::string text{};
};

struct WavSamples {
  std::uint32_t rate = 0;
  std::string_view pcm{};  // 16-bit little-endian samples
  std::size_t count() const { return pcm.size() / 2; }
};

// A 16-bit mono PCM WAV as this program writes it; none for anything else.
std::optional<WavSamples> read_wav_samples(std::string_view wav);
double recording_seconds(std::string_view wav);
// 30 s + 2 s per second of audio, between 60 s and 300 s.
std::chrono::milliseconds cloud_request_timeout(std::string_view wav);
std::vector<float> decode_pcm16(std::string_view bytes);

// Consecutive ranges [begin, end) of `length` samples; a short last range
// is merged into the one before it.
std::vector<std::pair<std::size_t, std::size_t>> chunk_ranges(std::size_t samples,
                                                              std::size_t length,
                                                              std::size_t minimum);

std::expected<TranscriptResult, SpeechError> transcribe_cloud(
    const HttpTransport& transport, const CloudTranscriptionRequest& request);
std::expected<TranscriptResult, SpeechError> transcribe_cloud_chunked(
    const HttpTransport& transport, const CloudTranscriptionRequest& request);

// The text may be empty here; the checked form refuses that.
std::expected<TranscriptResult, SpeechError> read_transcript(const ProviderInfo& provider,
                                                             const json::Json& reply);
std::expected<TranscriptResult, SpeechError> read_transcript_checked(const ProviderInfo& provider,
                                                                     const json::Json& reply);

// A JSON number above zero and finite.
std::optional<double> positive_duration(const json::Json* value);

}  // namespace kiv::speech
