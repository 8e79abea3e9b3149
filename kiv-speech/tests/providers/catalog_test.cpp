#include <gtest/gtest.h>

#include "kiv-speech/local/local_model.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/provider_catalog.h"

namespace kiv::speech {
namespace {

std::vector<std::string> ids_where(bool (*keep)(const ProviderInfo&)) {
  std::vector<std::string> out;
  for (const ProviderInfo& info : provider_catalog())
    if (keep(info)) out.push_back(info.id);
  return out;
}

TEST(ProviderCatalog, HoldsTheTwentySixEntriesInOrder) {
  std::vector<std::string> all = ids_where([](const ProviderInfo&) { return true; });
  EXPECT_EQ(all, (std::vector<std::string>{
                     "auto",     "local",      "ollama",   "lmstudio",  "duzazareru", "gateway",
                     "openai",   "anthropic",  "gemini",   "groq",      "mistral",    "openrouter",
                     "deepgram", "elevenlabs", "custom",   "azure",     "bedrock",    "cloudflare",
                     "xai",      "cerebras",   "together", "fireworks", "deepseek",   "assemblyai",
                     "soniox",   "sarvam"}));
  EXPECT_EQ(&provider_catalog(), &provider_catalog());  // one shared list
}

TEST(ProviderCatalog, ListsTheStepsOfEachProvider) {
  EXPECT_EQ(ids_where([](const ProviderInfo& p) { return p.transcription.has_value(); }),
            (std::vector<std::string>{"auto", "local", "gateway", "openai", "groq", "mistral",
                                      "deepgram", "elevenlabs", "custom", "azure", "cloudflare",
                                      "xai", "together", "assemblyai", "soniox", "sarvam"}));
  EXPECT_EQ(ids_where([](const ProviderInfo& p) { return p.cleanup.has_value(); }),
            (std::vector<std::string>{"ollama", "lmstudio", "duzazareru", "gateway", "openai",
                                      "anthropic", "gemini", "groq", "mistral", "openrouter",
                                      "custom", "azure", "bedrock", "cloudflare", "xai", "cerebras",
                                      "together", "fireworks", "deepseek"}));
  EXPECT_EQ(ids_where([](const ProviderInfo& p) { return p.uses_deployments; }),
            (std::vector<std::string>{"azure"}));
  EXPECT_EQ(ids_where([](const ProviderInfo& p) { return !p.fixed_headers.empty(); }),
            (std::vector<std::string>{"openrouter"}));
  EXPECT_EQ(ids_where([](const ProviderInfo& p) { return p.unavailable; }),
            (std::vector<std::string>{"duzazareru"}));
}

TEST(ProviderCatalog, FindsEntriesByExactIdOnly) {
  ASSERT_NE(find_provider("custom"), nullptr);
  EXPECT_EQ(find_provider("custom")->name, "Custom (OpenAI-compatible)");
  for (const char* missing : {"Custom", "", "google", "Gemini"})
    EXPECT_EQ(find_provider(missing), nullptr) << missing;
}

TEST(ProviderCatalog, KeepsTheTablesFacts) {
  const ProviderInfo& openrouter = *find_provider("openrouter");
  EXPECT_EQ(openrouter.base_url, "https://openrouter.ai/api/v1");
  EXPECT_EQ(openrouter.fixed_headers, (std::vector<TextPair>{{"X-Title", "Kiv"}}));
  EXPECT_FALSE(openrouter.model_list.send_key);

  const ProviderInfo& anthropic = *find_provider("anthropic");
  EXPECT_EQ(anthropic.auth.kind, AuthKind::Header);
  EXPECT_EQ(anthropic.auth.header_name, "x-api-key");
  EXPECT_EQ(anthropic.auth.extra_headers,
            (std::vector<TextPair>{{"anthropic-version", "2023-06-01"}}));
  EXPECT_EQ(anthropic.cleanup->api, ChatApi::Anthropic);
  EXPECT_EQ(anthropic.model_list.chat_filter, &anthropic_chat_model);
  EXPECT_EQ(anthropic.model_list.transcription_filter, nullptr);

  EXPECT_EQ(find_provider("azure")->base_url, "{endpoint}/openai/v1");
  EXPECT_EQ(find_provider("custom")->base_url, "{baseUrl}");
  EXPECT_EQ(find_provider("cloudflare")->base_url,
            "https://api.cloudflare.com/client/v4/accounts/{accountId}/ai/v1");
  EXPECT_EQ(
      find_provider("cloudflare")->key_check->target,
      "https://api.cloudflare.com/client/v4/accounts/{accountId}/ai/models/search?per_page=1");
  EXPECT_EQ(find_provider("bedrock")->key_check->kind, KeyCheck::Kind::Probe);
  EXPECT_EQ(find_provider("ollama")->base_url, "http://127.0.0.1:11434/v1");
  EXPECT_EQ(find_provider("deepgram")->auth.kind, AuthKind::Token);
  EXPECT_EQ(find_provider("local")->transcription->default_model,
            "didoz-computer/parakeet-tdt-0.6b-v3-gguf");
  EXPECT_EQ(find_provider("auto")->detail_key, "provider.auto.detail.win");
  EXPECT_EQ(find_provider("ollama")->mark, "\u25C9");
  EXPECT_EQ(find_provider("xai")->transcription->api, TranscriptionApi::Xai);
  EXPECT_EQ(static_cast<int>(TranscriptionApi::Xai), 13);
  EXPECT_EQ(find_provider("groq")->chat_options->max_tokens_param, "max_tokens");
  EXPECT_FALSE(find_provider("openai")->chat_options->send_temperature);
  EXPECT_FALSE(find_provider("anthropic")->chat_options.has_value());
}

TEST(ProviderCatalog, NamesOptionsAfterTheLastSlashUnlessNamed) {
  auto option_name = [](std::string_view provider, std::string_view id) {
    const ProviderInfo& p = *find_provider(provider);
    for (const auto* models : {p.cleanup ? &p.cleanup->models : nullptr,
                               p.transcription ? &p.transcription->models : nullptr}) {
      if (!models) continue;
      for (const ModelOption& o : *models)
        if (o.id == id) return o.name;
    }
    return std::string("<missing>");
  };
  EXPECT_EQ(option_name("cloudflare", "@cf/meta/llama-3.1-8b-instruct-fast"),
            "llama-3.1-8b-instruct-fast");
  EXPECT_EQ(option_name("bedrock", "qwen.qwen3-32b-v1:0"), "qwen.qwen3-32b-v1:0");
  EXPECT_EQ(option_name("together", "meta-llama/Llama-3.3-70B-Instruct-Turbo"),
            "Llama-3.3-70B-Instruct-Turbo");
  EXPECT_EQ(option_name("openrouter", "openai/gpt-4o-mini"), "openai/gpt-4o-mini");
  EXPECT_EQ(option_name("gateway", "openai/gpt-4o-transcribe"), "GPT-4o Transcribe");
  EXPECT_EQ(option_name("deepgram", "nova-3"), "Nova-3");
}

TEST(ProviderCatalog, CarriesTheListPrices) {
  int minimums = 0;
  for (const ProviderInfo& p : provider_catalog()) {
    if (!p.transcription) continue;
    for (const ModelOption& o : p.transcription->models) {
      if (!o.price) continue;
      EXPECT_EQ(o.price->fetched_at, "2026-10-29");
      EXPECT_EQ(o.price->source, "list");
      EXPECT_FALSE(o.price->input_per_million.has_value());
      if (o.price->minimum) {
        ++minimums;
        EXPECT_EQ(p.id, "groq");
        EXPECT_EQ(*o.price->minimum, 10);
      }
    }
  }
  EXPECT_EQ(minimums, 2);
  const ModelOption& turbo = find_provider("groq")->transcription->models[0];
  EXPECT_EQ(*turbo.price->per_minute, 0.04 / 60);
  const ModelOption& universal = find_provider("assemblyai")->transcription->models[1];
  EXPECT_EQ(universal.id, "universal-2");
  EXPECT_EQ(*universal.price->per_minute, 0.0025);
  EXPECT_FALSE(find_provider("assemblyai")->transcription->models[0].price.has_value());
}

TEST(ProviderCatalog, TakesItsHostsFromTheTable) {
  ProviderHosts hosts = {{"openai", "http://127.0.0.1:9"}, {"fireworks", "https://fw.test"}};
  std::vector<ProviderInfo> catalog = build_provider_catalog(hosts);
  EXPECT_EQ(find_provider_in(catalog, "openai")->base_url, "http://127.0.0.1:9/v1");
  EXPECT_EQ(find_provider_in(catalog, "fireworks")->key_check->target,
            "https://fw.test/v1/accounts");
  EXPECT_EQ(find_provider_in(catalog, "groq")->base_url, "https://api.groq.com/openai/v1");
}

// --- model filters ---------------------------------------------------------------

struct FilterCase {
  ModelFilter filter;
  const char* name;
  std::vector<const char*> accepted;
  std::vector<const char*> refused;
};

TEST(ModelFilters, SortFetchedIdsIntoSteps) {
  const FilterCase cases[] = {
      {openai_chat_model,
       "openai chat",
       {"gpt-4o-mini", "gpt-5-nano", "chatgpt-4o-latest", "o1", "o3-mini", "o4-mini"},
       {"gpt-4o-transcribe", "gpt-4o-mini-tts", "gpt-image-1", "gpt-realtime",
        "gpt-4o-audio-preview", "gpt-4o-search-preview", "o4-mini-deep-research",
        "omni-moderation-latest", "text-embedding-3-small", "whisper-1", ""}},
      {openai_transcription_model,
       "openai transcription",
       {"whisper-1", "gpt-4o-transcribe", "gpt-4o-mini-transcribe"},
       {"gpt-4o"}},
      {anthropic_chat_model, "anthropic", {"claude-haiku-5-5"}, {"Claude-x", "claude"}},
      {gemini_chat_model, "gemini", {"gemini-2.5-flash", "models/gemini-pro"}, {"gemma-3-27b-it"}},
      {groq_chat_model,
       "groq chat",
       {"llama-3.3-70b-versatile"},
       {"whisper-large-v3", "playai-tts", "meta-llama/llama-guard-4-12b", "canopylabs/orpheus-v1"}},
      {groq_transcription_model, "groq transcription", {"whisper-large-v3"}, {"llama-3.3-70b"}},
      {mistral_chat_model,
       "mistral chat",
       {"mistral-small-latest"},
       {"voxtral-small-latest", "mistral-embed", "mistral-ocr-latest",
        "mistral-moderation-latest"}},
      {mistral_transcription_model,
       "mistral transcription",
       {"voxtral-mini-latest", "voxtral-small-latest"},
       {"mistral-small"}},
      {xai_chat_model,
       "xai chat",
       {"grok-4.3"},
       {"grok-2-image-1212", "grok-imagine-video", "grok-voice-transcribe-2.0", "x-grok-4"}},
      {xai_transcription_model, "xai transcription", {"grok-voice-transcribe-2.0"}, {"grok-4.3"}},
      {together_chat_model,
       "together chat",
       {"meta-llama/Llama-3.3-70B-Instruct-Turbo"},
       {"BAAI/bge-large-en-v1.5", "black-forest-labs/FLUX.1-schnell", "openai/whisper-large-v3"}},
      {together_transcription_model,
       "together transcription",
       {"openai/whisper-large-v3", "x/Whisper-Large"},
       {"meta-llama/Llama-3.3-70B"}},
  };
  for (const FilterCase& c : cases) {
    for (const char* id : c.accepted) EXPECT_TRUE(c.filter(id)) << c.name << ": " << id;
    for (const char* id : c.refused) EXPECT_FALSE(c.filter(id)) << c.name << ": " << id;
  }
}

// --- credential checks --------------------------------------------------------------

struct CheckCase {
  ValueCheck check;
  const char* name;
  std::vector<std::string> valid;
  std::vector<std::string> invalid;
};

TEST(CredentialChecks, AcceptOnlyWellFormedValues) {
  const CheckCase cases[] = {
      {is_valid_api_key,
       "api key",
       {"12345678", std::string(4096, 'k'), "sk-test_ABC!~"},
       {"1234567", std::string(4097, 'k'), "abcd efgh", "abcd\u00e9fgh", "abcdefgh\n", ""}},
      {is_valid_region,
       "region",
       {"us-east-1", "ap-southeast-2"},
       {"US-EAST-1", "us-east-10", "useast-1", "us-1", "us-east-1\n"}},
      {is_valid_account_id,
       "account id",
       {std::string(32, 'a'), std::string(32, 'F'), "0123456789abcdefABCDEF0123456789"},
       {std::string(31, 'a'), std::string(33, 'a'), std::string(31, 'a') + "g"}},
      {is_valid_base_url,
       "base url",
       {"https://api.example.com:8443/v1", "https://example.com", "http://localhost",
        "http://localhost:8080/v1", "HTTP://127.0.0.1:1234/v1", "http://[::1]:11434"},
       {"http://192.168.1.10/v1", "https://example.com/v1?x=1", "https://", "https://u@h.com",
        "https://a.com/v 1", "https://a.com#frag", "https://a.com\n"}},
      {is_valid_azure_endpoint,
       "azure endpoint",
       {"https://my-res.openai.azure.com", "https://MyRes.cognitiveservices.azure.com/",
        "https://r2.services.ai.azure.com"},
       {"https://x.openai.azure.com", "http://my-res.openai.azure.com",
        "https://-x.openai.azure.com", "https://my-res.example.com",
        "https://my-res.openai.azure.com/v1"}},
      {is_valid_model_id,
       "model id",
       {"gpt-4o-mini", "@cf/meta/llama-3.3-70b-instruct-fp8-fast", "openai.gpt-oss-20b-1:0",
        "accounts/fireworks/models/qwen3-8b", std::string(200, 'm')},
       {"-x", "a..b", "a//b", "", std::string(201, 'm'), "a b"}},
      {is_valid_deployment_name,
       "deployment",
       {"gpt-4o-prod", "my.deploy", std::string(64, 'd')},
       {"my..dep", "my deployment", "/dep", std::string(65, 'd'), "-x"}},
  };
  for (const CheckCase& c : cases) {
    for (const std::string& v : c.valid) EXPECT_TRUE(c.check(v)) << c.name << ": " << v;
    for (const std::string& v : c.invalid) EXPECT_FALSE(c.check(v)) << c.name << ": " << v;
  }
}

TEST(CredentialChecks, BuildEachProvidersForm) {
  auto form = [](std::string_view id) {
    std::vector<std::string> out;
    for (const CredentialField& f : credential_fields(*find_provider(id)))
      out.push_back(std::string(credential_key_name(f.key)) + (f.optional ? "?" : "") +
                    (f.secret ? "*" : ""));
    return out;
  };
  EXPECT_EQ(form("custom"), (std::vector<std::string>{"baseUrl", "apiKey?*"}));
  EXPECT_EQ(form("azure"), (std::vector<std::string>{"endpoint", "apiKey*"}));
  EXPECT_EQ(form("openai"), (std::vector<std::string>{"apiKey*"}));
  EXPECT_EQ(form("cloudflare"), (std::vector<std::string>{"accountId", "apiKey*"}));
  EXPECT_TRUE(form("ollama").empty());
  EXPECT_TRUE(form("auto").empty());
  EXPECT_EQ(credential_fields(*find_provider("bedrock"))[0].label_key, "cred.region");
}

std::vector<std::pair<std::string, std::string>> revealed(const std::optional<Credentials>& c) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const CredentialPair& p : *c) out.emplace_back(p.name, std::string(p.value.reveal()));
  return out;
}

