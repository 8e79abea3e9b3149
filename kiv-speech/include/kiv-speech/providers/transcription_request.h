#pragma once
// One cloud transcription as one request, shaped by the provider's
// transcription style: a multipart upload, raw WAV with query parameters, or
// JSON carrying the audio in base64.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/request.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/providers/request_assembly.h"

namespace kiv::speech {

inline constexpr std::size_t kUploadLimit = 25'165'824;  // 24 MiB

// The fields before the file, the file part ("file", "audio.wav",
// "audio/wav"), then the fields after it.
std::vector<http::FormPart> build_upload_form(const std::vector<TextPair>& before,
                                              std::string_view wav,
                                              const std::vector<TextPair>& after);

SpeechResult<http::PreparedRequest> build_transcription_request(const ProviderInfo& provider,
                                                                const Credentials& credentials,
                                                                std::string_view model,
                                                                std::string_view wav,
                                                                std::string_view language);

// "Recording is too long to upload" when the WAV is over the upload limit.
std::optional<SpeechError> check_upload_size(std::string_view wav);

}  // namespace kiv::speech
