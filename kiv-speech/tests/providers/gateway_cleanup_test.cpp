#include <gtest/gtest.h>

#include <deque>

#include "kiv-speech/providers/gateway_cleanup.h"
#include "provider_test_support.h"

namespace kiv::speech {
namespace {

using test::json_reply;
using namespace std::chrono_literals;

RemoteModel model_with(std::vector<ReasoningOption> options, bool temperature = false) {
  RemoteModel model;
  model.id = "vendor/model";
  model.reasoning_options = std::move(options);
  model.temperature = temperature;
  return model;
}

TEST(GatewayCleanup, BuildsTheBodyWithTheLowestReasoning) {
  struct Case {
    const char* name;
    std::optional<RemoteModel> model;
    std::string tail;  // what follows "stream":true
  };
  const Case cases[] = {
      {"not in the list", std::nullopt, "}"},
      {"instant counts as none", model_with({Effort{{"low", "instant"}}}),
       R"(,"reasoning":{"effort":"none"}})"},
      {"toggle beats a higher effort", model_with({Effort{{"low", "high"}}, Toggle{}}),
       R"(,"reasoning":{"enabled":false}})"},
      {"lowest effort", model_with({Effort{{"high", "medium", "turbo"}}}),
       R"(,"reasoning":{"effort":"medium"}})"},
      {"budget without min", model_with({BudgetTokens{2048, std::nullopt}}),
       R"(,"reasoning":{"max_tokens":0.0}})"},
      {"budget min", model_with({BudgetTokens{std::nullopt, 1024}}, true),
       R"(,"reasoning":{"max_tokens":1024.0},"temperature":0})"},
      {"no options, temperature", model_with({}, true), R"(,"temperature":0})"},
      {"empty effort list", model_with({Effort{}}), "}"},
  };
  ChatPrompt prompt{std::string(400, 's'), std::string(600, 'u')};
  for (const Case& c : cases) {
    json::Json body = build_gateway_chat_body("alibaba/qwen3.7-flash",
                                              c.model ? &*c.model : nullptr, prompt, true);
    std::string expected = R"({"max_tokens":500,"messages":[{"content":")" + prompt.system +
                           R"(","role":"system"},{"content":")" + prompt.user +
                           R"(","role":"user"}],"model":"alibaba/qwen3.7-flash","stream":true)" +
                           c.tail;
    EXPECT_EQ(json::dump_json(body), expected) << c.name;
  }
  EXPECT_EQ(estimate_max_tokens({"\u00e9\u00e9", std::string(98, 'x')}), 256);
}

