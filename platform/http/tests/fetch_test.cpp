/*
 * Exercises fetch_reply, stream_reply and encode_form against a scripted local server. Each test
 * describes the server's answer, makes the call, and checks the result or the HttpError, often
 * together with the requests the server recorded. The tests that give up on a request through a
 * time-out or a cancel also check that its background transfer ends, since the caller returns
 * before that is certain. Time bounds are kept loose, so a slow machine does not change the
 * outcome.
 */
#include "http/fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "testkit/http_server.h"

namespace kiv::http {
namespace {

using namespace std::chrono_literals;
using testkit::HttpServer;
using testkit::RecordedRequest;
using testkit::ScriptedReply;
using Kind = HttpError::Kind;

// 64 MiB, well above the largest body used here (5 MiB), so a size error can come only from a test
// that passes a smaller limit.
constexpr std::size_t kProviderLimit = 67'108'864;

// Given-up requests must stop their transfers rather than run on to the
// client's own time-out; this also keeps the process from exiting under them.
void expect_transfers_stop() {
  auto until = std::chrono::steady_clock::now() + 5s;
  while (running_transfers() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  // The loop ends either at zero or after five seconds; reading the count again turns the second
  // case into a failure instead of a hang.
  EXPECT_EQ(running_transfers(), 0u);
}

PreparedRequest get(const HttpServer& server, std::string_view path = "/") {
  return {.method = "GET", .url = server.url(path), .headers = {}, .body = NoBody{}};
}

TEST(FetchReply, ReturnsErrorStatusesAsReplies) {
  HttpServer server([](const RecordedRequest&) {
    return ScriptedReply{.status = 404,
                         .headers = {{"Content-Type", "application/json"}},
                         .body = R"({"error":"nope"})"};
  });
  auto reply = fetch_reply(get(server), 5s, {}, kProviderLimit);
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_EQ(reply->status, 404);
  EXPECT_EQ(reply->body, R"({"error":"nope"})");
  // The server sends "Content-Type", but the reply is searched for the lower-case name: header
  // names are expected in lower case whatever the server wrote.
  auto type = std::find_if(reply->headers.begin(), reply->headers.end(),
                           [](const Header& h) { return h.first == "content-type"; });
  ASSERT_NE(type, reply->headers.end());
  EXPECT_EQ(type->second, "application/json");
}

TEST(FetchReply, RefusesRedirects) {
  HttpServer server([](const RecordedRequest&) {
    return ScriptedReply{.status = 302, .headers = {{"Location", "http://127.0.0.1:1/"}}};
  });
  auto reply = fetch_reply(get(server), 5s, {}, kProviderLimit);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, Kind::redirect);
  EXPECT_EQ(reply.error().text(), "fetch failed: redirect refused");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(FetchReply, EnforcesTheBodyLimit) {
  // 5 << 20 is 5,242,880 bytes: above the 4,194,304 limit of the first call and below the
  // 67,108,864 of the second, so one body covers both outcomes.
  std::string body(5 << 20, 'x');
  HttpServer server([&](const RecordedRequest&) { return ScriptedReply{.body = body}; });
  auto small = fetch_reply(get(server), 10s, {}, 4'194'304);
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().text(), "response too large");
  auto large = fetch_reply(get(server), 10s, {}, kProviderLimit);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->body.size(), body.size());
}

TEST(FetchReply, TimesOutOnASilentServerAndStopsTheTransfer) {
  HttpServer server([](const RecordedRequest&) { return ScriptedReply{.never_answer = true}; });
  auto start = std::chrono::steady_clock::now();
  auto reply = fetch_reply(get(server), 300ms, {}, kProviderLimit);
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, Kind::timeout);
  EXPECT_EQ(reply.error().text(), "The operation timed out.");
  // The client's own time-out may fire a hair before ours.
  EXPECT_GE(waited, 250ms);
  expect_transfers_stop();
}

TEST(FetchReply, CancelsBeforeSendingAndWhileWaiting) {
  HttpServer server([](const RecordedRequest&) { return ScriptedReply{.never_answer = true}; });
  // The callback says "cancel" from the start, so the call must fail before the server records a
  // request.
  auto already = fetch_reply(
      get(server), 5s, [] { return true; }, kProviderLimit);
  ASSERT_FALSE(already);
  EXPECT_EQ(already.error().text(), "The operation was aborted.");
  EXPECT_TRUE(server.requests().empty());

  // Atomic because the canceller thread writes it while the cancel callback reads it. It is
  // declared before the jthread, whose destructor joins, so it outlives the thread that refers to
  // it.
  std::atomic<bool> flag = false;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(200ms);
    flag = true;
  });
  auto start = std::chrono::steady_clock::now();
  auto reply = fetch_reply(
      get(server), 90s, [&] { return flag.load(); }, kProviderLimit);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, Kind::cancelled);
  // Ten seconds is far below the 90 s time-out, so a return within it shows the cancel was noticed
  // and not the time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  expect_transfers_stop();
}

