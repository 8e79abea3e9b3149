/*
 * Checks what RequestOptions changes in fetch_reply and stream_reply: following redirects, leaving
 * bodies undecoded, and the connect and idle time-outs. The redirect tests share one scripted set
 * of hops and judge the path taken by the requests the server recorded. Several tests repeat a
 * call without the option, to pin the default next to the changed behaviour. The rule against
 * leaving https is tested directly on its function, without a server.
 */
#include <gtest/gtest.h>

#include "../src/redirect_rule.h"
#include "http/fetch.h"
#include "testkit/http_server.h"

namespace kiv::http {
namespace {

using namespace std::chrono_literals;
using testkit::HttpServer;
using testkit::RecordedRequest;
using testkit::ScriptedReply;
using Kind = HttpError::Kind;

constexpr std::size_t kLimit = 1 << 20;
const RequestOptions kFollow{.max_redirects = 3};

std::string header_of(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return {};
}

// Gives the whole body, or on failure the error's text in parentheses in place of the bytes
// gathered so far, so one string comparison covers both and a mismatch shows the cause.
std::string read_all(HttpStream& stream) {
  std::string body;
  while (true) {
    auto chunk = stream.next_chunk();
    if (!chunk) return "(" + chunk.error().text() + ")";
    if (!*chunk) return body;
    body += **chunk;
  }
}

// Three hops: a relative location, then an absolute one, then the file.
ScriptedReply hops(const RecordedRequest& request, const HttpServer& server) {
  if (request.target == "/start") return {302, {{"Location", "/moved"}}, "ignored body"};
  if (request.target == "/moved") return {301, {{"Location", server.url("/file")}}, ""};
  if (request.target == "/loop") return {307, {{"Location", "/loop"}}, ""};
  if (request.target == "/no-location") return {300, {{"X-Choice", "none"}}, "pick one"};
  return {200, {{"X-Final", "yes"}}, "the file"};
}

TEST(FollowRedirects, StreamAndFetchEndAtTheFinalReplyAndResendTheHeaders) {
  // The handler needs the server's own URL for the absolute hop, but it is built before the server
  // exists. The pointer is filled in before the first request, which is when the handler first
  // reads it.
  HttpServer* self = nullptr;
  HttpServer server([&](const RecordedRequest& request) { return hops(request, *self); });
  self = &server;
  PreparedRequest request{.url = server.url("/start"), .headers = {{"X-Token", "t"}}};

  auto stream = stream_reply(request, 5s, {}, kFollow);
  ASSERT_TRUE(stream) << stream.error().text();
  EXPECT_EQ(stream->status(), 200);
  EXPECT_EQ(header_of(stream->headers(), "x-final"), "yes");
  EXPECT_EQ(read_all(*stream), "the file");

  auto reply = fetch_reply(request, 5s, {}, kLimit, kFollow);
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "the file");

  std::vector<RecordedRequest> seen = server.requests();
  // Each of the two calls makes three requests: /start, /moved and /file. Index 2 is therefore the
  // last hop of the streamed call.
  ASSERT_EQ(seen.size(), 6u);
  for (const RecordedRequest& r : seen) EXPECT_EQ(r.header("x-token"), "t") << r.target;
  EXPECT_EQ(seen[2].target, "/file");
}

TEST(FollowRedirects, StopsAfterTheLimitAndHandsBackARedirectWithoutLocation) {
  HttpServer* self = nullptr;
  HttpServer server([&](const RecordedRequest& request) { return hops(request, *self); });
  self = &server;

  // /loop redirects to itself, so following can end only by using up the three redirects allowed.
  auto looped = stream_reply({.url = server.url("/loop")}, 5s, {}, kFollow);
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().kind, Kind::redirect);
  EXPECT_FALSE(looped.error().description.empty());
  EXPECT_EQ(server.requests().size(), 4u);  // the first request and three follows

  auto stuck = fetch_reply({.url = server.url("/no-location")}, 5s, {}, kLimit, kFollow);
  ASSERT_TRUE(stuck) << stuck.error().text();
  // A 300 without a Location gives nothing to follow, so it comes back as an ordinary reply with
  // its body, not as a redirect error.
  EXPECT_EQ(stuck->status, 300);
  EXPECT_EQ(stuck->body, "pick one");

  // Without the option nothing changes: the first redirect is refused.
  auto refused = fetch_reply({.url = server.url("/start")}, 5s, {}, kLimit);
  ASSERT_FALSE(refused);
  // A redirect refused by default has an empty description, unlike the one above that ran out of
  // follows; comparing the whole error keeps the two distinct.
  EXPECT_EQ(refused.error(), (HttpError{Kind::redirect, {}}));
}

