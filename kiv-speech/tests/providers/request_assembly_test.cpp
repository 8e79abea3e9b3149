#include <gtest/gtest.h>

#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/request_assembly.h"
#include "kiv-speech/providers/web_url.h"
#include "provider_test_support.h"

namespace kiv::speech {
namespace {

using test::credentials;
using test::json_reply;

TEST(WebUrl, ParsesAndSerializesLikeABrowser) {
  struct Case {
    const char* input;
    const char* serialized;  // nullptr: not a valid absolute URL
    const char* origin;
  };
  const Case cases[] = {
      {"https://API.Example.com:443/v1/../v2/./x", "https://api.example.com/v2/x",
       "https://api.example.com"},
      {"http://127.0.0.1:1234/v1", "http://127.0.0.1:1234/v1", "http://127.0.0.1:1234"},
      {"http://localhost:80", "http://localhost/", "http://localhost"},
      {"HTTP://[0:0:0:0:0:0:0:1]:8080/a", "http://[::1]:8080/a", "http://[::1]:8080"},
      {"  https://h.com/a b?q=\"x\" y#f g\n", "https://h.com/a%20b?q=%22x%22%20y#f%20g",
       "https://h.com"},
      {"https://user:pw@h.com/", "https://user:pw@h.com/", "https://h.com"},
      {"http://0x7f.1/", "http://127.0.0.1/", "http://127.0.0.1"},
      {"https://b\u00fccher.example/", "https://xn--bcher-kva.example/",
       "https://xn--bcher-kva.example"},
      {"https://h.com\\a\\b", "https://h.com/a/b", "https://h.com"},
      {"https://", nullptr, nullptr},
      {"/relative/path", nullptr, nullptr},
      {"https://h.com:99999/", nullptr, nullptr},
      {"https://h.com:8a/", nullptr, nullptr},
      {"https://exa mple.com/", nullptr, nullptr},
      {"http://256.0.0.1/", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<WebUrl> url = parse_web_url(c.input);
    if (!c.serialized) {
      EXPECT_FALSE(url) << c.input;
      continue;
    }
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->serialize(), c.serialized) << c.input;
    EXPECT_EQ(url->origin(), c.origin) << c.input;
  }
}

TEST(WebUrl, ReadsAndWritesFormEncodedQueries) {
  QueryPairs pairs = parse_form_query("a=1&b=x+y%21&&c&=e&d=%E2%82%AC");
  EXPECT_EQ(pairs, (QueryPairs{{"a", "1"}, {"b", "x y!"}, {"c", ""}, {"", "e"}, {"d", "\u20ac"}}));
  EXPECT_EQ(serialize_form_query({{"a b", "c&d=e"}, {"x", "~*-._"}, {"e", "\u00e9"}}),
            "a+b=c%26d%3De&x=%7E*-._&e=%C3%A9");
}

TEST(RequestAssembly, FillsTemplatesWithCheckedValues) {
  const ProviderInfo& custom = *find_provider("custom");
  auto url = fill_url_template(custom, custom.base_url,
                               credentials({{"baseUrl", "http://localhost:8080//"}}));
  ASSERT_TRUE(url);
  EXPECT_EQ(*url + "/models", "http://localhost:8080/models");

  EXPECT_EQ(fill_url_template(custom, custom.base_url, {}).error().text,
            "Custom (OpenAI-compatible) is missing baseUrl");
  EXPECT_EQ(
      fill_url_template(custom, custom.base_url, credentials({{"baseUrl", "http://10.0.0.2"}}))
          .error()
          .text,
      "Custom (OpenAI-compatible) is missing baseUrl");
  // A placeholder naming no field of the provider.
  const ProviderInfo& openai = *find_provider("openai");
  EXPECT_EQ(fill_url_template(openai, "https://x/{region}", credentials({{"region", "us-east-1"}}))
                .error()
                .text,
            "OpenAI is missing region");
  EXPECT_EQ(*fill_url_template(openai, "https://x/v1", {}), "https://x/v1");
  const ProviderInfo& bedrock = *find_provider("bedrock");
  EXPECT_EQ(*fill_url_template(bedrock, bedrock.base_url, credentials({{"region", "eu-west-3"}})),
            "https://bedrock-runtime.eu-west-3.amazonaws.com/openai/v1");
}

TEST(RequestAssembly, BuildsAuthenticationHeadersByKind) {
  using Headers = std::vector<http::Header>;
  Credentials key = credentials({{"apiKey", "sk-12345678"}});
  EXPECT_EQ(auth_headers(find_provider("openai")->auth, key),
            (Headers{{"Authorization", "Bearer sk-12345678"}}));
  EXPECT_EQ(auth_headers(find_provider("openai")->auth, {}), Headers{});
  EXPECT_EQ(auth_headers(find_provider("deepgram")->auth, {}),
            (Headers{{"Authorization", "Token "}}));
  EXPECT_EQ(auth_headers(find_provider("elevenlabs")->auth, {}), (Headers{{"xi-api-key", ""}}));
  EXPECT_EQ(auth_headers(find_provider("anthropic")->auth, key),
            (Headers{{"anthropic-version", "2023-06-01"}, {"x-api-key", "sk-12345678"}}));
  EXPECT_EQ(auth_headers(find_provider("ollama")->auth, key), Headers{});
}

TEST(RequestAssembly, PreparesUrlHeadersAndQuery) {
  ProviderInfo provider = *find_provider("openrouter");
  provider.fixed_headers.emplace_back("Content-Type", "text/x-fixed");
  RequestSpec spec;
  spec.headers = {{"content-type", "application/json"}, {"X-Title", "Other"}};
  spec.query = {{"model", "new value"}, {"extra", "a&b"}};
  spec.full_url = "https://openrouter.ai/api/v1/x?model=1&keep=2&model=3";
  auto request =
      prepare_request(provider, credentials({{"apiKey", "sk-or-12345678"}}), "/ignored", spec);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url, "https://openrouter.ai/api/v1/x?model=new+value&keep=2&extra=a%26b");
  EXPECT_EQ(request->headers,
            (std::vector<http::Header>{{"X-Title", "Other"},
                                       {"Content-Type", "text/x-fixed"},
                                       {"content-type", "application/json"},
                                       {"Authorization", "Bearer sk-or-12345678"}}));
  EXPECT_EQ(request->method, "GET");

