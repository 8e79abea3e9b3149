#pragma once
// The small records that the provider catalogue, the model lists, the price
// and speed caches and the credential forms hand to each other.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::speech {

// The two steps a provider can serve. Stored and sent as these numbers and texts.
enum class Step : std::uint8_t { cleanup = 0, transcription = 1 };
std::string_view step_text(Step step);  // "cleanup" or "transcribe"

// The kind of one credential value; its key name is also the JSON member, the
// stored pair name and the URL template placeholder.
enum class CredentialKey : std::uint8_t {
  AccountId = 0,
  ApiKey = 1,
  BaseUrl = 2,
  Endpoint = 3,
  Region = 4,
};
std::string_view credential_key_name(CredentialKey key);  // "accountId", "apiKey", …
std::string credential_label_key(CredentialKey key);      // "cred.accountId", …

using ValueCheck = bool (*)(std::string_view value);

// One input of a provider's credential form.
struct CredentialField {
  std::string label_key{};
  ValueCheck check = nullptr;
  CredentialKey key = CredentialKey::ApiKey;
  bool optional = false;
  bool secret = false;
};

// Prices in US dollars.
struct ModelPrice {
  std::optional<double> per_minute{};
  std::optional<double> input_per_million{};
  std::optional<double> minimum{};
  std::optional<double> output_per_million{};
  std::string fetched_at{};
  std::string source{};

  bool operator==(const ModelPrice&) const = default;
};

struct ModelSpeed {
  std::optional<double> latency_ms{};
  std::optional<double> realtime{};
  std::optional<double> tokens_per_second{};
  std::string fetched_at{};
  std::string source{};
  std::optional<std::uint32_t> samples{};

  bool operator==(const ModelSpeed&) const = default;
};

struct ModelFacts {
  std::optional<ModelPrice> price{};
  std::optional<ModelSpeed> speed{};
  std::string model_id{};
  std::string provider_id{};
  std::optional<std::vector<std::string>> extra_texts{};

  bool operator==(const ModelFacts&) const = default;
};

struct ModelDescription {
  std::string text{};
  std::optional<std::string> windows_text{};

  bool operator==(const ModelDescription&) const = default;
};

// One selectable model of a provider for a step. Owns its texts; copy freely.
struct ModelOption {
  std::optional<std::uint64_t> size_bytes{};
  std::optional<ModelPrice> price{};
  std::optional<ModelSpeed> speed{};
  std::string id{};
  std::string name{};
  std::optional<std::vector<std::string>> languages{};
  std::optional<ModelDescription> description{};
  std::optional<std::string> min_os_version{};
  std::optional<std::string> name_key{};
  std::optional<std::string> engine{};
  std::optional<bool> recommended{};

  bool operator==(const ModelOption&) const = default;
};

}  // namespace kiv::speech
