#pragma once
// The fixed catalogue of speech and language-model providers: how each is
// shown, where its API lives, how it authenticates, which steps it serves with
// which request style and built-in models, and how its models and keys are
// checked. Built once, shared read-only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kiv-speech/providers/catalog_records.h"
#include "kiv-speech/providers/model_filters.h"

namespace kiv::speech {

enum class ChatApi : std::uint8_t {
  Anthropic = 0,
  DeviceHelper = 1,
  Gateway = 2,
  Unsupported = 3,
  OpenAiCompatible = 4,
};

enum class TranscriptionApi : std::uint8_t {
  AppleSpeech = 0,
  AssemblyAi = 1,
  AzureOpenAi = 2,
  Cloudflare = 3,
  Auto = 4,
  Deepgram = 5,
  ElevenLabs = 6,
  Gateway = 7,
  // 8 is no style
  OpenAiCompatible = 9,
  Sarvam = 10,
  Soniox = 11,
  Local = 12,
  Xai = 13,
};

enum class AuthKind : std::uint8_t { Bearer = 0, Header = 1, None = 2, Token = 3 };

using TextPair = std::pair<std::string, std::string>;

struct AuthSpec {
  AuthKind kind = AuthKind::None;
  bool key_optional = false;
  std::string header_name{};
  std::vector<TextPair> extra_headers{};
};

struct ChatOptions {
  std::optional<std::string> max_tokens_param{};
  bool send_temperature = false;
};

enum class ModelListKind : std::uint8_t { Gateway = 0, OllamaTags = 1, OpenAiList = 2, None = 3 };

struct ModelListSpec {
  ModelListKind kind = ModelListKind::None;
  bool send_key = false;
  ModelFilter chat_filter = nullptr;
  ModelFilter transcription_filter = nullptr;
  std::string path{};
};

// `Get`: a target starting with "/" is appended to the filled base URL, any
// other target is a URL template of its own. `Probe`: a minimal request of
// the step.
struct KeyCheck {
  enum class Kind : std::uint8_t { Get, Probe };
  Kind kind = Kind::Get;
  std::string target{};
  Step step = Step::cleanup;
};

template <class Api>
struct StepModels {
  std::string default_model{};
  std::vector<ModelOption> models{};
  Api api{};
};

struct ProviderInfo {
  std::string id{};
  std::string name{};
  std::optional<std::string> name_key{};
  std::string detail_key{};
  std::string color{};
  std::string mark{};
  std::string base_url{};
  std::vector<CredentialField> fields{};
  AuthSpec auth{};
  std::vector<TextPair> fixed_headers{};
  std::optional<StepModels<ChatApi>> cleanup{};
  std::optional<StepModels<TranscriptionApi>> transcription{};
  std::optional<ChatOptions> chat_options{};
  ModelListSpec model_list{};
  std::optional<KeyCheck> key_check{};
  bool uses_deployments = false;
  bool is_local = false;
  bool unavailable = false;
};

// Where each provider's API lives: provider id -> origin ("https://host" or
// "http://127.0.0.1:port"). "bedrock" holds a template with "{region}".
// Tests point every provider at a loopback server through this table.
using ProviderHosts = std::map<std::string, std::string, std::less<>>;
const ProviderHosts& default_provider_hosts();

// A catalogue whose API addresses come from `hosts`; ids missing from the
// table keep their default host.
std::vector<ProviderInfo> build_provider_catalog(const ProviderHosts& hosts);

// The program's catalogue, built on first use with the default hosts.
const std::vector<ProviderInfo>& provider_catalog();
const ProviderInfo* find_provider(std::string_view id);
const ProviderInfo* find_provider_in(const std::vector<ProviderInfo>& catalog, std::string_view id);

// The option's display name when it has none of its own: the text after the
// last "/", or the whole id.
std::string model_display_name(std::string_view id);

}  // namespace kiv::speech
