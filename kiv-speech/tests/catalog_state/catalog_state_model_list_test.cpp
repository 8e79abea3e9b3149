// Provider model lists and connection checks against a loopback provider.

#include <gtest/gtest.h>

#include "catalog_state_test_support.h"
#include "kiv-speech/catalog_state/model_list.h"
#include "kiv-speech/catalog_state/provider_check.h"

namespace kiv::speech {
namespace {

using test::ids;
using test::json_answer;
using test::key_pairs;
using testkit::HttpServer;
using testkit::RecordedRequest;
using testkit::ScriptedReply;

// Redirects the provider catalogue to a scripted loopback server and uses the real transport, so a
// test sees both the parsed result and the exact request that was sent. fetch_model_list is tried
// end to end, while model_list_request and read_model_list are also called alone for cases that
// need no traffic. List results have three states: an error, success without a list, and success
// with one, hence the double checks and dereferences. check_provider draws a similar line between
// an error and the outcome of a check.
struct Loopback {
  explicit Loopback(HttpServer::Handler handler) : server(std::move(handler)) {}
  // The id has to name a provider of the catalogue, and the reference is good only while this
  // object lives.
  const ProviderInfo& provider(std::string_view id) { return *find_provider_in(catalog, id); }

  HttpServer server;
  // Built from the server's address, so it has to stay below the server in the declaration order.
  std::vector<ProviderInfo> catalog = test::loopback_providers(server);
  std::shared_ptr<const HttpTransport> transport = new_http_transport();
};

TEST(ModelListTest, LocalServerTagsGiveNamesAndSizes) {
  Loopback loopback([](const RecordedRequest&) {
    // Covers the odd sizes in one reply: the text "12" is read as a number, while a blank text and
    // a negative number leave the size empty but keep the model. The entry without a name and the
    // bare text are dropped.
    return json_answer(
        R"({"models":[{"name":"llama3:8b","size":4661224676},{"name":"tiny","size":"12"},)"
        R"({"name":"blank","size":" "},{"name":"neg","size":-5},{"size":1},"junk",)"
        R"({"name":"llama3:8b","size":1}]})");
  });
  auto list =
      fetch_model_list(*loopback.transport, loopback.provider("ollama"), {}, Step::cleanup, "T");
  // The inner check matters on its own: success can also mean that the provider has no list. The
  // error text is read only when there is an error.
  ASSERT_TRUE(list && *list) << (list ? "" : list.error().text);
  const auto& options = **list;
  // "llama3:8b" comes twice in the reply, and the first one wins, along with its size.
  EXPECT_EQ(ids(options), (std::vector<std::string>{"llama3:8b", "tiny", "blank", "neg"}));
  EXPECT_EQ(options[0].name, "llama3:8b");
  // This size does not fit in 32 bits, whose largest unsigned value is 4294967295.
  EXPECT_EQ(options[0].size_bytes, 4661224676u);
  EXPECT_EQ(options[1].size_bytes, 12u);
  EXPECT_EQ(options[2].size_bytes, std::nullopt);
  EXPECT_EQ(options[3].size_bytes, std::nullopt);
  ASSERT_EQ(loopback.server.requests().size(), 1u);
  EXPECT_EQ(loopback.server.requests()[0].target, "/api/tags");
  EXPECT_EQ(loopback.server.requests()[0].method, "GET");

  // The same reply from a cloud provider carries no sizes.
  json::Json reply = json::parse_json(R"({"models":[{"name":"m1","size":100}]})").value();
  auto cloud = read_model_list(loopback.provider("openrouter"), Step::cleanup, reply, "T");
  ASSERT_EQ(cloud.size(), 1u);
  EXPECT_EQ(cloud[0].size_bytes, std::nullopt);
}

TEST(ModelListTest, AccountListsKeepValidDistinctIdsThatFitTheStep) {
  Loopback loopback([](const RecordedRequest&) {
    // The repeated id, the empty one, and those with a double slash or double dot must all
    // disappear. The last entry has a number as its id, so its name "gpt-4o-transcribe" serves as
    // the id instead.
    return json_answer(R"({"object":"list","data":[
      {"id":"whisper-1"},{"id":"gpt-4.1-nano","display_name":"GPT nano"},{"id":"whisper-1","name":"dup"},
      {"id":"a//b"},{"id":"a..b"},{"id":""},{"id":5,"name":"gpt-4o-transcribe"}]})");
  });
  const ProviderInfo& openai = loopback.provider("openai");
  auto credentials = key_pairs({{"apiKey", "sk-test-12345678"}});
  auto transcription =
      fetch_model_list(*loopback.transport, openai, credentials, Step::transcription, "T");
  ASSERT_TRUE(transcription && *transcription);
  // Both steps read the same reply, and the ids decide what belongs to which: two fit
  // transcription, one fits cleanup.
  EXPECT_EQ(ids(**transcription), (std::vector<std::string>{"whisper-1", "gpt-4o-transcribe"}));
  auto chat = fetch_model_list(*loopback.transport, openai, credentials, Step::cleanup, "T");
  ASSERT_TRUE(chat && *chat);
  EXPECT_EQ(ids(**chat), std::vector<std::string>{"gpt-4.1-nano"});
  // The display name is used for showing, while the id stays what identifies the model.
  EXPECT_EQ((**chat)[0].name, "GPT nano");
  RecordedRequest request = loopback.server.requests().at(0);
  EXPECT_EQ(request.target, "/v1/models");
  EXPECT_EQ(request.header("authorization"), "Bearer sk-test-12345678");
}