TEST(FollowRedirects, NeverLeavesHttps) {
  struct Case {
    const char* from;
    const char* location;
    bool leaves;
  };
  // Schemes compare without regard to case, and a location without a scheme keeps that of the
  // page. "b:c" counts as leaving because "b" reads as a scheme, while in "b/c:d" the slash comes
  // before the colon and makes it a path. A start on http has no https to leave, so both of its
  // rows are false.
  const Case cases[] = {
      {"https://models.example/a", "http://cdn.example/b", true},
      {"https://models.example/a", "HTTP://cdn.example/b", true},
      {"HTTPS://models.example/a", "ftp://cdn.example/b", true},
      {"https://models.example/a", "https://cdn.example/b", false},
      {"https://models.example/a", "//cdn.example/b", false},
      {"https://models.example/a", "/b?x=http://c", false},
      {"https://models.example/a", "b:c", true},
      {"https://models.example/a", "b/c:d", false},
      {"http://models.example/a", "http://cdn.example/b", false},
      {"http://models.example/a", "https://cdn.example/b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::leaves_https(c.from, c.location), c.leaves) << c.from << " -> " << c.location;
}

TEST(RequestOptions, UndecodedBodiesArriveAsSentAndTheConnectTimeOutLeavesTheBodyAlone) {
  HttpServer server([](const RecordedRequest&) {
    return ScriptedReply{.headers = {{"Content-Encoding", "gzip"}},
                         .body = "not gzip at all",
                         .drip_bytes = 5,
                         .drip_interval = 100ms};
  });
  // The 15 bytes go out in three pieces 100 ms apart, so the body outlasts the 50 ms connect
  // time-out and would be cut short if that limit covered reading too.
  const RequestOptions raw{.connect_timeout = 50ms, .decode_content = false};
  auto stream = stream_reply({.url = server.url()}, 5s, {}, raw);
  ASSERT_TRUE(stream) << stream.error().text();
  EXPECT_EQ(read_all(*stream), "not gzip at all");
  EXPECT_EQ(server.requests()[0].header_count("accept-encoding"), 0u);

  // The default asks for compression and so refuses a body that lies about it.
  auto decoded = fetch_reply({.url = server.url()}, 5s, {}, kLimit);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind, Kind::network);
  EXPECT_FALSE(server.requests()[1].header("accept-encoding").empty());
}

TEST(RequestOptions, ARefusedHeadKeepsWhatArrivedBeforeTheFault) {
  HttpServer server([](const RecordedRequest&) {
    // "abc" is no valid Content-Length, so the client refuses the reply partway through its head.
    // The status and the connection header must still be found in the error.
    return ScriptedReply{.status = 206, .body = "x", .content_length = "abc"};
  });
  auto reply = stream_reply({.url = server.url()}, 5s, {});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, Kind::network);
  ASSERT_TRUE(reply.error().head);
  EXPECT_EQ(reply.error().head->status, 206);
  EXPECT_EQ(header_of(reply.error().head->headers, "connection"), "close");

  // A failure with no reply under way carries no head.
  auto refused = fetch_reply({.url = "http://127.0.0.1:1/"}, 5s, {}, kLimit);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().head);
}

TEST(RequestOptions, RedirectsAsRepliesHandsBackTheHeadUnfollowed) {
  HttpServer server([](const RecordedRequest&) {
    return ScriptedReply{.status = 302, .headers = {{"Location", "/next"}}, .body = "moved"};
  });
  // Following is allowed here as well, so the test shows that redirects_as_replies takes
  // precedence over max_redirects.
  auto reply = fetch_reply({.url = server.url("/")}, 5s, {}, kLimit,
                           {.max_redirects = 3, .redirects_as_replies = true});
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_EQ(reply->status, 302);
  EXPECT_EQ(header_of(reply->headers, "location"), "/next");
  EXPECT_EQ(reply->body, "moved");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(RequestOptions, IdleTimeoutBoundsEachReadNotTheWholeBody) {
  HttpServer dripping([](const RecordedRequest&) {
    // Twelve bytes at 50 ms each take about 600 ms, twice the call's 300 ms, while each pause
    // stays far below the 5 s idle limit.
    return ScriptedReply{.body = std::string(12, 'x'), .drip_bytes = 1, .drip_interval = 50ms};
  });
  // The body takes longer than the call's time-out but never pauses long.
  auto slow = stream_reply({.url = dripping.url("/")}, 300ms, {}, {.idle_timeout = 5s});
  ASSERT_TRUE(slow);
  EXPECT_EQ(read_all(*slow), std::string(12, 'x'));

  HttpServer stalling([](const RecordedRequest&) {
    // The second byte comes 3 s after the first. That is inside the call's 5 s but well over the
    // 200 ms idle limit, so only the idle limit can end this read so early.
    return ScriptedReply{.body = "xy", .drip_bytes = 1, .drip_interval = 3s};
  });
  auto stalled = stream_reply({.url = stalling.url("/")}, 5s, {}, {.idle_timeout = 200ms});
  ASSERT_TRUE(stalled);
  const std::string timed_out = "(" + HttpError{Kind::timeout, {}}.text() + ")";
  EXPECT_TRUE(read_all(*stalled).ends_with(timed_out));
}

}  // namespace
}  // namespace kiv::http