TEST(CredentialChecks, ValidateFormValuesTrimmedInFieldOrder) {
  const ProviderInfo& custom = *find_provider("custom");
  auto ok = validate_credential_values(
      custom, json::Json::parse(
                  R"({"apiKey":" sk-12345678\ufeff","baseUrl":"http://localhost:8080/","x":1})"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(revealed(ok), (std::vector<std::pair<std::string, std::string>>{
                              {"baseUrl", "http://localhost:8080/"}, {"apiKey", "sk-12345678"}}));
  // The key is optional for "custom": empty or missing is skipped.
  auto keyless =
      validate_credential_values(custom, json::Json::parse(R"({"baseUrl":"http://localhost"})"));
  ASSERT_TRUE(keyless);
  EXPECT_EQ(keyless->size(), 1u);

  const ProviderInfo& openai = *find_provider("openai");
  for (const char* bad :
       {R"([])", R"({})", R"({"apiKey":"short"})", R"({"apiKey":12345678})", R"({"apiKey":"   "})"})
    EXPECT_FALSE(validate_credential_values(openai, json::Json::parse(bad))) << bad;
}

TEST(CredentialChecks, LoadStoredValuesCheckedAgain) {
  const ProviderInfo& openai = *find_provider("openai");
  int loads = 0;
  CredentialLoader store = [&](std::string_view id) -> std::optional<Credentials> {
    ++loads;
    if (id != "openai") return std::nullopt;
    Credentials c;
    c.push_back({"apiKey", SecretString("  first-key-1")});
    c.push_back({"apiKey", SecretString("  later-key-2")});
    return c;
  };
  auto loaded = load_provider_credentials(store, openai);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(revealed(loaded),
            (std::vector<std::pair<std::string, std::string>>{{"apiKey", "later-key-2"}}));

  loads = 0;
  auto none_needed = load_provider_credentials(store, *find_provider("ollama"));
  ASSERT_TRUE(none_needed);
  EXPECT_TRUE(none_needed->empty());
  EXPECT_EQ(loads, 0);  // nothing read for a provider without fields

  EXPECT_FALSE(load_provider_credentials(store, *find_provider("groq")));
}

}  // namespace
}  // namespace kiv::speech
namespace kiv::speech {
namespace {

TEST(ProviderCatalog, LocalListsEveryLocalCatalogueModel) {
  const ProviderInfo* local = find_provider("local");
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(local->transcription);
  const auto& options = local->transcription->models;
  ASSERT_EQ(options.size(), local_models().size());
  EXPECT_EQ(local->transcription->default_model, kDefaultLocalModelId);
  const ModelOption& first = options.front();
  EXPECT_EQ(first.id, local_models().front().id);
  EXPECT_EQ(first.name, local_models().front().name);
  EXPECT_EQ(first.size_bytes, local_models().front().size);
  EXPECT_EQ(first.engine, "transcribe.cpp");
  EXPECT_EQ(first.recommended, true);
  EXPECT_FALSE(first.description->windows_text);
  EXPECT_FALSE(first.price);
}

}  // namespace
}  // namespace kiv::speech