// A request given up just before the process ends leaves its transfer
// running for a moment; the exit must wait for it rather than tear the TLS
// library down under it. The check runs at exit, after the transfers' own
// wait (it was registered before the first transfer, so it runs later).
TEST(FetchReply, ExitingWaitsForATransferStillRunning) {
  // The threadsafe style runs the test binary afresh for the child instead of only forking, which
  // matters because the statement below starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells the outcomes apart: 0 when the request was given up and nothing was left
  // running at the last check, 3 when a transfer still ran, 4 when the fetch succeeded. std::exit
  // does not destroy the block's locals, so the silent server is not shut down first and cannot
  // end the transfer that way.
  EXPECT_EXIT(
      {
        std::atexit([] {
          // _Exit leaves at once with a code the assertion rejects; calling std::exit again from
          // an exit handler is undefined behaviour.
          if (running_transfers() != 0) std::_Exit(3);
        });
        HttpServer server(
            [](const RecordedRequest&) { return ScriptedReply{.never_answer = true}; });
        std::atomic<bool> flag = false;
        std::jthread canceller([&] {
          while (server.requests().empty()) std::this_thread::sleep_for(5ms);
          // Raised only after the server has recorded the request, so the cancel meets a transfer
          // that is under way and not one yet to start.
          flag = true;
        });
        auto reply = fetch_reply(
            get(server), 90s, [&] { return flag.load(); }, kProviderLimit);
        std::exit(reply ? 4 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(FetchReply, ConnectionFailuresAreNetworkErrors) {
  int port;
  {
    // The server lives just long enough to be given a port. Once the block ends nothing listens
    // there, so connecting yields ECONNREFUSED.
    HttpServer closed([](const RecordedRequest&) { return ScriptedReply{}; });
    port = closed.port();
  }
  PreparedRequest request{.url = "http://127.0.0.1:" + std::to_string(port) + "/"};
  auto reply = fetch_reply(request, 5s, {}, kProviderLimit);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind, Kind::network);
  EXPECT_TRUE(reply.error().text().starts_with("fetch failed: ")) << reply.error().text();
  EXPECT_EQ(reply.error().system_errno, ECONNREFUSED);
  EXPECT_FALSE(reply.error().host_not_found);

  PreparedRequest bad_header{.url = "http://127.0.0.1:1/", .headers = {{"x", "a\r\nInjected: 1"}}};
  EXPECT_EQ(fetch_reply(bad_header, 5s, {}, kProviderLimit).error().kind, Kind::network);
}

TEST(FetchReply, SendsTheLatestOfHeadersDifferingInCaseAndDefaultContentTypes) {
  HttpServer server([](const RecordedRequest&) { return ScriptedReply{}; });
  struct Case {
    std::vector<Header> headers;
    Body body;
    std::string expected_type;
  };
  // The rows cover two names differing only in case, where the later "b" wins; text, which gets a
  // default type; raw bytes, which get none; and a form, where only the fixed start of the
  // boundary can be compared.
  const Case cases[] = {
      {{{"Content-Type", "a"}, {"content-type", "b"}}, TextBody{"hi"}, "b"},
      {{}, TextBody{"hi"}, "text/plain;charset=UTF-8"},
      {{}, BytesBody{"raw"}, ""},
      {{},
       FormBody{{{.name = "model", .data = "m"}}},
       "multipart/form-data; boundary=----formdata-kiv-"},
  };
  for (const Case& c : cases) {
    PreparedRequest request{
        .method = "POST", .url = server.url(), .headers = c.headers, .body = c.body};
    ASSERT_TRUE(fetch_reply(request, 5s, {}, kProviderLimit));
    RecordedRequest seen = server.requests().back();
    EXPECT_LE(seen.header_count("content-type"), 1u);
    EXPECT_TRUE(seen.header("content-type").starts_with(c.expected_type))
        << seen.header("content-type");
    // Every string starts with an empty prefix, so the check above proves nothing for raw bytes;
    // the count has to show that no header was sent.
    if (c.expected_type.empty()) {
      EXPECT_EQ(seen.header_count("content-type"), 0u);
    }
    EXPECT_TRUE(seen.header("user-agent").empty());
  }
}

TEST(FetchReply, SendsBodiesWithDelete) {
  HttpServer server([](const RecordedRequest&) { return ScriptedReply{}; });
  PreparedRequest request{.method = "DELETE", .url = server.url("/job/1"), .body = TextBody{"x"}};
  ASSERT_TRUE(fetch_reply(request, 5s, {}, kProviderLimit));
  EXPECT_EQ(server.requests()[0].method, "DELETE");
  EXPECT_EQ(server.requests()[0].body, "x");
}

TEST(StreamReply, HandsBackTheHeadAndReadsTheBodyAsItDrips) {
  HttpServer server([](const RecordedRequest&) {
    // The 22 bytes go out five at a time, so the pieces cut across the events and the reader has
    // to join them.
    return ScriptedReply{
        .body = "data: one\n\ndata: two\n\n", .drip_bytes = 5, .drip_interval = 20ms};
  });
  auto stream = stream_reply(get(server), 5s, {});
  ASSERT_TRUE(stream) << stream.error().text();
  EXPECT_EQ(stream->status(), 200);
  std::string body;
  while (true) {
    auto chunk = stream->next_chunk();
    ASSERT_TRUE(chunk) << chunk.error().text();
    // next_chunk has three outcomes: an error, an empty optional at the end of the body, or bytes.
    // The error must be ruled out before the optional is looked at.
    if (!*chunk) break;
    body += **chunk;
  }
  EXPECT_EQ(body, "data: one\n\ndata: two\n\n");
}

TEST(StreamReply, BytesBeforeADroppedConnectionReachTheReader) {
  HttpServer server([](const RecordedRequest&) {
    // The server breaks off after 120,000 of 300,000 bytes. The reader must get all of those
    // before it sees the network error.
    return ScriptedReply{.body = std::string(300'000, 'x'), .drop_after = 120'000};
  });
  // The drop often lands before the caller wakes to the head: over a few
  // rounds that race goes both ways.
  for (int round = 0; round < 10; ++round) {
    auto stream = stream_reply(get(server), 5s, {});
    ASSERT_TRUE(stream) << stream.error().text();
    std::string body;
    // Declared outside the loop so that the error which ended the reading can still be examined
    // afterwards.
    HttpResult<std::optional<std::string>> chunk;
    while ((chunk = stream->next_chunk()) && *chunk) body += **chunk;
    ASSERT_FALSE(chunk);
    EXPECT_EQ(chunk.error().kind, Kind::network);
    EXPECT_EQ(body, std::string(120'000, 'x'));
  }
}

TEST(StreamReply, ReadingStopsAtTheCallDeadline) {
  HttpServer server([](const RecordedRequest&) {
    // One byte every 100 ms would take about ten seconds in all. The 400 ms given to the call
    // therefore runs out during the body, although the head arrived in time and no single pause is
    // long.
    return ScriptedReply{.body = std::string(100, 'x'), .drip_bytes = 1, .drip_interval = 100ms};
  });
  auto stream = stream_reply(get(server), 400ms, {});
  ASSERT_TRUE(stream);
  HttpResult<std::optional<std::string>> chunk;
  do chunk = stream->next_chunk();
  while (chunk && *chunk);
  ASSERT_FALSE(chunk);
  EXPECT_EQ(chunk.error().kind, Kind::timeout);
  // Overwriting the result with an error destroys the HttpStream, so the transfer has to wind down
  // with no reader left.
  stream = std::unexpected(chunk.error());
  expect_transfers_stop();
}

TEST(EncodeForm, EscapesNamesAndUsesFreshBoundaries) {
  // The quote and the newline would end the quoted parameter or the header line if written as they
  // are; the expected text has them as %22 and %0A.
  std::vector<FormPart> parts = {
      {.name = "a\"b", .data = "1"},
      {.name = "file", .data = "RIFF", .file = FormFile{"x\ny.wav", "audio/wav"}},
  };
  EncodedForm first = encode_form(parts);
  EncodedForm second = encode_form(parts);
  EXPECT_NE(first.content_type, second.content_type);
  std::string boundary = first.content_type.substr(first.content_type.find("=") + 1);
  // "----formdata-kiv-" is 17 characters long, and 16 that differ from form to form follow it.
  EXPECT_EQ(boundary.size(), 17u + 16u);
  std::string expected =
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a%22b\"\r\n\r\n1\r\n" + "--" +
      boundary + "\r\nContent-Disposition: form-data; name=\"file\"; " +
      "filename=\"x%0Ay.wav\"\r\nContent-Type: audio/wav\r\n\r\nRIFF\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(first.body, expected);
}

}  // namespace
}  // namespace kiv::http
