/*
 * Pins what each cloud provider is sent and how its answers are read. A table of expected wire
 * shapes drives two tests: one sends a recording and compares target, headers and body, the other
 * feeds each provider rejections and broken replies. Further tests call the request builder, the
 * transcript reader and the size and chunk helpers directly, with no server. The last two send
 * long recordings in chunks, where each chunk's sound level tells the server its position, to
 * check joining, the limit on parallel requests, and stopping on failure or cancel.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "crypto/base64.h"
#include "kiv-speech/providers/cloud_transcription.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/transcription_request.h"
#include "provider_test_support.h"
#include "regex/regex.h"

namespace kiv::speech {
namespace {

using test::credentials;
using test::json_reply;

// Used both as the credential and inside the expected Cloudflare target, so the two cannot drift
// apart.
const std::string kAccount(32, 'a');

// What one provider's transcription looks like on the wire.
struct Personality {
  const char* provider;
  // Put the API key last: the rejection test takes the last value as the secret that must be
  // masked. The value "@server" stands for the loopback server's address.
  std::vector<std::pair<std::string, std::string>> credentials;
  const char* model;
  const char* language;
  // Path and query together, compared as one string, so the order of the query parameters counts.
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // lower-case names
  // Multipart parts as "name" or "name;filename;type"; empty for other bodies.
  std::vector<std::string> parts;
  // A body given here must contain {audio}. The test replaces it at the position find returns, and
  // std::string::replace throws when that is npos.
  std::string json_body;  // with {audio} for the base64 WAV; empty for other bodies
  bool raw_wav = false;
  std::string reply;
  std::string text;
  // Empty when the reply gives no length, which is not the same as zero.
  std::optional<double> duration;
};

// Turns a part into the short form used in the table. For name="file"; filename="audio.wav" of
// type audio/wav, the prefix is cut off, "file" is read up to the next quote, and the result is
// "file;audio.wav;audio/wav". The prefix is cut by length without a check, so each disposition has
// to begin with it.
std::string describe(const test::Part& part) {
  static const std::string prefix = "form-data; name=\"";
  std::string d = part.disposition.substr(prefix.size());
  std::string name = d.substr(0, d.find('"'));
  // A part without a content type is a plain form field, and its name is enough.
  if (part.content_type.empty()) return name;
  std::size_t f = d.find("filename=\"");
  // The 10 is the length of filename=" and moves f to the first character of the file name.
  std::string file = d.substr(f + 10, d.find('"', f + 10) - f - 10);
  return name + ";" + file + ";" + part.content_type;
}

ProviderInfo loopback_entry(const testkit::HttpServer& server, std::string_view id) {
  ProviderInfo info = test::loopback_provider(server, id);
  // Azure endpoints must be Azure hosts; the test lets the loopback server stand in.
  if (id == "azure") info.fields[0].check = is_valid_base_url;
  return info;
}

// Built once on the first call and then shared by both table tests, so neither may change it.
const std::vector<Personality>& personalities() {
  // Rows are filled by position, so a new field in Personality shifts them all. Several rows set a
  // language that their expected parts or JSON leave out, which checks that it is not sent;
  // Deepgram does get one, with "pt-BR" cut to "pt". Azure has no model part because the
  // deployment is in its path. The length sits in a different place for each provider that gives
  // one, and the gateway sends it as the string "1.5", which must still be read as a number.
  static const std::vector<Personality> cases = {
      {"openai",
       {{"apiKey", "sk-openai-1234"}},
       "gpt-4o-transcribe",
       "en-US",
       "/v1/audio/transcriptions",
       {{"authorization", "Bearer sk-openai-1234"}},
       {"file;audio.wav;audio/wav", "model"},
       "",
       false,
       R"({"text":"  hello there ","usage":{"seconds":2.5,"input_tokens":7}})",
       "hello there",
       2.5},
      {"groq",
       {{"apiKey", "gsk_groqkey12"}},
       "whisper-large-v3",
       "",
       "/openai/v1/audio/transcriptions",
       {{"authorization", "Bearer gsk_groqkey12"}},
       {"file;audio.wav;audio/wav", "model"},
       "",
       false,
       R"({"text":"hi"})",
       "hi",
       std::nullopt},
      {"azure",
       {{"endpoint", "@server"}, {"apiKey", "azure-key-123"}},
       "my.deploy",
       "de",
       "/openai/deployments/my.deploy/audio/transcriptions?api-version=2025-04-01-preview",
       {{"api-key", "azure-key-123"}},
       {"file;audio.wav;audio/wav"},
       "",
       false,
       R"({"text":"hallo"})",
       "hallo",
       std::nullopt},
      {"elevenlabs",
       {{"apiKey", "xi-key-12345"}},
       "scribe_v2",
       "en",
       "/v1/speech-to-text",
       {{"xi-api-key", "xi-key-12345"}},
       {"file;audio.wav;audio/wav", "model_id"},
       "",
       false,
       R"({"text":"eleven","language_code":"en"})",
       "eleven",
       std::nullopt},
      {"xai",
       {{"apiKey", "xai-key-12345"}},
       "grok-voice-transcribe-2.0",
       "en",
       "/v1/stt",
       {{"authorization", "Bearer xai-key-12345"}},
       {"model", "file;audio.wav;audio/wav"},
       "",
       false,
       R"({"text":" grok ","duration":3})",
       "grok",
       3.0},
      {"deepgram",
       {{"apiKey", "dg-key-123456"}},
       "nova-3",
       "pt-BR",
       "/v1/listen?model=nova-3&punctuate=true&smart_format=true&language=pt",
       {{"authorization", "Token dg-key-123456"}, {"content-type", "audio/wav"}},
       {},
       "",
       true,
       R"({"metadata":{"duration":1.25},"results":{"channels":[{"alternatives":[{"transcript":"ola"}]}]}})",
       "ola",
       1.25},
      {"cloudflare",
       {{"accountId", kAccount}, {"apiKey", "cf-key-123456"}},
       "@cf/openai/whisper-large-v3-turbo",
       "en",
       "/client/v4/accounts/" + kAccount + "/ai/run/@cf/openai/whisper-large-v3-turbo",
       {{"authorization", "Bearer cf-key-123456"}, {"content-type", "application/json"}},
       {},
       R"({"audio":"{audio}","vad_filter":true})",
       false,
       R"({"result":{"text":" hi ","transcription_info":{"duration":2.5}}})",
       "hi",
       2.5},
      {"gateway",
       {{"apiKey", "vck_gatewaykey1"}},
       "openai/gpt-4o-transcribe",
       "en",
       "/v4/ai/transcription-model",
       {{"authorization", "Bearer vck_gatewaykey1"},
        {"content-type", "application/json"},
        {"ai-gateway-protocol-version", "0.0.1"},
        {"ai-model-id", "openai/gpt-4o-transcribe"},
        {"ai-transcription-model-specification-version", "4"}},
       {},
       R"({"audio":"{audio}","mediaType":"audio/wav"})",
       false,
       R"({"text":"via gateway","durationInSeconds":"1.5","providerMetadata":{"gateway":{"cost":0.0012}}})",
       "via gateway",
       1.5},
  };
  return cases;
}

// The server's address is known only once it runs, so "@server" is filled in here. It works on a
// copy, which leaves the table fit for the next server.
Credentials personality_credentials(const Personality& c, const testkit::HttpServer& server) {
  std::vector<std::pair<std::string, std::string>> pairs = c.credentials;
  for (auto& [name, value] : pairs)
    if (value == "@server") value = server.url("");
  return credentials(pairs);
}

// Sends one recording per provider and compares all that the row describes. The ASSERTs end the
// whole test, so after one of them fails the later providers are not tried.
TEST(TranscriptionWire, SendsEachProvidersShapeAndReadsItsReply) {
  std::string wav = test::test_wav(0.25);
  for (const Personality& c : personalities()) {
    SCOPED_TRACE(c.provider);
    testkit::HttpServer server(
        [&](const testkit::RecordedRequest&) { return json_reply(200, c.reply); });
    ProviderInfo provider = loopback_entry(server, c.provider);
    Credentials creds = personality_credentials(c, server);
    CloudTranscriptionRequest request{.language = c.language,
                                      .model = c.model,
                                      .wav = wav,
                                      .credentials = creds,
                                      .provider = provider};
    auto result = transcribe_cloud(*new_http_transport(), request);
    ASSERT_TRUE(result) << display_text(result.error());
    EXPECT_EQ(result->text, c.text);
    EXPECT_EQ(result->usage.duration_seconds, c.duration);

    auto seen = server.requests();
    // Exactly one request: a success must not be sent twice. The checks below also need seen[0] to
    // exist.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, c.target);
    for (const auto& [name, value] : c.headers) {
      EXPECT_EQ(seen[0].header(name), value) << name;
      // A header sent twice could still show the right value above, so the count is checked too.
      EXPECT_EQ(seen[0].header_count(name), 1u) << name;
    }
    EXPECT_EQ(seen[0].header("user-agent"), "");
    if (!c.parts.empty()) {
      std::string type = seen[0].header("content-type");
      // The last 16 hex digits of the boundary are not fixed, so the type is matched by pattern.
      EXPECT_TRUE(*KIV_STATIC_REGEX("^multipart/form-data; boundary=----formdata-kiv-[0-9a-f]{16}$")
                       .is_match(type))
          << type;
      std::vector<std::string> got;
      for (const test::Part& part : test::multipart_parts(seen[0])) {
        got.push_back(describe(part));
        // The only plain field allowed is the model, whatever its name is. An extra field such as
        // a language would fail here and in the list comparison below.
        if (part.content_type.empty()) {
          EXPECT_EQ(part.data, c.model);
        } else {
          EXPECT_EQ(part.data, wav);
        }
      }
      EXPECT_EQ(got, c.parts);
    }
    if (c.raw_wav) {
      EXPECT_EQ(seen[0].body, wav);
    }
    if (!c.json_body.empty()) {
      std::string expected = c.json_body;
      // The 7 is the length of "{audio}". The rest of the body must match to the letter, key order
      // included.
      expected.replace(expected.find("{audio}"), 7, crypto::base64_encode(wav));
      EXPECT_EQ(seen[0].body, expected);
    }
  }
}

// Runs the same bad answers past each provider in the table. The wording must be the same for all
// of them, with only the display name in front changing.
TEST(TranscriptionWire, EveryStyleReportsRejectionsAndBrokenReplies) {
  std::string wav = test::test_wav(0.1);
  for (const Personality& c : personalities()) {
    SCOPED_TRACE(c.provider);
    struct Answer {
      testkit::ScriptedReply reply;
      std::string suffix;  // after the display name
    };
    // The key is the last credential in each row. The 401 reply echoes it back so that the masking
    // can be seen.
    std::string key = c.credentials.back().second;
    // The status is 200, but the reply announces 900 bytes and the connection drops after 5, so
    // the body never completes.
    testkit::ScriptedReply dropped = json_reply(200, std::string(30, ' '));
    dropped.content_length = "900";
    dropped.drop_after = 5;
    // The 401 text must show three bullets in place of the key. The 503 body of 300 characters is
    // cut to 180 and gets an ellipsis. "<html>" is not JSON, while "{}" is valid JSON without a
    // transcript, and the two get different messages.
    const Answer answers[] = {
        {json_reply(401, "{\"error\":\"invalid key " + key + "\"}"),
         " returned 401: {\"error\":\"invalid key \u2022\u2022\u2022\"}"},
        {json_reply(503, std::string(300, 'x')),
         " returned 503: " + std::string(180, 'x') + "\u2026"},
        {json_reply(200, "<html>"), " returned invalid JSON"},
        {json_reply(200, "{}"), " returned nothing"},
    };
    // One transcription against a loopback server that always gives `reply`;
    // `name` receives the provider's display name.
    auto transcribe_against = [&](const testkit::ScriptedReply& reply, std::string& name) {
      // Lives for one call only, so each answer gets a fresh server on its own address.
      testkit::HttpServer server([&](const testkit::RecordedRequest&) { return reply; });
      ProviderInfo provider = loopback_entry(server, c.provider);
      // Set before the request goes out, so the caller has the name when the transcription fails.
      name = provider.name;
      Credentials creds = personality_credentials(c, server);
      CloudTranscriptionRequest request{.language = c.language,
                                        .model = c.model,
                                        .wav = wav,
                                        .credentials = creds,
                                        .provider = provider};
      return transcribe_cloud(*new_http_transport(), request);
    };
    std::string name;
    for (const Answer& a : answers) {
      auto result = transcribe_against(a.reply, name);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text, name + a.suffix);
    }
    // Kept apart from the table because this message begins with "fetch failed: " instead of the
    // provider's name. Only that start is compared.
    auto result = transcribe_against(dropped, name);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text.starts_with("fetch failed: ")) << result.error().text;
  }
}

TEST(TranscriptionWire, TurnsBadAnswersIntoPlainErrors) {
  struct Case {
    const char* name;
    testkit::ScriptedReply reply;
    std::string error;
  };
  testkit::ScriptedReply dropped = json_reply(200, std::string(50, ' '));
  dropped.content_length = "4000";
  dropped.drop_after = 20;
  // The key is masked inside a nested JSON body that is otherwise shown as it came. The 500 body
  // loses its trailing line breaks but keeps its markup. Blank text and a number in place of text
  // both count as no transcript, not as broken JSON.
  const Case cases[] = {
      {"key rejected",
       json_reply(401, R"({"error":{"message":"Incorrect API key: sk-live-secret99"}})"),
       "OpenAI returned 401: {\"error\":{\"message\":\"Incorrect API key: \u2022\u2022\u2022\"}}"},
      {"server error", json_reply(500, "upstream <b>exploded</b>\n\n"),
       "OpenAI returned 500: upstream <b>exploded</b>"},
      {"garbage json", json_reply(200, "{\"text\": nope"), "OpenAI returned invalid JSON"},
      {"empty transcript", json_reply(200, R"({"text":"  "})"), "OpenAI returned nothing"},
      {"text of the wrong type", json_reply(200, R"({"text":5})"), "OpenAI returned nothing"},
      {"dropped connection", dropped, "fetch failed: "},
  };
  std::string wav = test::test_wav(0.1);
  for (const Case& c : cases) {
    testkit::HttpServer server([&](const testkit::RecordedRequest&) { return c.reply; });
    ProviderInfo openai = test::loopback_provider(server, "openai");
    Credentials creds = credentials({{"apiKey", "sk-live-secret99"}});
    CloudTranscriptionRequest request{
        .model = "whisper-1", .wav = wav, .credentials = creds, .provider = openai};
    auto result = transcribe_cloud(*new_http_transport(), request);
    ASSERT_FALSE(result) << c.name;
    // Only the start is compared, since the end of the "fetch failed" message is not fixed.
    EXPECT_TRUE(display_text(result.error()).starts_with(c.error))
        << c.name << ": " << display_text(result.error());
    // Looks through the whole message, because the comparison above does not see what follows the
    // expected start.
    EXPECT_EQ(display_text(result.error()).find("secret99"), std::string::npos);
  }
}

TEST(TranscriptionWire, RefusesRequestsItCannotMake) {
  const ProviderInfo& openai = *find_provider("openai");
  Credentials key = credentials({{"apiKey", "sk-12345678"}});
  std::string limit(kUploadLimit, 'w');
  // A recording of exactly kUploadLimit bytes is still accepted; the byte added next is the first
  // one too many.
  EXPECT_TRUE(build_transcription_request(openai, key, "m", limit, ""));
  limit.push_back('w');
  // Length is checked before anything else. Anthropic has no transcription here and Azure is given
  // no endpoint, yet both must report the length.
  for (const char* id : {"openai", "deepgram", "anthropic", "azure"})
    EXPECT_EQ(build_transcription_request(*find_provider(id), key, "m", limit, "").error().text,
              "Recording is too long to upload")
        << id;

  struct Case {
    const char* provider;
    const char* model;
    const char* error;
  };
  Credentials azure_creds =
      credentials({{"endpoint", "https://res1.openai.azure.com/"}, {"apiKey", "k-12345678"}});
  // One set of credentials serves all rows. It has no accountId, but the Cloudflare row must
  // complain about the model, so the model is checked first. An Azure deployment name goes into
  // the URL path, which is why "../x" and "a..b" are refused, while the single dot in "my.deploy"
  // is accepted further down.
  const Case cases[] = {
      {"anthropic", "m", "Anthropic transcription is not supported yet"},
      {"local", "m", "Local models transcription is not supported yet"},
      {"assemblyai", "m", "AssemblyAI transcription is not supported yet"},
      {"azure", "../x", "Pick a Azure OpenAI deployment"},
      {"azure", "a..b", "Pick a Azure OpenAI deployment"},
      {"azure", "-x", "Pick a Azure OpenAI deployment"},
      {"cloudflare", "openai/whisper", "Cloudflare Workers AI model is not a Workers AI model"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        build_transcription_request(*find_provider(c.provider), azure_creds, c.model, "wav", "")
            .error()
            .text,
        c.error)
        << c.provider << " " << c.model;
  // A name of 65 characters is refused, though each of its characters is an ordinary letter.
  std::string long_name(65, 'd');
  EXPECT_FALSE(
      build_transcription_request(*find_provider("azure"), azure_creds, long_name, "wav", ""));
  auto azure =
      build_transcription_request(*find_provider("azure"), azure_creds, "my.deploy", "wav", "");
  ASSERT_TRUE(azure);
  // The endpoint ends in a slash and the path begins with one, but the URL must have a single
  // slash between them.
  EXPECT_EQ(azure->url,
            "https://res1.openai.azure.com/openai/deployments/my.deploy/audio/transcriptions"
            "?api-version=2025-04-01-preview");
  // With a valid model the check moves on to the credentials, and the first one missing is named.
  EXPECT_EQ(build_transcription_request(*find_provider("cloudflare"), {}, "@cf/a/b", "wav", "")
                .error()
                .text,
            "Cloudflare Workers AI is missing accountId");
}

TEST(TranscriptionWire, PicksTheDeepgramLanguage) {
  struct Case {
    const char* language;
    const char* model;
    const char* query_end;
  };
  // The language is cut at "-" or "_" and put in lower case: "zh_Hant" gives "zh" and "EN" gives
  // "en". With no language set, the nova-2 and nova-3 models get "multi", and the other model gets
  // detect_language instead.
  const Case cases[] = {
      {"pt-BR", "nova-3", "&language=pt"},       {"zh_Hant", "nova-3", "&language=zh"},
      {"EN", "nova-2", "&language=en"},          {"", "nova-3", "&language=multi"},
      {"", "nova-2-general", "&language=multi"}, {"", "whisper-large", "&detect_language=true"},
  };
  for (const Case& c : cases) {
    // No credentials are given, and the Deepgram request must be built all the same.
    auto request =
        build_transcription_request(*find_provider("deepgram"), {}, c.model, "wav", c.language);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, std::string("https://api.deepgram.com/v1/listen?model=") + c.model +
                                "&punctuate=true&smart_format=true" + c.query_end);
  }
}

TEST(CloudTranscription, SizesTimeOutsAndChunks) {
  using std::chrono::milliseconds;
  // The three values fit 30 s plus twice the recording's length, held between 60 s and 300 s: 10 s
  // gives 50 and is raised to 60, 30 s gives 90, and 200 s gives 430 and is cut to 300.
  EXPECT_EQ(cloud_request_timeout(test::test_wav(10, 8000)), milliseconds(60000));
  EXPECT_EQ(cloud_request_timeout(test::test_wav(30, 8000)), milliseconds(90000));
  EXPECT_EQ(cloud_request_timeout(test::test_wav(200, 8000)), milliseconds(300000));
  // Bytes that are not a WAV still get a time-out that grows with their size, well above the
  // lowest one.
  EXPECT_EQ(cloud_request_timeout(std::string(3'200'000, 'x')), milliseconds(230000));
  std::string no_rate = test::test_wav(1);
  // Bytes 24 to 27 of a WAV header hold the sample rate. Zero would make the length a division by
  // zero, so the lowest time-out is expected instead.
  std::fill(no_rate.begin() + 24, no_rate.begin() + 28, '\0');
  EXPECT_EQ(cloud_request_timeout(no_rate), milliseconds(60000));

  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  // 936000 is two chunks of 464000 and a rest of 8000. The rest is shorter than 16000, so it joins
  // the second chunk instead of becoming a third. An exact multiple gives no empty chunk at the
  // end, a short recording is still one chunk, and an empty one gives none.
  EXPECT_EQ(chunk_ranges(936000, 464000, 16000), (Ranges{{0, 464000}, {464000, 936000}}));
  EXPECT_EQ(chunk_ranges(928000, 464000, 16000), (Ranges{{0, 464000}, {464000, 928000}}));
  EXPECT_EQ(chunk_ranges(8000, 464000, 16000), (Ranges{{0, 8000}}));
  EXPECT_EQ(chunk_ranges(0, 464000, 16000), Ranges{});

  // Samples are little-endian: 00 80 is -32768 and gives -1.0, while FF 7F is 32767 and stays just
  // under 1. The explicit length is needed because the data begins with a zero byte.
  EXPECT_EQ(decode_pcm16(std::string("\x00\x80\xFF\x7F", 4)),
            (std::vector<float>{-1.0f, 32767.0f / 32768.0f}));
  // One byte short of the usual 44-byte WAV header.
  EXPECT_FALSE(read_wav_samples(std::string(43, 'x')));
}

TEST(CloudTranscription, ReadsTranscriptsByStyle) {
  struct Case {
    const char* provider;
    const char* reply;
    std::string text;
    std::optional<double> duration;
  };
  // A length of 0 or below counts as unknown. A reply of the wrong shape gives empty text, not an
  // error, but Deepgram's lists may also come as plain objects. Trimming removes a byte order mark
  // along with spaces. The xAI length is ignored when it is a string, unlike the gateway's, and
  // Sarvam's duration is not used at all.
  const Case cases[] = {
      {"cloudflare", R"({"result":{"text":" hi ","transcription_info":{"duration":0}}})", "hi",
       std::nullopt},
      {"cloudflare", R"({"result":{"text":"x","transcription_info":{"duration":-1}}})", "x",
       std::nullopt},
      {"cloudflare", R"({"result":"text"})", "", std::nullopt},
      {"deepgram", R"({"results":{}})", "", std::nullopt},
      {"deepgram", R"({"results":{"channels":[]}})", "", std::nullopt},
      {"deepgram", R"({"results":{"channels":{"alternatives":{"transcript":"obj"}}}})", "obj",
       std::nullopt},
      {"sarvam", R"({"transcript":"\ufeff namaste ","duration":4})", "namaste", std::nullopt},
      {"xai", R"({"text":"t","duration":"3"})", "t", std::nullopt},
      {"elevenlabs", R"({"text":"e","usage":{"seconds":4}})", "e", 4.0},
  };
  for (const Case& c : cases) {
    auto result = read_transcript(*find_provider(c.provider), json::Json::parse(c.reply));
    ASSERT_TRUE(result) << c.reply;
    EXPECT_EQ(result->text, c.text) << c.reply;
    EXPECT_EQ(result->usage.duration_seconds, c.duration) << c.reply;
  }
  // The checked reader turns empty text into an error; read_transcript above lets it through.
  EXPECT_EQ(
      read_transcript_checked(*find_provider("deepgram"), json::Json::parse("{}")).error().text,
      "Deepgram returned nothing");
  EXPECT_EQ(read_transcript(*find_provider("anthropic"), json::Json::object()).error().text,
            "Anthropic transcription is not supported yet");
}

// A recording whose chunk k (29 s each at 8 kHz) holds the constant level k/100,
// so the server can tell the chunks apart.
std::string chunked_recording(int chunks, double last_seconds) {
  constexpr std::uint32_t kRate = 8000;
  std::vector<float> samples;
  for (int k = 0; k < chunks; ++k) {
    // Only the last chunk has its own length. Five chunks with a last one of 10 s make 4 * 29 + 10
    // = 126 s.
    double seconds = k + 1 < chunks ? 29 : last_seconds;
    // Chunk 0 gets 0.01, not silence, and chunk_index takes the 1 off again.
    samples.insert(samples.end(), static_cast<std::size_t>(seconds * kRate), (k + 1) / 100.0f);
  }
  return encode_wav(samples, kRate);
}

// Reads a chunk's position from its first sample, which follows the 44 header bytes. Chunk 2 has
// level 0.03, which comes back from 16 bits as slightly less, so the product is rounded to 3 and
// gives 2. Without a WAV part the result is -1.
int chunk_index(const testkit::RecordedRequest& request) {
  for (const test::Part& part : test::multipart_parts(request)) {
    if (part.content_type != "audio/wav") continue;
    std::vector<float> first = decode_pcm16(part.data.substr(44, 2));
    return static_cast<int>(std::lround(first[0] * 100)) - 1;
  }
  return -1;
}

TEST(CloudTranscription, SendsSarvamInChunksAndJoinsThemInOrder) {
  std::mutex mutex;
  int in_flight = 0, most_in_flight = 0;
  testkit::HttpServer server([&](const testkit::RecordedRequest& r) {
    int k = chunk_index(r);
    {
      std::lock_guard lock(mutex);
      // The lock covers only the counting. Held through the sleep below, it would make the
      // handlers take turns, and the highest count could never pass 1.
      most_in_flight = std::max(most_in_flight, ++in_flight);
    }
    // Chunk 0 waits 300 ms and chunk 4 waits 60 ms, so joining in order of arrival would mix up
    // the text.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(60 * (5 - k)));  // later chunks finish first
    {
      std::lock_guard lock(mutex);
      --in_flight;
    }
    // A blank chunk in the middle is no error and must not leave a double space in the joined
    // text.
    if (k == 2) return json_reply(200, R"({"transcript":"  "})");
    return json_reply(200, R"({"transcript":" part )" + std::to_string(k) + "\"}");
  });
  ProviderInfo sarvam = test::loopback_provider(server, "sarvam");
  Credentials creds = credentials({{"apiKey", "sarvam-key-1"}});
  std::string wav = chunked_recording(5, 10);
  CloudTranscriptionRequest request{.language = "hi-IN",
                                    .model = "saaras:v4",
                                    .wav = wav,
                                    .credentials = creds,
                                    .provider = sarvam};
  auto result = transcribe_cloud_chunked(*new_http_transport(), request);
  ASSERT_TRUE(result) << display_text(result.error());
  EXPECT_EQ(result->text, "part 0 part 1 part 3 part 4");
  // The whole length of the recording; the replies give none.
  EXPECT_EQ(result->usage.duration_seconds, 126.0);
  // At most three chunks may be under way at once. This is an upper bound because how many really
  // overlap depends on timing.
  EXPECT_LE(most_in_flight, 3);

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 5u);
  // Requests may arrive in any order, so only what all chunks share is checked.
  for (const auto& r : seen) {
    EXPECT_EQ(r.target, "/speech-to-text");
    EXPECT_EQ(r.header("api-subscription-key"), "sarvam-key-1");
    std::vector<test::Part> parts = test::multipart_parts(r);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1].disposition, "form-data; name=\"language_code\"");
    // The request asks for "hi-IN", but Sarvam is sent "unknown".
    EXPECT_EQ(parts[1].data, "unknown");
    EXPECT_EQ(parts[2].data, "saaras:v4");
  }
}

TEST(CloudTranscription, StopsTheChunksAtTheFirstFailureOrACancel) {
  testkit::HttpServer failing([&](const testkit::RecordedRequest& r) {
    int k = chunk_index(r);
    // Fails without delay, while the other chunks take 400 ms. The failure is thus known before a
    // slow worker is free to take another chunk.
    if (k == 1) return json_reply(500, "boom");
    testkit::ScriptedReply slow = json_reply(200, R"({"transcript":"late"})");
    slow.delay = std::chrono::milliseconds(400);
    return slow;
  });
  ProviderInfo sarvam = test::loopback_provider(failing, "sarvam");
  // All five chunks have the full 29 s, so there is work left over to be stopped.
  std::string wav = chunked_recording(5, 29);
  CloudTranscriptionRequest request{
      .model = "saaras:v4", .wav = wav, .credentials = {}, .provider = sarvam};
  auto result = transcribe_cloud_chunked(*new_http_transport(), request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "Sarvam AI returned 500: boom");
  // The third worker may or may not have taken chunk 2; chunks 3 and 4 never start.
  for (const auto& r : failing.requests()) EXPECT_LT(chunk_index(r), 3);

  testkit::HttpServer silent([](const testkit::RecordedRequest&) {
    testkit::ScriptedReply r;
    // No reply ever comes, so a quick return can only be due to the cancel.
    r.never_answer = true;
    return r;
  });
  ProviderInfo quiet = test::loopback_provider(silent, "sarvam");
  CancelToken token;
  CloudTranscriptionRequest cancelled{
      .model = "saaras:v4", .wav = wav, .cancel = token, .credentials = {}, .provider = quiet};
  // Declared after the token, so its destructor joins the thread before the token is destroyed.
  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    cancel_token_cancel(token);
  });
  auto start = std::chrono::steady_clock::now();
  auto outcome = transcribe_cloud_chunked(*new_http_transport(), cancelled);
  EXPECT_EQ(outcome.error(), SpeechError::cancelled());
  // The lowest request time-out is 60 s, so returning within 2 s shows that the cancel ended the
  // wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  std::string no_rate = test::test_wav(1);
  // Without a sample rate, 29 s cannot be turned into a number of samples, so the recording is
  // refused.
  std::fill(no_rate.begin() + 24, no_rate.begin() + 28, '\0');
  EXPECT_EQ(transcribe_cloud_chunked(*new_http_transport(),
                                     {.wav = no_rate, .credentials = {}, .provider = quiet})
                .error()
                .text,
            "Could not read the recording");
  // This text has 45 characters, one more than a WAV header, so it is refused for its content and
  // not for being too short.
  EXPECT_EQ(transcribe_cloud_chunked(*new_http_transport(),
                                     {.wav = "not a wav at all, not at all, not at all, no!",
                                      .credentials = {},
                                      .provider = quiet})
                .error()
                .text,
            "Could not read the recording");
}

}  // namespace
}  // namespace kiv::speech
