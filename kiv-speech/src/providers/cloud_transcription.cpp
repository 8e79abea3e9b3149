/*
 * Sends a recording to a cloud provider and reads the transcript out of the reply.
 * transcribe_cloud does this with one request whose timeout grows with the length of the
 * recording. transcribe_cloud_chunked cuts the samples into ranges, lets a few worker threads send
 * each range as a WAV of its own, and joins the texts in order. The workers share an index, a text
 * slot per chunk, the first error and a stop token. Both ways use read_transcript, which knows
 * where each provider puts its text and duration.
 */
#include "kiv-speech/providers/cloud_transcription.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "kiv-speech/js_text.h"
#include "kiv-speech/providers/request_assembly.h"
#include "kiv-speech/providers/transcription_request.h"
#include "kiv-speech/speech_audio.h"

namespace kiv::speech {
namespace {

constexpr auto kChunkTimeout = std::chrono::seconds(90);
constexpr auto kWatchInterval = std::chrono::milliseconds(10);
constexpr std::size_t kMaxChunkWorkers = 3;

// Reads two bytes, low byte first: 0x80 0x3E gives 0x3E80, which is 16000. The casts keep bytes
// above 0x7F from being sign-extended. The caller must make sure at + 1 is inside the view.
std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t le32(std::string_view bytes, std::size_t at) {
  // The upper half is widened before the shift, because a 16-bit value would be promoted to a
  // signed int and could overflow.
  return le16(bytes, at) | (static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16);
}

std::string trimmed_text(const json::Json* value) {
  if (!value || !value->is_string()) return {};
  return std::string(trim_whitespace_bom(value->get_ref<const std::string&>()));
}

// Null in gives null out, so lookups can be nested along a path and a missing step simply ends as
// null.
const json::Json* member(const json::Json* object, std::string_view key) {
  if (!object || !object->is_object()) return nullptr;
  return json::find_member(*object, key);
}

// An object, or the first element of a non-empty array.
const json::Json* step_into(const json::Json* value) {
  if (!value) return nullptr;
  if (value->is_object()) return value;
  if (value->is_array() && !value->empty()) return &(*value)[0];
  return nullptr;
}

SpeechError to_speech(const RequestError& error) {
  return to_speech_error(error);
}

// Body of a detached watcher: carries a cancel from any source into the chunk token.
void watch_linked_tokens(std::vector<CancelToken> sources, CancelToken chunk,
                         std::shared_ptr<std::atomic<bool>> done) {
  // The thread is detached, so the loop must end by itself: either a source is cancelled or the
  // worker sets done. All arguments are held by value because the watcher may outlive the worker's
  // loop pass.
  while (!done->load()) {
    for (const CancelToken& source : sources) {
      if (cancel_token_is_cancelled(source)) {
        cancel_token_cancel(chunk);
        return;
      }
    }
    std::this_thread::sleep_for(kWatchInterval);
  }
}

}  // namespace

// Accepts only the plain 44-byte header layout with format 1, one channel and 16 bits per sample.
// A file with extra chunks before the data is not searched for them; whatever follows byte 44 is
// taken as samples.
std::optional<WavSamples> read_wav_samples(std::string_view wav) {
  if (wav.size() <= 43) return std::nullopt;
  if (wav.substr(0, 4) != "RIFF" || wav.substr(8, 4) != "WAVE") return std::nullopt;
  if (le16(wav, 20) != 1 || le16(wav, 22) != 1 || le16(wav, 34) != 16) return std::nullopt;
  std::string_view pcm = wav.substr(44);
  // Clearing the lowest bit of the size drops half a sample at the end: 5 bytes become 4.
  return WavSamples{le32(wav, 24), pcm.substr(0, pcm.size() & ~std::size_t{1})};
}

double recording_seconds(std::string_view wav) {
  // A header rate of 0 makes this infinity or NaN, which cloud_request_timeout catches.
  if (auto samples = read_wav_samples(wav))
    return static_cast<double>(samples->count()) / static_cast<double>(samples->rate);
  // Audio whose header is not understood is counted at 32000 bytes per second, so 64000 bytes pass
  // as 2 seconds.
  return static_cast<double>(wav.size()) / 32000.0;
}

std::chrono::milliseconds cloud_request_timeout(std::string_view wav) {
  double seconds = recording_seconds(wav);
  if (!std::isfinite(seconds)) return std::chrono::milliseconds(60000);
  // 30 seconds plus 2 for each recorded second, held between 1 and 5 minutes. 10 s of audio gives
  // 50000 and is raised to 60000, 60 s gives 150000, and 200 s gives 430000 and is cut to 300000.
  double ms = std::clamp(30000.0 + 2000.0 * seconds, 60000.0, 300000.0);
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

// Maps samples to the range from -1.0 up to just below 1.0: -32768 becomes -1.0 and 16384 becomes
// 0.5. An odd last byte is ignored.
std::vector<float> decode_pcm16(std::string_view bytes) {
  std::vector<float> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<float>(static_cast<std::int16_t>(le16(bytes, 2 * i))) / 32768.0f;
  return out;
}

// Cuts the samples into half-open ranges without gaps. A last range shorter than minimum is joined
// to the one before: 70 samples with length 30 and minimum 15 give 0-30 and 30-70, so a range can
// be longer than length.
std::vector<std::pair<std::size_t, std::size_t>> chunk_ranges(std::size_t samples,
                                                              std::size_t length,
                                                              std::size_t minimum) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  // A zero length would never advance the loop below.
  if (length == 0) return ranges;
  for (std::size_t at = 0; at < samples; at += length)
    ranges.emplace_back(at, std::min(samples, at + length));
  // A single short range is kept, as there is no earlier one to take it.
  if (ranges.size() >= 2 && ranges.back().second - ranges.back().first < minimum) {
    std::size_t end = ranges.back().second;
    ranges.pop_back();
    ranges.back().second = end;
  }
  return ranges;
}

// Zero, negative, infinite or non-numeric durations count as not reported.
std::optional<double> positive_duration(const json::Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  double x = value->get<double>();
  if (!std::isfinite(x) || x <= 0) return std::nullopt;
  return x;
}

// An empty text is a valid result here. The chunk workers depend on that, since a silent stretch
// must not fail the whole recording; read_transcript_checked turns it into an error for single
// requests.
std::expected<TranscriptResult, SpeechError> read_transcript(const ProviderInfo& provider,
                                                             const json::Json& reply) {
  if (!provider.transcription)
    return std::unexpected(
        SpeechError::message(provider.name + " transcription is not supported yet"));
  TranscriptResult result;
  switch (provider.transcription->api) {
    case TranscriptionApi::Cloudflare: {
      const json::Json* result_object = member(&reply, "result");
      if (result_object && !result_object->is_object()) result_object = nullptr;
      result.text = trimmed_text(member(result_object, "text"));
      result.usage.duration_seconds =
          positive_duration(member(member(result_object, "transcription_info"), "duration"));
      break;
    }
    case TranscriptionApi::Deepgram: {
      const json::Json* results = member(&reply, "results");
      if (results && !results->is_object()) results = nullptr;
      // Only the first channel and its first alternative are read. Any missing step ends in an
      // empty text.
      const json::Json* channel = step_into(member(results, "channels"));
      const json::Json* alternative = step_into(member(channel, "alternatives"));
      result.text = trimmed_text(member(alternative, "transcript"));
      result.usage.duration_seconds =
          positive_duration(member(member(&reply, "metadata"), "duration"));
      break;
    }
    case TranscriptionApi::Sarvam:
      result.text = trimmed_text(member(&reply, "transcript"));
      break;
    case TranscriptionApi::Xai:
      result.text = trimmed_text(member(&reply, "text"));
      result.usage.duration_seconds = positive_duration(member(&reply, "duration"));
      break;
    case TranscriptionApi::AzureOpenAi:
    case TranscriptionApi::ElevenLabs:
    case TranscriptionApi::Gateway:
    case TranscriptionApi::OpenAiCompatible:
      result.text = trimmed_text(member(&reply, "text"));
      result.usage = read_usage(reply);
      break;
    default:
      return std::unexpected(
          SpeechError::message(provider.name + " transcription is not supported yet"));
  }
  return result;
}

std::expected<TranscriptResult, SpeechError> read_transcript_checked(const ProviderInfo& provider,
                                                                     const json::Json& reply) {
  auto result = read_transcript(provider, reply);
  if (result && result->text.empty())
    return std::unexpected(SpeechError::message(provider.name + " returned nothing"));
  return result;
}

std::expected<TranscriptResult, SpeechError> transcribe_cloud(
    const HttpTransport& transport, const CloudTranscriptionRequest& request) {
  auto prepared = build_transcription_request(request.provider, request.credentials, request.model,
                                              request.wav, request.language);
  if (!prepared) return std::unexpected(prepared.error());
  auto reply = send_json_request(transport, request.provider, request.credentials, *prepared,
                                 cloud_request_timeout(request.wav), request.cancel);
  if (!reply) return std::unexpected(to_speech(reply.error()));
  return read_transcript_checked(request.provider, *reply);
}

std::expected<TranscriptResult, SpeechError> transcribe_cloud_chunked(
    const HttpTransport& transport, const CloudTranscriptionRequest& request) {
  // The limit is checked on the whole recording, before any decoding or splitting.
  if (auto too_long = check_upload_size(request.wav)) return std::unexpected(*too_long);
  std::optional<WavSamples> wav = read_wav_samples(request.wav);
  // A rate of 0 would give chunks of zero length and a division by zero in the duration below.
  if (!wav || wav->rate == 0)
    return std::unexpected(SpeechError::message("Could not read the recording"));
  std::vector<float> samples = decode_pcm16(wav->pcm);
  // Chunks last 29 seconds and a remainder under one second is merged. At 16000 Hz that is 464000
  // samples per chunk, and 58.5 seconds become one chunk of 29 and one of 29.5.
  auto ranges = chunk_ranges(samples.size(), std::size_t{29} * wav->rate, wav->rate);

  std::mutex index_mutex;
  std::size_t next_index = 0;
  std::mutex results_mutex;
  // Each chunk has its own slot, so the texts keep the recording's order whichever request
  // finishes first.
  std::vector<std::string> texts(ranges.size());
  std::mutex error_mutex;
  std::optional<SpeechError> first_error;
  CancelToken stop;

  auto chunk_worker = [&] {
    while (true) {
      std::size_t index;
      {
        std::lock_guard lock(index_mutex);
        // Checking stop while claiming an index keeps a worker from starting another chunk once
        // some chunk has failed.
        if (next_index >= ranges.size() || cancel_token_is_cancelled(stop)) return;
        index = next_index++;
      }
      // A request takes one token, but a chunk must end on either the caller's cancel or a failure
      // elsewhere. The watcher polls both and passes the cancel on within roughly its 10 ms
      // interval.
      CancelToken chunk_token;
      auto done = std::make_shared<std::atomic<bool>>(false);
      std::vector<CancelToken> sources;
      if (request.cancel) sources.push_back(*request.cancel);
      sources.push_back(stop);
      std::thread(watch_linked_tokens, std::move(sources), chunk_token, done).detach();

      auto [begin, end] = ranges[index];
      std::string chunk_wav =
          encode_wav(std::span<const float>(samples.data() + begin, end - begin), wav->rate);
      std::expected<TranscriptResult, SpeechError> outcome =
          [&]() -> std::expected<TranscriptResult, SpeechError> {
        auto prepared = build_transcription_request(request.provider, request.credentials,
                                                    request.model, chunk_wav, "");
        if (!prepared) return std::unexpected(prepared.error());
        auto reply = send_json_request(transport, request.provider, request.credentials, *prepared,
                                       kChunkTimeout, chunk_token);
        if (!reply) return std::unexpected(to_speech(reply.error()));
        return read_transcript(request.provider, *reply);
      }();
      // Releases the watcher, on success and failure alike; otherwise it would keep polling after
      // the request is over.
      done->store(true);
      if (outcome) {
        std::lock_guard lock(results_mutex);
        texts[index] = std::move(outcome->text);
        continue;
      }
      {
        std::lock_guard lock(error_mutex);
        if (!first_error) first_error = outcome.error();
      }
      // The error is stored before the others are stopped. In the other order, a chunk that ended
      // only because of this cancel could be recorded first and hide the real cause.
      cancel_token_cancel(stop);
      return;
    }
  };

  {
    // Leaving this block joins the jthreads, which is why first_error and texts can be read below
    // without their locks.
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < std::min(ranges.size(), kMaxChunkWorkers); ++i)
      workers.emplace_back(chunk_worker);
  }
  if (first_error) return std::unexpected(*first_error);

  TranscriptResult result;
  for (const std::string& text : texts) {
    // Silent chunks are skipped so that they leave no double spaces.
    if (text.empty()) continue;
    if (!result.text.empty()) result.text += ' ';
    result.text += text;
  }
  if (result.text.empty())
    return std::unexpected(SpeechError::message(request.provider.name + " returned nothing"));
  // The duration comes from the decoded samples, not from adding up what the replies report.
  result.usage.duration_seconds =
      static_cast<double>(samples.size()) / static_cast<double>(wav->rate);
  return result;
}

}  // namespace kiv::speech
