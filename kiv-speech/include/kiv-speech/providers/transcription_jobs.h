/*
 * Declares a runner that takes the provider's protocol as a function over a JobContext, and two
 * protocols with that signature. The polling and sending helpers take the same context, so
 * transport, request and time limits travel together. Failures come back as a SpeechError inside
 * std::expected.
 */
#pragma once
// Transcriptions that are uploaded, started as a job and polled until done
// (AssemblyAI, Soniox), under one overall deadline, with the remote audio and
// transcript deleted afterwards by a background sweep.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "json/json.h"
#include "kiv-speech/providers/cloud_transcription.h"

namespace kiv::speech {

// The 120 extra seconds alone span 300 intervals of this length.
inline constexpr auto kJobPollInterval = std::chrono::milliseconds(400);
inline constexpr auto kJobExtraTime = std::chrono::seconds(120);

// The request is held by reference and must outlive the context and its copies, while the
// transport is shared and kept alive by the context itself.
struct JobContext {
  std::shared_ptr<const HttpTransport> transport;
  const CloudTranscriptionRequest& request;
  std::chrono::nanoseconds poll_interval{};
  std::chrono::nanoseconds overall_limit{};
  std::chrono::nanoseconds request_timeout{};
  // A steady clock point, so changes to the system time don't move it. The default is the clock's
  // epoch, so it needs setting before use.
  std::chrono::steady_clock::time_point deadline{};
};

using JobProtocol = std::function<std::expected<TranscriptResult, SpeechError>(const JobContext&)>;

std::expected<TranscriptResult, SpeechError> run_transcription_job(
    std::shared_ptr<const HttpTransport> transport, const CloudTranscriptionRequest& request,
    const JobProtocol& protocol);

std::expected<TranscriptResult, SpeechError> upload_and_poll_job(const JobContext& context);
std::expected<TranscriptResult, SpeechError> files_and_transcriptions_job(
    const JobContext& context);

std::expected<json::Json, SpeechError> poll_job(const JobContext& context,
                                                const http::PreparedRequest& status_request,
                                                std::string_view error_field);
std::expected<json::Json, SpeechError> send_job_request(const JobContext& context,
                                                        const http::PreparedRequest& request);
std::expected<std::string, SpeechError> read_job_id(const ProviderInfo& provider,
                                                    const json::Json* value);
void start_job_cleanup(std::shared_ptr<const HttpTransport> transport, const ProviderInfo& provider,
                       const Credentials& credentials, std::vector<std::string> paths);

}  // namespace kiv::speech
