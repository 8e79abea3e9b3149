#pragma once
// What the dictation pipeline needs of the rest of the speech service, as one
// record of shared parts and small functions: the provider catalogue and its
// credentials, the HTTP transport, the local speech part, the speed log, the
// gateway's model list and the price lookup. Start-up fills it from the
// speech service; tests fill it with loopback catalogues and plain lambdas.
// Every part is held by value or shared ownership, because clean-up attempts
// run on detached threads that may outlive the call that started them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/cancel.h"
#include "kiv-speech/providers/catalog_records.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/providers/remote_model.h"

namespace kiv::speech {

// The local speech part (local/local_speech.h), declared to keep this header light.
struct LocalSpeech;

// The settings every speech operation reads; never changed by them.
struct DictationPrefs {
  std::string cleanup_provider{};     // "cleanupProvider"; empty: no clean-up model
  std::string transcribe_provider{};  // "transcribeProvider"
  // "transcribe:<provider>" / "cleanup:<provider>" -> model id ("speechModels").
  std::map<std::string, std::string, std::less<>> speech_models{};
  std::string language = "system";  // "locale": "system" or a tag
  bool clean_transcripts = true;    // "cleanTranscripts"
};

// Every time limit of the pipeline, so tests can run them in milliseconds.
struct SpeechTimeLimits {
  std::chrono::nanoseconds cleanup_attempt = std::chrono::seconds(45);
  std::chrono::nanoseconds cleanup_poll = std::chrono::milliseconds(5);
  std::chrono::nanoseconds gateway_chat = std::chrono::seconds(45);
  std::chrono::nanoseconds ask = std::chrono::seconds(60);
  std::chrono::nanoseconds tags = std::chrono::seconds(30);
  std::chrono::milliseconds companion_check = std::chrono::seconds(8);
};

using GatewayModelList = std::shared_ptr<const std::vector<RemoteModel>>;

// Appends one measured run to the speed log (step, provider, model, ms,
// audio seconds, completion tokens). Silent on failure.
using SpeedRecorder = std::function<void(
    Step step, std::string_view provider_id, std::string_view model_id, double ms,
    std::optional<double> audio_seconds, std::optional<double> completion_tokens)>;
// The model's price for a step from the catalogue and the price list; none
// when it has no price.
using PriceLookup = std::function<std::optional<ModelPrice>(
    std::string_view provider_id, bool transcription, std::string_view model_id)>;

struct SpeechBackends {
  std::shared_ptr<const HttpTransport> transport{};
  // Null: the program's catalogue.
  std::shared_ptr<const std::vector<ProviderInfo>> providers{};
  // The stored credentials of a provider id; none when nothing usable is stored.
  CredentialLoader load_credentials{};
  // Null: no local engine (the local route fails as "Speech engine is missing").
  std::shared_ptr<LocalSpeech> local{};
  std::optional<std::filesystem::path> companion_folder{};
  std::filesystem::path temporary_folder = std::filesystem::temp_directory_path();
  SpeedRecorder record_speed{};
  // The gateway's current model list; null or unset reads as empty.
  std::function<GatewayModelList()> gateway_models{};
  PriceLookup model_price{};
  // Starts a background refresh of the gateway's model list.
  std::function<void()> refresh_gateway_models{};
  // None: read the POSIX locale variables on every job.
  std::optional<std::vector<std::string>> environment_languages{};
  SpeechTimeLimits limits{};
};

const std::vector<ProviderInfo>& catalog_of(const SpeechBackends& backends);
const ProviderInfo* find_backend_provider(const SpeechBackends& backends, std::string_view id);
GatewayModelList gateway_model_snapshot(const SpeechBackends& backends);
std::vector<std::string> environment_languages(const SpeechBackends& backends);

// One provider and model to try for a step. Owns copies of everything, so a
// detached attempt can keep it.
struct SpeechCandidate {
  Credentials credentials{};
  std::string model_id{};
  ProviderInfo provider{};
};

// One progress event of a dictation.
struct DictationStatus {
  enum class Kind : std::uint8_t { cleaning = 0, downloading = 1, failure = 2, transcribing = 3 };
  Kind kind = Kind::transcribing;
  std::string text{};
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool operator==(const DictationStatus&) const = default;
};

// Called from the job's thread and from a model download's thread.
using StatusCallback = std::shared_ptr<const std::function<void(const DictationStatus&)>>;

void send_status(const StatusCallback& callback, const DictationStatus& status);

}  // namespace kiv::speech