TEST(GatewayCleanup, ReadsUsageFromEveryPlaceRepliesKeepIt) {
  struct Case {
    const char* reply;
    Usage usage;
  };
  auto usage = [](std::optional<double> audio, std::optional<double> completion,
                  std::optional<double> cost, std::optional<double> prompt,
                  std::optional<double> seconds, std::optional<std::string> id) {
    return Usage{audio, completion, cost, prompt, seconds, id};
  };
  const Case cases[] = {
      {R"({"usage":{"prompt_tokens":5,"completion_tokens":7,"input_token_details":{"audio_tokens":3}}})",
       usage(3, 7, {}, 5, {}, {})},
      {R"({"data":{"total_cost":" 0.0012 ","tokens_prompt":4,"tokens_completion":"9"},"id":"gen_outer"})",
       usage({}, 9, 0.0012, 4, {}, {})},
      {R"({"usage":0.5,"cost":"abc","id":"gen_1234"})", usage({}, {}, 0.5, {}, {}, "gen_1234")},
      {R"({"usage":{"cost":"","total_cost":2},"id":"chatcmpl-1"})", usage({}, {}, 2, {}, {}, {})},
      {R"({"providerMetadata":{"gateway":{"cost":"0.25","generationId":null,"generation_id":"gen_abcd"}},"id":"gen_zzzz"})",
       usage({}, {}, 0.25, {}, {}, "gen_abcd")},
      {R"({"provider_metadata":{"gateway":{"totalCost":1,"generationId":"other"}},"id":"gen_x"})",
       usage({}, {}, 1, {}, {}, "gen_x")},
      {R"({"durationInSeconds":"1e1","usage":{"seconds":3}})", usage({}, {}, {}, {}, 10, {})},
      {R"({"id":"gen"})", Usage{}},
      {R"([1])", Usage{}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_usage(json::Json::parse(c.reply)), c.usage) << c.reply;
}

// Hands the pieces out one by one.
BodyReader pieces(std::deque<std::string> parts) {
  auto shared = std::make_shared<std::deque<std::string>>(std::move(parts));
  return [shared]() -> http::HttpResult<std::optional<std::string>> {
    if (shared->empty()) return std::optional<std::string>{};
    std::string next = std::move(shared->front());
    shared->pop_front();
    return std::optional<std::string>(std::move(next));
  };
}

TEST(GatewayCleanup, ReadsServerSentEventsLineByLine) {
  std::vector<std::string> deltas;
  auto collect = [&](std::string_view d) { deltas.emplace_back(d); };
  std::string euro = "\u20ac";
  auto state = read_event_stream(
      pieces({": keep-alive\n",
              "event: message\ndata: {\"choices\":[{\"delta\":{\"content\":\"Hi \"}}]}\r\n",
              "data: {\"choices\":[{\"delta\":{\"content\":\"" + euro.substr(0, 1),
              euro.substr(1) + "\"}}]}\n\ndata: not json\ndata:\ndata: [DONE]\n",
              std::string("data: ") + "{\"choices\":[{\"delta\":{}}],\"usage\":{\"completion_"
                                      "tokens\":4},\"id\":\"gen_1\"}"}),
      collect);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->text, "Hi " + euro);
  EXPECT_EQ(deltas, (std::vector<std::string>{"Hi ", euro}));
  EXPECT_EQ(state->usage.completion_tokens, 4);
  EXPECT_EQ(state->usage.generation_id, "gen_1");

  BodyReader failing = [calls = 0]() mutable -> http::HttpResult<std::optional<std::string>> {
    if (calls++ == 0)
      return std::optional<std::string>("data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n");
    return std::unexpected(http::HttpError{http::HttpError::Kind::timeout, {}});
  };
  EXPECT_EQ(read_event_stream(failing, {}).error().kind, http::HttpError::Kind::timeout);
}

struct GatewayCase {
  const char* name;
  std::string key;
  testkit::ScriptedReply chat;
  std::string text;  // or the error text
  bool ok;
  std::optional<double> cost;
  bool looked_up;
};

testkit::ScriptedReply event_stream(std::string body) {
  testkit::ScriptedReply reply;
  reply.headers = {{"Content-Type", "text/event-stream"}};
  reply.body = std::move(body);
  reply.drip_bytes = 40;
  reply.drip_interval = 5ms;
  return reply;
}