  RequestSpec plain;
  auto joined = prepare_request(*find_provider("openai"), {}, "/models", plain);
  EXPECT_EQ(joined->url, "https://api.openai.com/v1/models");
  auto bad = prepare_request(*find_provider("openai"), {}, "", [] {
    RequestSpec s;
    s.full_url = "not a url";
    return s;
  }());
  EXPECT_EQ(bad.error().text, "Invalid URL: not a url");
}

TEST(RequestAssembly, KeepsRequestsOnTheProvidersHost) {
  struct Case {
    const char* base;
    const char* request;
    bool stays;
  };
  const Case cases[] = {
      {"https://api.openai.com/v1", "https://api.openai.com/v1/models", true},
      {"https://api.openai.com/v1", "https://api.openai.com:443/other", true},
      {"https://api.openai.com/v1", "https://evil.com/v1/models", false},
      {"https://api.openai.com/v1", "http://api.openai.com/v1", false},
      {"https://api.openai.com/v1", "https://u:p@api.openai.com/v1", false},
      {"http://localhost:8080/v1", "http://localhost:8080/v1/models", true},
      {"http://127.0.0.1:1234/v1", "http://127.0.0.1:1234/x", true},
      {"http://[::1]:9/v1", "http://[::1]:9/x", true},
      {"http://192.168.1.5/v1", "http://192.168.1.5/v1/models", false},
      {"not a url", "https://api.openai.com/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(request_stays_on_host(c.base, c.request), c.stays) << c.base << " -> " << c.request;
}

TEST(RequestAssembly, MakesErrorTextsShortAndRedacted) {
  EXPECT_EQ(http_error_text("OpenAI", 500, " \n\t "), "OpenAI returned 500");
  EXPECT_EQ(http_error_text("OpenAI", 500, std::string(200, 'x')),
            "OpenAI returned 500: " + std::string(180, 'x') + "\u2026");
  EXPECT_EQ(http_error_text("OpenAI", 404, "  not\n\nfound\u3000 "),
            "OpenAI returned 404: not found");
  // A surrogate pair cut in half leaves U+FFFD.
  EXPECT_EQ(http_error_text("X", 400, std::string(179, 'a') + "\U0001F600tail"),
            "X returned 400: " + std::string(179, 'a') + "\uFFFD\u2026");

  Credentials c = credentials({{"apiKey", "my-secret-value"}, {"region", "abc"}});
  EXPECT_EQ(redact_secrets("bad key my-secret-value, region abc", c),
            "bad key \u2022\u2022\u2022, region abc");
  EXPECT_EQ(redact_secrets(R"({"error":"bad key sk-test-ABCDEFGH"})", {}),
            "{\"error\":\"bad key \u2022\u2022\u2022\"}");
  EXPECT_EQ(redact_secrets(
                "gsk_abcdefgh SK-PROJ-123456 rk_live_abcdef pk-1 xsk-1234567 sess-abcdefg", {}),
            "\u2022\u2022\u2022 \u2022\u2022\u2022 \u2022\u2022\u2022 pk-1 xsk-1234567 "
            "\u2022\u2022\u2022");

  EXPECT_EQ(collapse_whitespace("\ufeff a \u00a0\u2028 b \u0085 "), "a b \u0085");
  EXPECT_EQ(encode_uri_component("a b/\u00e9!'()*-._~?"), "a%20b%2F%C3%A9!'()*-._~%3F");
}

// --- sending ---------------------------------------------------------------------------

struct SendCase {
  const char* name;
  testkit::ScriptedReply reply;
  std::string expected;  // JSON text on success, else the error's display text
};

TEST(RequestAssembly, SendsAndReadsEveryKindOfAnswer) {
  testkit::ScriptedReply plain;
  plain.headers = {{"Content-Type", "text/plain"}};
  plain.body = "hello";
  testkit::ScriptedReply charset = json_reply(200, "{broken");
  charset.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  testkit::ScriptedReply redirect;
  redirect.status = 302;
  redirect.headers = {{"Location", "https://elsewhere.test/"}};

  const SendCase cases[] = {
      {"json", json_reply(200, R"({"ok":true})"), R"({"ok":true})"},
      {"plain text", plain, "{}"},
      {"broken json with charset", charset, "OpenAI returned invalid JSON"},
      {"empty json", json_reply(200, ""), "OpenAI returned invalid JSON"},
      {"key rejected", json_reply(401, R"({"error":"bad key sk-test-ABCDEFGH"})"),
       "OpenAI returned 401: {\"error\":\"bad key \u2022\u2022\u2022\"}"},
      {"stored key echoed", json_reply(403, "key sk-proj-real12345678 refused"),
       "OpenAI returned 403: key \u2022\u2022\u2022 refused"},
      {"server error", json_reply(500, std::string(200, 'e')),
       "OpenAI returned 500: " + std::string(180, 'e') + "\u2026"},
      {"blank error", json_reply(503, "   "), "OpenAI returned 503"},
      {"redirect", redirect, "fetch failed: redirect refused"},
  };
  for (const SendCase& c : cases) {
    testkit::HttpServer server([&](const testkit::RecordedRequest&) { return c.reply; });
    ProviderInfo openai = test::loopback_provider(server, "openai");
    Credentials key = credentials({{"apiKey", "sk-proj-real12345678"}});
    auto request = prepare_request(openai, key, "/models", RequestSpec{});
    ASSERT_TRUE(request);
    auto value = send_json_request(*new_http_transport(), openai, key, *request,
                                   std::chrono::seconds(5), std::nullopt);
    std::string got =
        value ? json::dump_json(*value) : display_text(to_speech_error(value.error()));
    EXPECT_EQ(got, c.expected) << c.name;
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0].target, "/v1/models");
    EXPECT_EQ(seen[0].header("authorization"), "Bearer sk-proj-real12345678");
  }
}

TEST(RequestAssembly, StopsDripsDropsAndCancels) {
  testkit::ScriptedReply drip = json_reply(200, std::string(400, ' ') + "{}");
  drip.drip_bytes = 1;
  drip.drip_interval = std::chrono::milliseconds(20);
  testkit::ScriptedReply dropped = json_reply(200, std::string(100, ' '));
  dropped.content_length = "5000";
  dropped.drop_after = 10;
  const SendCase cases[] = {
      {"slow drip", drip, "The operation timed out."},
      {"dropped connection", dropped, "fetch failed: "},
  };
  for (const SendCase& c : cases) {
    testkit::HttpServer server([&](const testkit::RecordedRequest&) { return c.reply; });
    ProviderInfo openai = test::loopback_provider(server, "openai");
    auto request = prepare_request(openai, {}, "/models", RequestSpec{});
    auto value = send_json_request(*new_http_transport(), openai, {}, *request,
                                   std::chrono::milliseconds(400), std::nullopt);
    ASSERT_FALSE(value) << c.name;
    EXPECT_TRUE(display_text(to_speech_error(value.error())).starts_with(c.expected)) << c.name;
  }

  testkit::HttpServer silent([](const testkit::RecordedRequest&) {
    testkit::ScriptedReply r;
    r.never_answer = true;
    return r;
  });
  ProviderInfo openai = test::loopback_provider(silent, "openai");
  auto request = prepare_request(openai, {}, "/models", RequestSpec{});
  CancelToken token;
  cancel_token_cancel(token);
  auto early = send_json_request(*new_http_transport(), openai, {}, *request,
                                 std::chrono::seconds(5), token);
  EXPECT_EQ(to_speech_error(early.error()), SpeechError::cancelled());
  EXPECT_TRUE(silent.requests().empty());  // nothing sent

  CancelToken later;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel_token_cancel(later);
  });
  auto start = std::chrono::steady_clock::now();
  auto cancelled = send_json_request(*new_http_transport(), openai, {}, *request,
                                     std::chrono::seconds(30), later);
  EXPECT_EQ(to_speech_error(cancelled.error()), SpeechError::cancelled());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(RequestAssembly, RefusesRequestsThatLeaveTheHost) {
  testkit::HttpServer server([](const testkit::RecordedRequest&) { return json_reply(200, "{}"); });
  ProviderInfo openai = test::loopback_provider(server, "openai");
  RequestSpec spec;
  spec.full_url = "http://localhost:" + std::to_string(server.port()) + "/v1/models";
  auto request = prepare_request(openai, {}, "", spec);
  auto value = send_json_request(*new_http_transport(), openai, {}, *request,
                                 std::chrono::seconds(5), std::nullopt);
  EXPECT_EQ(to_speech_error(value.error()).text, "OpenAI request left its host");

  ProviderInfo lan = openai;
  lan.base_url = "http://192.168.77.1/v1";
  auto lan_request = prepare_request(lan, {}, "/models", RequestSpec{});
  EXPECT_EQ(to_speech_error(send_json_request(*new_http_transport(), lan, {}, *lan_request,
                                              std::chrono::seconds(5), std::nullopt)
                                .error())
                .text,
            "OpenAI request left its host");
  EXPECT_TRUE(server.requests().empty());
}

