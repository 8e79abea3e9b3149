/*
 * Builds the single request that sends a WAV recording to a transcription provider.
 * build_transcription_request picks the path, body and headers by the provider's API, using form
 * fields, raw bytes or base64 inside JSON. Providers whose endpoint can't be reached by adding a
 * path to the base URL get a full URL instead. prepare_request then turns the result and the
 * credentials into the final request. The size check and the upload form are also used by the job
 * protocols.
 */
#include "kiv-speech/providers/transcription_request.h"

#include <cctype>

#include "crypto/base64.h"
#include "kept_regex.h"
#include "kiv-speech/providers/web_url.h"

namespace kiv::speech {
namespace {

// The nullopt marks a plain field; the audio part carries a FormFile there.
http::FormPart text_field(const TextPair& field) {
  return {field.first, field.second, std::nullopt};
}

RequestSpec form_spec(std::vector<http::FormPart> parts) {
  RequestSpec spec;
  spec.body = http::FormBody{std::move(parts)};
  spec.method = "POST";
  return spec;
}

// A pattern that fails to run counts as no match, so the model name is refused.
bool matches(const Regex& pattern, std::string_view text) {
  auto found = pattern.is_match(text);
  return found && *found;
}

// Keeps the primary language in lower case: "en-US" and "EN_us" both give "en". An empty language
// stays empty, which makes the caller choose a detection mode.
std::string deepgram_language(std::string_view language) {
  std::string out(language.substr(0, language.find_first_of("-_")));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string base64_of(std::string_view bytes) {
  return crypto::base64_encode(bytes);
}

}  // namespace

// A recording of exactly kUploadLimit bytes still passes.
std::optional<SpeechError> check_upload_size(std::string_view wav) {
  if (wav.size() > kUploadLimit) return SpeechError::message("Recording is too long to upload");
  return std::nullopt;
}

// Parts keep their order: the `before` fields, the audio, then the `after` fields. The audio bytes
// are copied, so the form doesn't depend on `wav` staying alive.
std::vector<http::FormPart> build_upload_form(const std::vector<TextPair>& before,
                                              std::string_view wav,
                                              const std::vector<TextPair>& after) {
  std::vector<http::FormPart> parts;
  for (const TextPair& field : before) parts.push_back(text_field(field));
  parts.push_back({"file", std::string(wav), http::FormFile{"audio.wav", "audio/wav"}});
  for (const TextPair& field : after) parts.push_back(text_field(field));
  return parts;
}

// `language` is used for Deepgram alone; the other requests don't carry it. Fails when the
// recording is too large, the provider has no supported API, the model name doesn't fit the URL it
// goes into, or the base URL can't be filled in or parsed.
SpeechResult<http::PreparedRequest> build_transcription_request(const ProviderInfo& provider,
                                                                const Credentials& credentials,
                                                                std::string_view model,
                                                                std::string_view wav,
                                                                std::string_view language) {
  if (auto too_long = check_upload_size(wav)) return std::unexpected(*too_long);
  auto unsupported = [&] {
    return std::unexpected(
        SpeechError::message(provider.name + " transcription is not supported yet"));
  };
  if (!provider.transcription) return unsupported();

  std::string m(model);
  RequestSpec spec;
  std::string path;
  switch (provider.transcription->api) {
    case TranscriptionApi::OpenAiCompatible:
      path = "/audio/transcriptions";
      spec = form_spec(build_upload_form({}, wav, {{"model", m}}));
      break;
    case TranscriptionApi::ElevenLabs:
      path = "/speech-to-text";
      spec = form_spec(build_upload_form({}, wav, {{"model_id", m}}));
      break;
    case TranscriptionApi::Sarvam:
      path = "/speech-to-text";
      spec = form_spec(build_upload_form({}, wav, {{"language_code", "unknown"}, {"model", m}}));
      break;
    case TranscriptionApi::Xai:
      path = "/stt";
      // The model goes before the audio here, while the other forms that name a model put it
      // after.
      spec = form_spec(build_upload_form({{"model", m}}, wav, {}));
      break;
    case TranscriptionApi::Deepgram: {
      path = "/listen";
      spec.method = "POST";
      spec.query = {{"model", m}, {"punctuate", "true"}, {"smart_format", "true"}};
      std::string part = deepgram_language(language);
      // One language setting is sent in each case. A known language wins; without one, nova-2 and
      // nova-3 models get "multi" and other models are asked to detect the language.
      if (!part.empty())
        spec.query.emplace_back("language", part);
      else if (m.starts_with("nova-2") || m.starts_with("nova-3"))
        spec.query.emplace_back("language", "multi");
      else
        spec.query.emplace_back("detect_language", "true");
      spec.body = http::BytesBody{std::string(wav)};
      spec.headers = {{"Content-Type", "audio/wav"}};
      break;
    }
    case TranscriptionApi::AzureOpenAi: {
      // The model is the deployment name and becomes a path segment, so its characters and length
      // are limited. The pattern lets dots through, hence the separate test that refuses names
      // such as "a..b".
      if (!matches(KIV_KEPT_REGEX("^[A-Za-z0-9][A-Za-z0-9_.-]{0,63}$"), m) ||
          m.find("..") != std::string::npos)
        return std::unexpected(SpeechError::message("Pick a " + provider.name + " deployment"));
      auto base = fill_url_template(provider, provider.base_url, credentials);
      if (!base) return std::unexpected(base.error());
      // Just the scheme, host and port of the base URL are kept, so a path the user typed there is
      // dropped.
      std::optional<WebUrl> url = parse_web_url(*base);
      std::optional<std::string> origin = url ? url->origin() : std::nullopt;
      if (!origin) return std::unexpected(SpeechError::message("Invalid URL: " + *base));
      // The form has no model field because the path already names the deployment.
      spec = form_spec(build_upload_form({}, wav, {}));
      spec.full_url =
          *origin + "/openai/deployments/" + encode_uri_component(m) + "/audio/transcriptions";
      spec.query = {{"api-version", "2025-04-01-preview"}};
      break;
    }
    case TranscriptionApi::Cloudflare: {
      // The name goes into the URL unescaped, because its slashes must stay path separators. The
      // pattern therefore demands "@cf/", two non-empty parts and no character that would start a
      // query or fragment.
      if (!matches(KIV_KEPT_REGEX("^@cf/[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+$"), m))
        return std::unexpected(
            SpeechError::message(provider.name + " model is not a Workers AI model"));
      auto base = fill_url_template(provider, provider.base_url, credentials);
      if (!base) return std::unexpected(base.error());
      std::string trimmed = *base;
      // Models are run beside the "/v1" path and not under it: a base ending in "/ai/v1" becomes
      // "/ai", and "/run/" plus the model is added.
      if (trimmed.size() > 2 && trimmed.ends_with("/v1")) trimmed.resize(trimmed.size() - 3);
      json::Json body = json::Json::object();
      body["audio"] = base64_of(wav);
      body["vad_filter"] = true;
      spec = json_request_spec(body);
      spec.full_url = trimmed + "/run/" + m;
      break;
    }
    case TranscriptionApi::Gateway: {
      // The gateway's transcription endpoint lies on the host of its API.
      auto base = fill_url_template(provider, provider.base_url, credentials);
      if (!base) return std::unexpected(base.error());
      std::optional<WebUrl> url = parse_web_url(*base);
      std::optional<std::string> origin = url ? url->origin() : std::nullopt;
      if (!origin) return std::unexpected(SpeechError::message("Invalid URL: " + *base));
      json::Json body = json::Json::object();
      body["audio"] = base64_of(wav);
      body["mediaType"] = "audio/wav";
      spec.method = "POST";
      spec.full_url = *origin + "/v4/ai/transcription-model";
      // The model travels in a header; the JSON body holds the audio and its media type.
      spec.headers = {{"Content-Type", "application/json"},
                      {"ai-gateway-protocol-version", "0.0.1"},
                      {"ai-model-id", m},
                      {"ai-transcription-model-specification-version", "4"}};
      spec.body = http::TextBody{json::dump_json(body)};
      break;
    }
    // Reached by an API value that has no case above.
    default:
      return unsupported();
  }
  // With a full URL set, the path is passed empty so that only one of the two names the target.
  return prepare_request(provider, credentials, spec.full_url ? std::string_view{} : path, spec);
}

}  // namespace kiv::speech