TEST(GatewayCleanup, PostsTheChatAndCompletesTheCost) {
  const std::string sse =
      ": comment\n\n"
      "data: {\"id\":\"gen_stream1\",\"choices\":[{\"delta\":{\"content\":\"Clean \"}}]}\n\n"
      "data: {\"id\":\"gen_stream1\",\"choices\":[{\"delta\":{\"content\":\"text.\"}}],"
      "\"usage\":{\"prompt_tokens\":11,\"completion_tokens\":2}}\n\n"
      "data: [DONE]\n\n";
  testkit::ScriptedReply slow = event_stream(sse);
  slow.drip_bytes = 5;
  slow.drip_interval = 40ms;
  const GatewayCase cases[] = {
      {"event stream with lookup", "vck_key1234", event_stream(sse), "Clean text.", true, 0.0042,
       true},
      {"event stream without key", "", event_stream(sse), "Clean text.", true, std::nullopt, false},
      {"json with cost", "vck_key1234",
       json_reply(
           200,
           R"({"choices":[{"message":{"content":"Done."}}],"total_cost":0.1,"id":"gen_json"})"),
       "Done.", true, 0.1, false},
      {"json without content", "vck_key1234", json_reply(200, R"({"choices":[{"message":{}}]})"),
       "Cleanup endpoint returned nothing", false, std::nullopt, false},
      {"garbage json", "vck_key1234", json_reply(200, "{oops"),
       "Cleanup endpoint returned invalid JSON", false, std::nullopt, false},
      {"server error", "vck_key1234", json_reply(500, "  gateway\n down  "),
       "Cleanup endpoint returned 500: gateway down", false, std::nullopt, false},
      {"key rejected", "vck_key1234", json_reply(401, R"({"error":"token vck_key1234 invalid"})"),
       "Cleanup endpoint returned 401: {\"error\":\"token \u2022\u2022\u2022 invalid\"}", false,
       std::nullopt, false},
      {"slow drip", "vck_key1234", slow, "The operation timed out.", false, std::nullopt, false},
  };
  for (const GatewayCase& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::HttpServer server([&](const testkit::RecordedRequest& r) {
      if (r.target.starts_with("/v1/generation"))
        return json_reply(200, R"({"data":{"id":"gen_stream1","total_cost":0.0042}})");
      return c.chat;
    });
    std::vector<std::string> deltas;
    json::Json body = build_gateway_chat_body("alibaba/qwen3.7-flash", nullptr, {"s", "u"}, true);
    auto reply = post_cleanup_chat(
        *new_http_transport(), c.key, body, [&](std::string_view d) { deltas.emplace_back(d); },
        std::nullopt, std::nullopt, 800ms, server.url(""));
    ASSERT_EQ(reply.has_value(), c.ok) << (reply ? reply->text : display_text(reply.error()));
    if (c.ok) {
      EXPECT_EQ(reply->text, c.text);
      EXPECT_EQ(reply->usage.cost_usd, c.cost);
    } else {
      EXPECT_EQ(display_text(reply.error()), c.text);
    }
    auto seen = server.requests();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/v1/chat/completions");
    EXPECT_EQ(seen[0].header("content-type"), "application/json");
    EXPECT_EQ(seen[0].header("authorization"), c.key.empty() ? "" : "Bearer " + c.key);
    EXPECT_EQ(seen[0].body, json::dump_json(body));
    EXPECT_EQ(seen.size(), c.looked_up ? 2u : 1u);
    if (c.looked_up) {
      EXPECT_EQ(seen[1].method, "GET");
      EXPECT_EQ(seen[1].target, "/v1/generation?id=gen_stream1");
      EXPECT_EQ(seen[1].header("authorization"), "Bearer " + c.key);
      EXPECT_EQ(reply->usage.prompt_tokens, 11);
    }
  }
}

TEST(GatewayCleanup, CancelsWhileTheReplyStreams) {
  testkit::HttpServer server([](const testkit::RecordedRequest&) {
    testkit::ScriptedReply reply = event_stream(std::string(2000, ':') + "\n");
    reply.drip_bytes = 1;
    reply.drip_interval = 20ms;
    return reply;
  });
  CancelToken token;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(200ms);
    cancel_token_cancel(token);
  });
  auto start = std::chrono::steady_clock::now();
  auto reply = post_cleanup_chat(*new_http_transport(), "vck_key1234", json::Json::object(), {},
                                 token, server.url("/custom/endpoint"), 30s);
  EXPECT_EQ(reply.error(), SpeechError::cancelled());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(server.requests()[0].target, "/custom/endpoint");
}

TEST(GatewayCleanup, LooksUpOnlyGatewayGenerations) {
  testkit::HttpServer server([](const testkit::RecordedRequest& r) {
    if (r.target.find("broken") != std::string::npos) return json_reply(200, "nope");
    return json_reply(200, R"({"data":{"total_cost":"0.5"}})");
  });
  auto transport = new_http_transport();
  EXPECT_EQ(lookup_generation(*transport, "k", "gen", std::nullopt, server.url("")), std::nullopt);
  EXPECT_EQ(lookup_generation(*transport, "k", "abc_1234", std::nullopt, server.url("")),
            std::nullopt);
  EXPECT_EQ(lookup_generation(*transport, "k", "gen_broken", std::nullopt, server.url("")),
            std::nullopt);
  auto found = lookup_generation(*transport, "k", "gen_a b/c", std::nullopt, server.url(""));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->cost_usd, 0.5);
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, "/v1/generation?id=gen_a%20b%2Fc");
}

}  // namespace
}  // namespace kiv::speech