TEST(ModelListTest, PricesCountWhenTheyReadAsNonNegativeNumbers) {
  struct Case {
    std::string pricing;
    std::optional<std::pair<double, double>> per_million;
  };
  // Prices arrive per token and are kept per million, so 0.000001 becomes 1. An absent, empty or
  // null part counts as 0, so a pair of those is a price of zero and not an unknown one. When both
  // parts are unusable, or the pricing is no object, there is no price.
  const Case cases[] = {
      {R"({"prompt":"0.000001","completion":0.000002})", std::pair{1.0, 2.0}},
      {R"({"completion":0.000002})", std::pair{0.0, 2.0}},
      {R"({"prompt":-1,"completion":"abc"})", std::nullopt},
      {R"({"prompt":"","completion":null})", std::pair{0.0, 0.0}},
      {R"("free")", std::nullopt},
  };
  ProviderInfo openrouter = *find_provider("openrouter");
  for (const Case& item : cases) {
    // The case text is inserted as a raw JSON value, which is why the "free" case carries its own
    // quotes.
    json::Json reply =
        json::parse_json(R"({"data":[{"id":"m","pricing":)" + item.pricing + "}]}").value();
    auto options = read_model_list(openrouter, Step::cleanup, reply, "2026-10-29T00:00:00.000Z");
    ASSERT_EQ(options.size(), 1u);
    if (!item.per_million) {
      EXPECT_FALSE(options[0].price) << item.pricing;
      continue;
    }
    ASSERT_TRUE(options[0].price) << item.pricing;
    EXPECT_EQ(options[0].price->input_per_million, item.per_million->first) << item.pricing;
    EXPECT_EQ(options[0].price->output_per_million, item.per_million->second) << item.pricing;
    EXPECT_EQ(options[0].price->source, "openrouter");
    EXPECT_EQ(options[0].price->fetched_at, "2026-10-29T00:00:00.000Z");
    EXPECT_EQ(options[0].price->per_minute, std::nullopt);
  }
  struct Shape {
    std::string_view reply;
    std::size_t count;
  };
  // A bare array and a "models" key are accepted beside "data". Values of the wrong kind give an
  // empty list and no error.
  for (Shape shape : {Shape{R"([{"id":"x"}])", 1}, Shape{R"({"models":[{"id":"x"}]})", 1},
                      Shape{R"({"data":{},"models":[]})", 0}, Shape{"3", 0}}) {
    auto options =
        read_model_list(openrouter, Step::cleanup, json::parse_json(shape.reply).value(), "");
    EXPECT_EQ(options.size(), shape.count) << shape.reply;
  }
}

TEST(ModelListTest, ProvidersWithoutAListSendNothing) {
  for (std::string_view id : {"gateway", "deepgram", "duzazareru"}) {
    auto request = model_list_request(*find_provider(id), {});
    ASSERT_TRUE(request) << id;
    // The outer result is a success and the inner one is empty: having no list to ask for is not a
    // failure.
    EXPECT_FALSE(*request) << id;
  }
  // A copy, so the spoilt address does not reach the shared catalogue.
  ProviderInfo broken = *find_provider("ollama");
  broken.base_url = "not a url";
  auto request = model_list_request(broken, {});
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error().text, "Invalid URL: not a url");
}

