#include <gtest/gtest.h>

#include "kiv-speech/providers/chat_request.h"
#include "provider_test_support.h"

namespace kiv::speech {
namespace {

using test::credentials;
using test::json_reply;

struct ChatCase {
  const char* provider;
  const char* model;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string reply;
  std::string text;
  Usage usage;
};

TEST(ChatRequest, SendsEachShapeAndReadsTheReply) {
  const ChatPrompt prompt{"Fix the text.", "hello wrold"};
  Usage anthropic_usage;
  anthropic_usage.prompt_tokens = 10;
  anthropic_usage.completion_tokens = 5;
  Usage openai_usage;
  openai_usage.prompt_tokens = 3;
  const std::vector<ChatCase> cases = {
      {"anthropic",
       "claude-haiku-5-5",
       "/v1/messages",
       {{"x-api-key", "sk-ant-key12345"},
        {"anthropic-version", "2023-06-01"},
        {"content-type", "application/json"}},
       R"({"max_tokens":256,"messages":[{"content":"hello wrold","role":"user"}],"model":"claude-haiku-5-5","system":"Fix the text."})",
       R"({"content":[{"type":"text","text":"Hello "},{"type":"tool_use","id":"t"},{"type":"text","text":"world"}],"usage":{"input_tokens":10,"output_tokens":5}})",
       "Hello world",
       anthropic_usage},
      {"openai",
       "gpt-5-mini",
       "/v1/chat/completions",
       {{"authorization", "Bearer sk-ant-key12345"}},
       R"({"messages":[{"content":"Fix the text.","role":"system"},{"content":"hello wrold","role":"user"}],"model":"gpt-5-mini","stream":false})",
       R"({"choices":[{"message":{"content":"  <think>hmm</think>\n Hello world"}}],"usage":{"prompt_tokens":3}})",
       "Hello world",
       openai_usage},
      {"groq",
       "llama-3.1-8b-instant",
       "/openai/v1/chat/completions",
       {},
       R"({"messages":[{"content":"Fix the text.","role":"system"},{"content":"hello wrold","role":"user"}],"model":"llama-3.1-8b-instant","stream":false,"max_tokens":256,"temperature":0})",
       R"({"choices":[{"message":{"content":""}}]})",
       "",
       {}},
      {"openrouter",
       "openai/gpt-4o-mini",
       "/api/v1/chat/completions",
       {{"x-title", "Kiv"}},
       R"({"messages":[{"content":"Fix the text.","role":"system"},{"content":"hello wrold","role":"user"}],"model":"openai/gpt-4o-mini","stream":false,"max_tokens":256,"temperature":0})",
       R"({"choices":[{"message":{"content":"ok"}}]})",
       "ok",
       {}},
  };
  for (const ChatCase& c : cases) {
    SCOPED_TRACE(c.provider);
    testkit::HttpServer server(
        [&](const testkit::RecordedRequest&) { return json_reply(200, c.reply); });
    ProviderInfo provider = test::loopback_provider(server, c.provider);
    Credentials key = credentials({{"apiKey", "sk-ant-key12345"}});
    auto reply = send_chat(*new_http_transport(), provider, key, c.model, prompt, std::nullopt);
    ASSERT_TRUE(reply) << display_text(reply.error());
    EXPECT_EQ(reply->text, c.text);
    EXPECT_EQ(reply->usage, c.usage);
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, c.target);
    EXPECT_EQ(seen[0].body, c.body);
    for (const auto& [name, value] : c.headers) EXPECT_EQ(seen[0].header(name), value) << name;
  }
}

TEST(ChatRequest, SizesTheTokenLimitAndOmitsAbsentOptions) {
  ProviderInfo bare = *find_provider("custom");
  bare.chat_options.reset();
  Credentials base = credentials({{"baseUrl", "http://localhost:9"}});
  auto request =
      build_chat_request(bare, base, "m", {std::string(1000, 's'), std::string(1000, 'u')});
  ASSERT_TRUE(request);
  auto body = json::parse_json(std::get<http::TextBody>(request->body).text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : body->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"messages", "model", "stream"}));
  EXPECT_EQ(request->url, "http://localhost:9/chat/completions");

  auto limited = build_chat_request(*find_provider("groq"), {}, "m",
                                    {std::string(1000, 's'), std::string(1000, 'u')});
  EXPECT_NE(std::get<http::TextBody>(limited->body).text.find("\"max_tokens\":1000"),
            std::string::npos);
  auto small = build_chat_request(*find_provider("groq"), {}, "m",
                                  {std::string(150, 's'), std::string(150, 'u')});
  EXPECT_NE(std::get<http::TextBody>(small->body).text.find("\"max_tokens\":256"),
            std::string::npos);
}

TEST(ChatRequest, ExplainsWhatCannotBeSentOrRead) {
  EXPECT_EQ(send_chat(*new_http_transport(), *find_provider("openai"), {}, "", {}, std::nullopt)
                .error()
                .text,
            "Pick a OpenAI model");
  for (const char* id : {"gateway", "duzazareru", "deepgram"}) {
    std::string name = find_provider(id)->name;
    EXPECT_EQ(build_chat_request(*find_provider(id), {}, "m", {}).error().text,
              name + " cleanup is not supported yet");
    EXPECT_EQ(read_chat_reply(*find_provider(id), json::Json::object()).error().text,
              name + " cleanup is not supported yet");
  }
  struct Case {
    const char* provider;
    const char* reply;
  };
  const Case nothing[] = {
      {"openai", R"({"choices":[{"message":{"content":null}}]})"},
      {"openai", R"({"choices":[]})"},
      {"openai", R"([1,2])"},
      {"anthropic", R"({"content":[]})"},
      {"anthropic", R"({"content":[{"type":"tool_use"},{"type":"text","text":5}]})"},
  };
  for (const Case& c : nothing)
    EXPECT_EQ(read_chat_reply(*find_provider(c.provider), json::Json::parse(c.reply)).error().text,
              find_provider(c.provider)->name + " returned nothing")
        << c.reply;

  testkit::HttpServer server([](const testkit::RecordedRequest&) {
    return json_reply(401, R"({"error":{"message":"invalid x-api-key sk-ant-api03-abcdefgh"}})");
  });
  auto rejected = send_chat(*new_http_transport(), test::loopback_provider(server, "anthropic"),
                            credentials({{"apiKey", "sk-ant-api03-abcdefgh"}}), "claude-haiku-5-5",
                            {"s", "u"}, std::nullopt);
  EXPECT_EQ(
      rejected.error().text,
      "Anthropic returned 401: {\"error\":{\"message\":\"invalid x-api-key \u2022\u2022\u2022\"}}");
}

TEST(ChatRequest, StripsOneLeadingReasoningBlock) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"  <think>plan</think>\n\n answer  ", "answer  "},
      {"<reasoning>r</reasoning>answer", "answer"},
      {"<think>a</think><reasoning>b</reasoning> c", "<reasoning>b</reasoning> c"},
      {"  <think>never closed", "  <think>never closed"},
      {"<think>unclosed<reasoning>x</reasoning> y", "<think>unclosed<reasoning>x</reasoning> y"},
      {"text <think>late</think>", "text <think>late</think>"},
      {"\ufeff<think></think>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_reasoning_block(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kiv::speech