TEST(RequestAssembly, DeletesRemotePathsQuietly) {
  testkit::HttpServer server([](const testkit::RecordedRequest& r) {
    return json_reply(r.target.ends_with("/a") ? 500 : 200, "{}");
  });
  ProviderInfo soniox = test::loopback_provider(server, "soniox");
  delete_remote_paths(new_http_transport(), soniox, credentials({{"apiKey", "soniox-key-1"}}),
                      {"/files/a", "/files/b"});
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "DELETE");
  EXPECT_EQ(seen[0].target, "/v1/files/a");
  EXPECT_EQ(seen[1].target, "/v1/files/b");
  EXPECT_EQ(seen[1].header("authorization"), "Bearer soniox-key-1");
}

TEST(HttpTransport, ConvertsFailuresAndHoldsLargeBodies) {
  using Kind = http::HttpError::Kind;
  EXPECT_EQ(speech_error_from_transport({Kind::cancelled, {}}), SpeechError::cancelled());
  EXPECT_EQ(speech_error_from_transport({Kind::timeout, {}}).text, "The operation timed out.");
  EXPECT_EQ(speech_error_from_transport({Kind::too_large, {}}).text, "response too large");
  EXPECT_EQ(speech_error_from_transport({Kind::network, "worker died"}).text,
            "fetch failed: worker died");

  // 5 MiB fits the provider limit of 64 MiB; one byte over the limit does not.
  for (std::size_t size : {std::size_t{5} << 20, kProviderBodyLimit + 1}) {
    testkit::HttpServer server([&](const testkit::RecordedRequest&) {
      testkit::ScriptedReply r;
      r.body.assign(size, 'z');
      return r;
    });
    http::PreparedRequest request;
    request.url = server.url("/big");
    auto reply = new_http_transport()->fetch(request, std::chrono::seconds(30), std::nullopt);
    if (size <= kProviderBodyLimit) {
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->body.size(), size);
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().kind, Kind::too_large);
    }
  }
}

}  // namespace
}  // namespace kiv::speech
