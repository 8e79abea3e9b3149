#pragma once
// The ways one candidate turns a recording into text. Each lives in a file of
// its own: the local speech headers and the cloud headers both name a
// `TranscriptResult`, so no file may see both.

#include <expected>
#include <string>

#include "kiv-speech/dictation/transcription_dispatch.h"

namespace kiv::speech::routes {

struct RouteText {
  std::string text{};
  Usage usage{};
};
using RouteResult = std::expected<RouteText, SpeechError>;

RouteResult cloud_route(const SpeechBackends& backends, const SpeechCandidate& candidate,
                        const TranscribeRequest& request);
RouteResult local_route(const SpeechBackends& backends, const SpeechCandidate& candidate,
                        const TranscribeRequest& request);
RouteResult device_route(const SpeechBackends& backends, const SpeechCandidate& candidate,
                         const TranscribeRequest& request);
bool local_model_installed(const SpeechBackends& backends, std::string_view model_id);

}  // namespace kiv::speech::routes
