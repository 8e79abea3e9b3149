/*
 * Builds the table of speech and clean-up providers and offers look-ups over it. Small helpers
 * make the parts of an entry, and two functions append the local and then the cloud entries, with
 * base URLs taken from a host map that a caller can override. The shared table is built once from
 * the default hosts and never freed, so pointers into it stay valid. Names in braces, such as
 * {region}, stay in the URLs until fill_url_template replaces them with credential values.
 */
#include "kiv-speech/providers/provider_catalog.h"

#include "kiv-speech/local/local_model.h"
#include "kiv-speech/providers/credential_checks.h"

namespace kiv::speech {
namespace {

// Goes into fetched_at of each price that priced() makes, so this one value has to hold for all
// the list prices below.
constexpr const char* kListPriceDate = "2026-10-29";

// A partial map is enough, since ids it lacks fall back to the defaults. The second look-up is
// dereferenced without a test, so such an id must be a key of default_provider_hosts().
std::string host_of(const ProviderHosts& hosts, std::string_view id) {
  if (auto it = hosts.find(id); it != hosts.end()) return it->second;
  return default_provider_hosts().find(id)->second;
}

// An option given as an id only takes its display name from the id.
ModelOption option(std::string id) {
  ModelOption out;
  // The name is derived before the next line moves id away.
  out.name = model_display_name(id);
  out.id = std::move(id);
  return out;
}

ModelOption named(std::string id, std::string name) {
  ModelOption out;
  out.id = std::move(id);
  out.name = std::move(name);
  return out;
}

// The price is per minute, so hourly list prices are divided at the call: 0.04 / 60 gives about
// 0.00067. Without a third argument the price carries no minimum.
ModelOption priced(ModelOption model, double per_minute, std::optional<double> minimum = {}) {
  ModelPrice price;
  price.per_minute = per_minute;
  price.minimum = minimum;
  price.fetched_at = kListPriceDate;
  price.source = "list";
  model.price = std::move(price);
  return model;
}

std::vector<ModelOption> options(std::initializer_list<const char*> ids) {
  std::vector<ModelOption> out;
  for (const char* id : ids) out.push_back(option(id));
  return out;
}

// The default is not checked against models, and either may be empty: the gateway entry names a
// default with no list, and ollama has neither.
StepModels<ChatApi> chat(std::string default_model, ChatApi api,
                         std::vector<ModelOption> models = {}) {
  return {std::move(default_model), std::move(models), api};
}

StepModels<TranscriptionApi> speech(std::string default_model, TranscriptionApi api,
                                    std::vector<ModelOption> models = {}) {
  return {std::move(default_model), std::move(models), api};
}

// When the first flag is false, max_tokens_param keeps the default that ChatOptions gives it; the
// flag chooses a parameter name and does not switch a limit on or off.
ChatOptions chat_options(bool max_tokens, bool temperature) {
  ChatOptions out;
  if (max_tokens) out.max_tokens_param = "max_tokens";
  out.send_temperature = temperature;
  return out;
}

// With Bearer, auth_headers leaves out the Authorization header when the key is empty, which is
// what makes an optional key workable.
AuthSpec bearer(bool key_optional = false) {
  return {AuthKind::Bearer, key_optional, {}, {}};
}
// The extra headers are written before the key header in auth_headers, so the key wins if both use
// the same name.
AuthSpec header(std::string name, std::vector<TextPair> extra = {}) {
  return {AuthKind::Header, false, std::move(name), std::move(extra)};
}

// A null filter means that the entry supplies no id test for that step. Turn send_key off only for
// a list that can be read without the key, as for lmstudio and openrouter.
ModelListSpec openai_list(bool send_key, ModelFilter chat_filter = nullptr,
                          ModelFilter transcription_filter = nullptr) {
  return {ModelListKind::OpenAiList, send_key, chat_filter, transcription_filter, "/models"};
}
// There is then no list request on which a key could be tried, so each entry that uses this sets a
// key_check of its own.
ModelListSpec no_list() {
  return {ModelListKind::None, false, nullptr, nullptr, {}};
}

// The target is either a path below the base URL, such as "/user", or a full URL when the check
// lives outside that base, as for cloudflare and fireworks.
KeyCheck get_check(std::string target) {
  return {KeyCheck::Kind::Get, std::move(target), {}};
}
// Names a step in place of a path, so the target stays empty. The bedrock and sarvam entries use
// it, each with the step it offers.
KeyCheck probe(Step step) {
  return {KeyCheck::Kind::Probe, {}, step};
}

// The check matters beyond the input form: fill_url_template runs it again before the value goes
// into a URL.
CredentialField own_field(CredentialKey key, ValueCheck check) {
  return {credential_label_key(key), check, key, false, false};
}

// The detail key is built first because id is moved on the next line; "groq" gives
// "provider.groq.detail". Fields not set here keep their ProviderInfo defaults, and callers fill
// in what differs.
ProviderInfo entry(std::string id, std::string name, std::string mark, std::string color) {
  ProviderInfo info;
  info.detail_key = "provider." + id + ".detail";
  info.id = std::move(id);
  info.name = std::move(name);
  info.mark = std::move(mark);
  info.color = std::move(color);
  return info;
}

// The order of the push_back calls is the order of the catalogue, so the automatic choice comes
// first.
void add_local_entries(std::vector<ProviderInfo>& out, const ProviderHosts& hosts) {
  ProviderInfo automatic = entry("auto", "Automatic", "A", "#0f766e");
  automatic.name_key = "provider.auto.name";
  // Replaces the "provider.auto.detail" key that entry() derived.
  automatic.detail_key = "provider.auto.detail.win";
  ModelOption any = named("auto", "A local model");
  any.name_key = "model.auto.name.win";
  automatic.transcription = speech("auto", TranscriptionApi::Auto, {any});
  automatic.is_local = true;
  out.push_back(std::move(automatic));

  ProviderInfo local = entry("local", "Local models", "L", "#111827");
  local.name_key = "provider.local.name";
  local.detail_key = "provider.local.detail.win";
  std::vector<ModelOption> local_options;
  // The options are copied from local_models(), so a model added there shows up here without a
  // change to this function.
  for (const LocalModel& model : local_models()) {
    ModelOption option = named(model.id, model.name);
    option.languages = model.languages;
    option.recommended = model.recommended;
    option.size_bytes = model.size;
    option.description = ModelDescription{.text = model.description};
    option.engine = "transcribe.cpp";
    local_options.push_back(std::move(option));
  }
  // The default comes from a constant, not from the loop, so kDefaultLocalModelId has to be the id
  // of one of the local models.
  local.transcription =
      speech(std::string(kDefaultLocalModelId), TranscriptionApi::Local, std::move(local_options));
  local.is_local = true;
  out.push_back(std::move(local));

  ProviderInfo ollama = entry("ollama", "Ollama", "\u25C9", "#27272a");
  ollama.base_url = host_of(hosts, "ollama") + "/v1";
  // No model is named, because what is installed differs from one machine to the next; the
  // OllamaTags list kind below is how the models are found.
  ollama.cleanup = chat("", ChatApi::OpenAiCompatible);
  ollama.chat_options = chat_options(true, true);
  ollama.model_list = {ModelListKind::OllamaTags, false, nullptr, nullptr, {}};
  ollama.is_local = true;
  out.push_back(std::move(ollama));

  ProviderInfo lmstudio = entry("lmstudio", "LM Studio", "L", "#4338ca");
  lmstudio.base_url = host_of(hosts, "lmstudio") + "/v1";
  lmstudio.cleanup = chat("", ChatApi::OpenAiCompatible);
  lmstudio.chat_options = chat_options(true, true);
  // The server runs on the user's machine and its entry has no auth set, so the list is requested
  // without a key.
  lmstudio.model_list = openai_list(false);
  lmstudio.is_local = true;
  out.push_back(std::move(lmstudio));

  ProviderInfo duzazareru = entry("duzazareru", "DuzazaReru", "S", "#0f766e");
  ModelOption mini = named("duzazareru-mini", "DuzazaReru Mini (Qwen3.5-0.8B, Q4_K_M)");
  mini.engine = "llama.cpp";
  mini.size_bytes = 542000000;
  // This entry is listed with an Unsupported chat API, no base URL and the unavailable flag set;
  // these belong together and have to change together.
  duzazareru.cleanup = chat("duzazareru-mini", ChatApi::Unsupported, {mini});
  duzazareru.is_local = true;
  duzazareru.unavailable = true;
  out.push_back(std::move(duzazareru));
}

void add_cloud_entries(std::vector<ProviderInfo>& out, const ProviderHosts& hosts) {
  // Covers the common case of a known host, a fixed path and a bearer key. Entries with another
  // scheme overwrite auth afterwards. The id is copied into entry() because host_of still needs
  // it, and that id must have a host in the map.
  auto cloud = [&](std::string id, std::string name, std::string mark, std::string color,
                   std::string path) {
    ProviderInfo info = entry(id, std::move(name), std::move(mark), std::move(color));
    info.base_url = host_of(hosts, id) + path;
    info.auth = bearer();
    return info;
  };

  ProviderInfo gateway = cloud("gateway", "Vercel AI Gateway", "\u25B2", "#000000", "/v1");
  // The list below is marked as readable without a key, so it cannot show whether a key works;
  // this path does.
  gateway.key_check = get_check("/credits");
  gateway.model_list = {ModelListKind::Gateway, false, nullptr, nullptr, {}};
  gateway.cleanup = chat("alibaba/qwen3.7-flash", ChatApi::Gateway);
  gateway.transcription =
      speech("microsoft/mai-transcribe-2", TranscriptionApi::Gateway,
             {priced(named("openai/gpt-4o-transcribe", "GPT-4o Transcribe"), 0.006),
              priced(named("openai/gpt-4o-mini-transcribe", "GPT-4o mini Transcribe"), 0.003)});
  out.push_back(std::move(gateway));

  ProviderInfo openai = cloud("openai", "OpenAI", "O", "#10a37f", "/v1");
  // One listing serves both steps: the two filters sort its ids into chat and transcription
  // models.
  openai.model_list = openai_list(true, openai_chat_model, openai_transcription_model);
  openai.cleanup =
      chat("gpt-5-mini", ChatApi::OpenAiCompatible, options({"gpt-5-mini", "gpt-5-nano"}));
  openai.transcription = speech("gpt-4o-transcribe", TranscriptionApi::OpenAiCompatible,
                                {priced(option("gpt-4o-transcribe"), 0.006),
                                 priced(option("gpt-4o-mini-transcribe"), 0.003)});
  // OpenAI's reasoning models refuse max_tokens and a custom temperature in chat completions,
  // hence both flags are off.
  openai.chat_options = chat_options(false, false);
  out.push_back(std::move(openai));

  ProviderInfo anthropic = cloud("anthropic", "Anthropic", "A", "#c96442", "/v1");
  // Replaces the bearer scheme set by cloud(). Anthropic's API expects the key in x-api-key and a
  // version header with each request.
  anthropic.auth = header("x-api-key", {{"anthropic-version", "2023-06-01"}});
  // Only a chat filter is given, as the entry has no transcription step.
  anthropic.model_list = openai_list(true, anthropic_chat_model);
  anthropic.cleanup =
      chat("claude-haiku-5-5", ChatApi::Anthropic, {named("claude-haiku-5-5", "Claude Haiku 5.5")});
  out.push_back(std::move(anthropic));

  // The path leads to Google's OpenAI-compatible interface, which is why the plain OpenAiList and
  // OpenAiCompatible kinds fit; the list is then read at "/v1beta/openai/models".
  ProviderInfo gemini = cloud("gemini", "Google Gemini", "G", "#1a73e8", "/v1beta/openai");
  gemini.model_list = openai_list(true, gemini_chat_model);
  gemini.cleanup = chat("gemini-flash-lite-latest", ChatApi::OpenAiCompatible,
                        {named("gemini-flash-lite-latest", "Gemini Flash-Lite"),
                         named("gemini-flash-latest", "Gemini Flash")});
  gemini.chat_options = chat_options(false, true);
  out.push_back(std::move(gemini));

  ProviderInfo groq = cloud("groq", "Groq", "G", "#f55036", "/openai/v1");
  groq.model_list = openai_list(true, groq_chat_model, groq_transcription_model);
  groq.cleanup = chat("llama-3.3-70b-versatile", ChatApi::OpenAiCompatible,
                      options({"llama-3.3-70b-versatile", "llama-3.1-8b-instant"}));
  // Both prices carry a minimum of 10; the first is an hourly price brought down to a minute, the
  // second is already per minute.
  groq.transcription = speech("whisper-large-v3-turbo", TranscriptionApi::OpenAiCompatible,
                              {priced(option("whisper-large-v3-turbo"), 0.04 / 60, 10),
                               priced(option("whisper-large-v3"), 0.00185, 10)});
  groq.chat_options = chat_options(true, true);
  out.push_back(std::move(groq));

  ProviderInfo mistral = cloud("mistral", "Mistral", "M", "#fa520f", "/v1");
  mistral.model_list = openai_list(true, mistral_chat_model, mistral_transcription_model);
  mistral.cleanup = chat("mistral-small-latest", ChatApi::OpenAiCompatible,
                         {named("mistral-small-latest", "Mistral Small")});
  mistral.transcription = speech("voxtral-mini-latest", TranscriptionApi::OpenAiCompatible,
                                 {priced(named("voxtral-mini-latest", "Voxtral Mini"), 0.0035)});
  mistral.chat_options = chat_options(true, true);
  out.push_back(std::move(mistral));

  ProviderInfo openrouter = cloud("openrouter", "OpenRouter", "R", "#6467f2", "/api/v1");
  openrouter.fixed_headers = {{"X-Title", "Kiv"}};
  // The model list is requested without the key and so proves nothing about it, hence a separate
  // path for the check.
  openrouter.key_check = get_check("/key");
  openrouter.model_list = openai_list(false);
  // named() keeps the vendor prefix in the label; option() would have cut this id to
  // "gpt-4o-mini".
  openrouter.cleanup = chat("openai/gpt-4o-mini", ChatApi::OpenAiCompatible,
                            {named("openai/gpt-4o-mini", "openai/gpt-4o-mini")});
  openrouter.chat_options = chat_options(true, true);
  out.push_back(std::move(openrouter));

  ProviderInfo deepgram = cloud("deepgram", "Deepgram", "D", "#13ef93", "/v1");
  // Makes auth_headers send the key as "Authorization: Token" followed by the key, in place of
  // "Bearer".
  deepgram.auth = {AuthKind::Token, false, {}, {}};
  deepgram.key_check = get_check("/projects");
  deepgram.model_list = no_list();
  deepgram.transcription =
      speech("nova-3", TranscriptionApi::Deepgram,
             {priced(named("nova-3", "Nova-3"), 0.0043), named("nova-2", "Nova-2")});
  out.push_back(std::move(deepgram));

  ProviderInfo elevenlabs = cloud("elevenlabs", "ElevenLabs", "11", "#18181b", "/v1");
  elevenlabs.auth = header("xi-api-key");
  elevenlabs.key_check = get_check("/user");
  elevenlabs.model_list = no_list();
  // An hourly price again: 0.22 / 60 is about 0.0037 a minute.
  elevenlabs.transcription = speech("scribe_v2", TranscriptionApi::ElevenLabs,
                                    {priced(named("scribe_v2", "Scribe v2"), 0.22 / 60)});
  out.push_back(std::move(elevenlabs));

  // Made with entry(), not cloud(), because the whole base URL comes from the user and the host
  // map has no key for it.
  ProviderInfo custom = entry("custom", "Custom (OpenAI-compatible)", "{}", "#52525b");
  custom.name_key = "provider.custom.name";
  // The name in braces has to equal the credential_key_name of the field below, or
  // fill_url_template reports the value as missing.
  custom.base_url = "{baseUrl}";
  // Many self-hosted servers need no key, so an empty one is allowed and no Authorization header
  // is sent.
  custom.auth = bearer(true);
  custom.fields = {own_field(CredentialKey::BaseUrl, is_valid_base_url)};
  custom.model_list = openai_list(true);
  custom.cleanup = chat("", ChatApi::OpenAiCompatible);
  custom.transcription = speech("", TranscriptionApi::OpenAiCompatible);
  custom.chat_options = chat_options(true, true);
  out.push_back(std::move(custom));

  ProviderInfo azure = entry("azure", "Azure OpenAI", "Az", "#0078d4");
  // The user gives only the endpoint and the path is fixed here. An endpoint with a trailing slash
  // still joins with a single one, because fill_url_template strips it.
  azure.base_url = "{endpoint}/openai/v1";
  azure.auth = header("api-key");
  azure.fields = {own_field(CredentialKey::Endpoint, is_valid_azure_endpoint)};
  azure.key_check = get_check("/models");
  azure.model_list = no_list();
  azure.cleanup = chat("", ChatApi::OpenAiCompatible);
  azure.transcription = speech("", TranscriptionApi::AzureOpenAi);
  azure.chat_options = chat_options(false, false);
  // On Azure OpenAI a request names the customer's own deployment, not a model, so both defaults
  // above are empty and no list is offered.
  azure.uses_deployments = true;
  out.push_back(std::move(azure));

  ProviderInfo bedrock = cloud("bedrock", "AWS Bedrock", "B", "#232f3e", "/openai/v1");
  // The default host of this entry contains {region}, so this value becomes part of the host name
  // and its check limits which host can be reached.
  bedrock.fields = {own_field(CredentialKey::Region, is_valid_region)};
  // The check is a clean-up step, not a GET on some path, so it depends on a chat model that the
  // account can use.
  bedrock.key_check = probe(Step::cleanup);
  bedrock.model_list = no_list();
  bedrock.cleanup = chat("openai.gpt-oss-20b-1:0", ChatApi::OpenAiCompatible,
                         options({"openai.gpt-oss-20b-1:0", "openai.gpt-oss-120b-1:0",
                                  "qwen.qwen3-32b-v1:0", "deepseek.v3-v1:0"}));
  bedrock.chat_options = chat_options(false, true);
  out.push_back(std::move(bedrock));

  ProviderInfo cloudflare = cloud("cloudflare", "Cloudflare Workers AI", "CF", "#f38020",
                                  "/client/v4/accounts/{accountId}/ai/v1");
  cloudflare.fields = {own_field(CredentialKey::AccountId, is_valid_account_id)};
  // A full URL, because the search sits beside the "/ai/v1" base and not below it. prepare_request
  // expands names in base_url only, so {accountId} has to be filled in before this text is used as
  // full_url.
  cloudflare.key_check = get_check(host_of(hosts, "cloudflare") +
                                   "/client/v4/accounts/{accountId}/ai/models/search?per_page=1");
  cloudflare.model_list = no_list();
  cloudflare.cleanup = chat(
      "@cf/meta/llama-3.3-70b-instruct-fp8-fast", ChatApi::OpenAiCompatible,
      options({"@cf/meta/llama-3.3-70b-instruct-fp8-fast", "@cf/meta/llama-3.1-8b-instruct-fast"}));
  // option() shortens the label to "whisper-large-v3-turbo", while the id keeps the "@cf/openai/"
  // prefix.
  cloudflare.transcription =
      speech("@cf/openai/whisper-large-v3-turbo", TranscriptionApi::Cloudflare,
             {priced(option("@cf/openai/whisper-large-v3-turbo"), 0.0005)});
  cloudflare.chat_options = chat_options(true, true);
  out.push_back(std::move(cloudflare));

  ProviderInfo xai = cloud("xai", "xAI", "x", "#000000", "/v1");
  xai.model_list = openai_list(true, xai_chat_model, xai_transcription_model);
  xai.cleanup = chat("grok-4.20-0309-non-reasoning", ChatApi::OpenAiCompatible,
                     options({"grok-4.20-0309-non-reasoning", "grok-4.3"}));
  xai.transcription = speech("grok-voice-transcribe-2.0", TranscriptionApi::Xai,
                             options({"grok-voice-transcribe-2.0"}));
  xai.chat_options = chat_options(false, true);
  out.push_back(std::move(xai));

  ProviderInfo cerebras = cloud("cerebras", "Cerebras", "C", "#f15a29", "/v1");
  // Without filters, no id test from this catalogue applies to the list.
  cerebras.model_list = openai_list(true);
  cerebras.cleanup = chat("gpt-oss-120b", ChatApi::OpenAiCompatible, options({"gpt-oss-120b"}));
  cerebras.chat_options = chat_options(false, true);
  out.push_back(std::move(cerebras));

  ProviderInfo together = cloud("together", "Together AI", "T", "#0f6fff", "/v1");
  // These two filters lower-case the id first, so a mixed-case "Whisper" is still kept out of chat
  // and accepted for transcription.
  together.model_list = openai_list(true, together_chat_model, together_transcription_model);
  together.cleanup =
      chat("meta-llama/Llama-3.3-70B-Instruct-Turbo", ChatApi::OpenAiCompatible,
           options({"meta-llama/Llama-3.3-70B-Instruct-Turbo", "openai/gpt-oss-120b"}));
  together.transcription = speech("openai/whisper-large-v3", TranscriptionApi::OpenAiCompatible,
                                  options({"openai/whisper-large-v3"}));
  together.chat_options = chat_options(true, true);
  out.push_back(std::move(together));

  ProviderInfo fireworks = cloud("fireworks", "Fireworks AI", "F", "#5019c5", "/inference/v1");
  // The base URL ends in "/inference/v1" but the accounts path hangs directly off the host, so the
  // target is built from the host.
  fireworks.key_check = get_check(host_of(hosts, "fireworks") + "/v1/accounts");
  fireworks.model_list = no_list();
  fireworks.cleanup = chat(
      "accounts/fireworks/models/glm-5p3-flash", ChatApi::OpenAiCompatible,
      options({"accounts/fireworks/models/glm-5p3-flash", "accounts/fireworks/models/qwen3-8b"}));
  fireworks.chat_options = chat_options(false, true);
  out.push_back(std::move(fireworks));

  // With an empty path the base URL is the host itself, and the list is read at "/models".
  ProviderInfo deepseek = cloud("deepseek", "DeepSeek", "DS", "#4d6bfe", "");
  deepseek.model_list = openai_list(true);
  deepseek.cleanup = chat("deepseek-flash", ChatApi::OpenAiCompatible,
                          options({"deepseek-flash", "deepseek-v4-pro"}));
  deepseek.chat_options = chat_options(true, true);
  out.push_back(std::move(deepseek));

  ProviderInfo assemblyai = cloud("assemblyai", "AssemblyAI", "AA", "#2545d3", "/v2");
  // The key goes into the authorization header as it is, with no "Bearer" in front; that is why
  // the Header kind is used for it.
  assemblyai.auth = header("authorization");
  assemblyai.key_check = get_check("/transcript?limit=1");
  assemblyai.model_list = no_list();
  // Only the second model is given a price; the first has none, which differs from a price of
  // zero.
  assemblyai.transcription =
      speech("universal-3-5-pro", TranscriptionApi::AssemblyAi,
             {option("universal-3-5-pro"), priced(option("universal-2"), 0.0025)});
  out.push_back(std::move(assemblyai));

  ProviderInfo soniox = cloud("soniox", "Soniox", "So", "#111111", "/v1");
  soniox.key_check = get_check("/models");
  soniox.model_list = no_list();
  soniox.transcription =
      speech("stt-async-v5", TranscriptionApi::Soniox, {priced(option("stt-async-v5"), 0.1 / 60)});
  out.push_back(std::move(soniox));

  ProviderInfo sarvam = cloud("sarvam", "Sarvam AI", "Sa", "#ff6b00", "");
  sarvam.auth = header("api-subscription-key");
  // The entry offers transcription alone, so that is the step to probe.
  sarvam.key_check = probe(Step::transcription);
  sarvam.model_list = no_list();
  sarvam.transcription = speech("saaras:v4", TranscriptionApi::Sarvam,
                                {priced(option("saaras:v4"), 0.31 / 60), option("saaras:v3")});
  out.push_back(std::move(sarvam));
}

}  // namespace

// A value other than Step::cleanup gives "transcribe", so a new step would need its own branch.
std::string_view step_text(Step step) {
  return step == Step::cleanup ? "cleanup" : "transcribe";
}

// Must hold a key for each id that reaches host_of. The custom and azure entries are absent
// because their hosts come from the credentials. The values are templates, as the {region} one
// shows, and carry no trailing slash, since paths are appended directly.
const ProviderHosts& default_provider_hosts() {
  // Kept for the life of the process, past exit-time destructors, like the catalogue.
  static const ProviderHosts* hosts = new ProviderHosts{
      {"ollama", "http://127.0.0.1:11434"},
      {"lmstudio", "http://127.0.0.1:1234"},
      {"gateway", "https://ai-gateway.vercel.sh"},
      {"openai", "https://api.openai.com"},
      {"anthropic", "https://api.anthropic.com"},
      {"gemini", "https://generativelanguage.googleapis.com"},
      {"groq", "https://api.groq.com"},
      {"mistral", "https://api.mistral.ai"},
      {"openrouter", "https://openrouter.ai"},
      {"deepgram", "https://api.deepgram.com"},
      {"elevenlabs", "https://api.elevenlabs.io"},
      {"bedrock", "https://bedrock-runtime.{region}.amazonaws.com"},
      {"cloudflare", "https://api.cloudflare.com"},
      {"xai", "https://api.x.ai"},
      {"cerebras", "https://api.cerebras.ai"},
      {"together", "https://api.together.xyz"},
      {"fireworks", "https://api.fireworks.ai"},
      {"deepseek", "https://api.deepseek.com"},
      {"assemblyai", "https://api.assemblyai.com"},
      {"soniox", "https://api.soniox.com"},
      {"sarvam", "https://api.sarvam.ai"},
  };
  return *hosts;
}

// Callers may pass other hosts, for example to point a provider at a test server; each call builds
// a new, independent table.
std::vector<ProviderInfo> build_provider_catalog(const ProviderHosts& hosts) {
  std::vector<ProviderInfo> out;
  // Five local and twenty-one cloud entries. The number only saves reallocations, so a stale count
  // does no harm to the result.
  out.reserve(26);
  add_local_entries(out, hosts);
  add_cloud_entries(out, hosts);
  return out;
}

// The static is initialised once even when several threads arrive together, and the table is const
// from then on, so concurrent reads need no lock.
const std::vector<ProviderInfo>& provider_catalog() {
  static const std::vector<ProviderInfo>* catalog =
      new std::vector<ProviderInfo>(build_provider_catalog(default_provider_hosts()));
  return *catalog;
}

// Returns a pointer into the caller's vector, or null for an unknown id. The pointer lasts only
// while that vector lives and is not changed, so do not pass a temporary catalogue. With duplicate
// ids the first entry wins.
const ProviderInfo* find_provider_in(const std::vector<ProviderInfo>& catalog,
                                     std::string_view id) {
  for (const ProviderInfo& info : catalog)
    if (info.id == id) return &info;
  return nullptr;
}

// Searches the shared table, so a result that is not null can be kept for the life of the process.
const ProviderInfo* find_provider(std::string_view id) {
  return find_provider_in(provider_catalog(), id);
}

// Keeps what follows the last slash: "accounts/fireworks/models/qwen3-8b" becomes "qwen3-8b". An
// id without a slash is returned whole, and one that ends in a slash gives an empty name.
std::string model_display_name(std::string_view id) {
  std::size_t slash = id.rfind('/');
  return std::string(slash == std::string_view::npos ? id : id.substr(slash + 1));
}

}  // namespace kiv::speech