TEST(ProviderCheckTest, OutcomesFollowWhatTheProviderAnswered) {
  struct Case {
    int status;
    std::string body;
    CheckOutcome outcome;
    std::string message;
  };
  // 401 and 403 blame the key, and the other refusals are plain failures. Key-like text in the
  // body is masked, even in the first 401 case, where it differs from the key that was sent. The
  // closing quote and brace after it stay. An empty body also drops the colon from the message.
  const Case cases[] = {
      {200, "{}", CheckOutcome::Passed, ""},
      {401, R"({"error":"bad key sk-test-ABCDEFGH"})", CheckOutcome::KeyRejected,
       "OpenAI returned 401: {\"error\":\"bad key \u2022\u2022\u2022\"}"},
      {403, "key gsk-user-12345678 denied", CheckOutcome::KeyRejected,
       "OpenAI returned 403: key \u2022\u2022\u2022 denied"},
      {404, "no such path", CheckOutcome::Failed, "OpenAI returned 404: no such path"},
      {500, "", CheckOutcome::Failed, "OpenAI returned 500"},
  };
  for (const Case& item : cases) {
    Loopback loopback([&](const RecordedRequest&) { return json_answer(item.body, item.status); });
    auto result = check_provider(*loopback.transport, loopback.provider("openai"),
                                 key_pairs({{"apiKey", "gsk-user-12345678"}}), "");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, item.outcome) << item.status;
    EXPECT_EQ(result->message, item.message) << item.status;
  }
}

TEST(ProviderCheckTest, GetChecksAndProbesSendTheirCheapestRequest) {
  Loopback loopback([](const RecordedRequest&) { return json_answer("{}"); });
  auto key = key_pairs({{"apiKey", "dg-12345678"}});
  auto deepgram = check_provider(*loopback.transport, loopback.provider("deepgram"), key, "");
  ASSERT_TRUE(deepgram);
  EXPECT_EQ(deepgram->outcome, CheckOutcome::Passed);
  // One server takes the requests of all the checks in this test, so the last one recorded belongs
  // to the check just made.
  RecordedRequest get = loopback.server.requests().back();
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.target, "/v1/projects");
  // This provider expects the scheme "Token" where the OpenAI list request above uses "Bearer".
  EXPECT_EQ(get.header("authorization"), "Token dg-12345678");

  // The check for this provider is a small chat request. The model argument is empty, so the
  // default cleanup model must appear in the body.
  auto bedrock =
      check_provider(*loopback.transport, loopback.provider("bedrock"),
                     key_pairs({{"region", "us-east-1"}, {"apiKey", "br-12345678"}}), "");
  ASSERT_TRUE(bedrock) << bedrock.error().text;
  RecordedRequest chat = loopback.server.requests().back();
  EXPECT_EQ(chat.method, "POST");
  json::Json body = json::parse_json(chat.body).value();
  EXPECT_EQ(body["messages"][0]["content"], "Reply OK.");
  EXPECT_EQ(body["messages"][1]["content"], "OK");
  EXPECT_EQ(body["model"], loopback.provider("bedrock").cleanup->default_model);

  auto sarvam = check_provider(*loopback.transport, loopback.provider("sarvam"),
                               key_pairs({{"apiKey", "sv-12345678"}}), "saarika:v2.5");
  ASSERT_TRUE(sarvam);
  // The model passed in has to be the one that is probed. The body is searched as plain text,
  // without relying on its format.
  EXPECT_NE(loopback.server.requests().back().body.find("saarika:v2.5"), std::string::npos);

  // Taken before the check, because a provider with nothing to ask must pass without adding a
  // request.
  std::size_t sent = loopback.server.requests().size();
  auto nothing = check_provider(*loopback.transport, loopback.provider("duzazareru"), {}, "");
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->outcome, CheckOutcome::Passed);
  EXPECT_EQ(loopback.server.requests().size(), sent);

  // A request that cannot be built is an error, not an outcome.
  auto missing = check_provider(*loopback.transport, loopback.provider("cloudflare"), key, "");
  EXPECT_FALSE(missing);
}

TEST(ProviderCheckTest, LocalServersThatAreDownAreUnreachableOrTimedOut) {
  std::vector<ProviderInfo> catalog;
  {
    // Lives only inside this block. The catalogue keeps its address, where connections are refused
    // afterwards.
    HttpServer gone([](const RecordedRequest&) { return ScriptedReply{}; });
    catalog = test::loopback_providers(gone);
  }
  auto transport = new_http_transport();
  auto refused = check_provider(*transport, *find_provider_in(catalog, "ollama"), {}, "");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->outcome, CheckOutcome::Unreachable);

  // This server accepts the connection but stays silent, which must be told apart from a refused
  // connection.
  Loopback silent([](const RecordedRequest&) {
    ScriptedReply reply;
    reply.never_answer = true;
    return reply;
  });
  // The steady clock is not moved by changes of the system time, so the measured wait can be
  // relied on.
  auto started = std::chrono::steady_clock::now();
  auto timed_out = check_provider(*silent.transport, silent.provider("lmstudio"), {}, "");
  auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(timed_out);
  EXPECT_EQ(timed_out->outcome, CheckOutcome::TimedOut);
  // The lower bound shows that the check really waited before giving up, the upper one that a
  // silent local server does not hold up the caller for long.
  EXPECT_GE(waited, std::chrono::milliseconds(1400));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kiv::speech
