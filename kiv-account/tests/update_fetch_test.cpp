/*
 * Exercises fetching over real loopback connections: the manifest request with its headers, the
 * body limit, the redirect rules and the error texts for broken connections. Scripted servers
 * supply the answers, and failure() or a local lambda turns the result into a string to compare.
 * The address rules are checked without a server, as a table of URLs against three rules.
 * HangingUpServer, built on plain sockets, covers a peer that closes without replying.
 */
#include "kiv-account/update_fetch.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "kiv-account/manifest_body.h"
#include "update_server.h"

namespace kiv::account {
namespace {

using testing::fixture;
using testing::loopback_config;
using testing::manifest_for;
using testkit::HttpServer;
using testkit::RecordedRequest;
using testkit::ScriptedReply;

// "accepted" means no error; it does not tell a release from an empty optional.
std::string failure(const NetResult<std::optional<Release>>& result) {
  return result ? std::string("accepted") : result.error().message;
}

TEST(UpdateFetch, FetchesTheSignedReleaseWithTheUpdateHeaders) {
  // Captured by reference and filled after the server starts, because manifest_for needs the
  // running server to build the text.
  std::string body;
  HttpServer server([&](const RecordedRequest& request) {
    if (request.target == "/latest.json") return ScriptedReply{.body = body};
    return ScriptedReply{.status = 404};
  });
  body = manifest_for(server) + "\n";
  auto release = fetch_release_manifest(loopback_config(server));
  ASSERT_TRUE(release) << release.error().message;
  ASSERT_TRUE(*release);
  EXPECT_EQ((*release)->version, "2.4.0");
  EXPECT_EQ((*release)->notes, "Faster search.");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("accept"), "application/octet-stream");
  EXPECT_EQ(server.requests()[0].header("user-agent"), "Kiv");

  UpdateConfig other_key = loopback_config(server);
  other_key.public_key = fixture("other_key.b64");
  EXPECT_EQ(failure(fetch_release_manifest(other_key)), kBadSignatureText);
}

TEST(UpdateFetch, ManifestBodyIsLimitedTo262144Bytes) {
  std::string body;
  HttpServer server([&](const RecordedRequest&) { return ScriptedReply{.body = body}; });
  std::string manifest = manifest_for(server);
  // Newlines after the JSON are whitespace, so filling up to exactly the limit leaves a readable
  // manifest; one more byte gives 262145.
  body = manifest + std::string(kMaxManifestBytes - manifest.size(), '\n');
  EXPECT_EQ(failure(fetch_release_manifest(loopback_config(server))), "accepted");
  body += "\n";
  EXPECT_EQ(body.size(), 262'145u);
  EXPECT_EQ(failure(fetch_release_manifest(loopback_config(server))), "too large");
  body.assign(10'000'000, ' ');  // an endless body is cut at the limit
  EXPECT_EQ(failure(fetch_release_manifest(loopback_config(server))), "too large");
}

TEST(UpdateFetch, FollowsAtMostFiveRedirectsOnTheUpdateHost) {
  HttpServer server([](const RecordedRequest& request) {
    // /hop/N redirects to /hop/N-1; /hop/0 answers.
    std::string target = request.target;
    // A redirect to itself never ends, which makes the redirect limit the thing that stops it.
    if (target == "/same") return ScriptedReply{.status = 301, .headers = {{"Location", "/same"}}};
    if (target == "/query")
      return ScriptedReply{.status = 301, .headers = {{"Location", "/q?x=1"}}};
    if (target == "/port")
      return ScriptedReply{.status = 302, .headers = {{"Location", "http://127.0.0.1:1/x"}}};
    if (target == "/bare") return ScriptedReply{.status = 302};
    if (target == "/empty") return ScriptedReply{.status = 204};
    if (target.starts_with("/hop/")) {
      // The number after "/hop/" (five characters) is how many redirects are left, so /hop/5 takes
      // five and is then answered.
      int n = std::stoi(target.substr(5));
      if (n == 0) return ScriptedReply{.body = "arrived"};
      return ScriptedReply{.status = 302,
                           .headers = {{"Location", "/hop/" + std::to_string(n - 1)}}};
    }
    return ScriptedReply{.status = 404};
  });
  UpdateConfig config = loopback_config(server);
  auto message = [&](std::string_view path) {
    auto stream = fetch_url(config, server.url(path), kManifestTimeout);
    return stream ? std::string("200") : stream.error().message;
  };
  // Five redirects plus the answer make six requests. /hop/6 would need a sixth redirect: it fails
  // at /hop/1, the sixth request, before reaching /hop/0.
  EXPECT_EQ(message("/hop/5"), "200");
  std::size_t before = server.requests().size();
  EXPECT_EQ(message("/same"), "redirect");
  EXPECT_EQ(server.requests().size() - before, 6u);  // the sixth 3xx is refused
  EXPECT_EQ(message("/hop/6"), "redirect");
  // A redirect is also refused when its target has a query, when it moves to another port on the
  // same host and when it has no Location at all.
  EXPECT_EQ(message("/query"), "redirect");
  EXPECT_EQ(message("/port"), "redirect");
  EXPECT_EQ(message("/bare"), "redirect");
  EXPECT_EQ(message("/empty"), "status 204");
  EXPECT_EQ(message("/missing"), "status 404");
}

TEST(UpdateFetch, AddressRules) {
  UpdateConfig config;
  config.host = "updates.example";
  struct Case {
    const char* url;
    UrlRule rule;
    bool allowed;
  };
  // The host compares without regard to case, and :443 equals the https default. manifest_url
  // wants exactly /latest.json, same_origin accepts an arbitrary path on the host, and package_url
  // wants /v, three number parts and one non-empty file name: /v1.2.3/a/b has a level too many,
  // /v1.2.3/ has no name.
  const Case cases[] = {
      {"https://updates.example/latest.json", UrlRule::manifest_url, true},
      {"https://UPDATES.example:443/latest.json", UrlRule::manifest_url, true},
      {"https://updates.example/latest.json?x", UrlRule::manifest_url, false},
      {"https://updates.example/latest.json#top", UrlRule::manifest_url, false},
      {"https://updates.example/x/latest.json", UrlRule::manifest_url, false},
      {"http://updates.example/latest.json", UrlRule::manifest_url, false},
      {"https://updates.example:8443/latest.json", UrlRule::manifest_url, false},
      {"https://user@updates.example/latest.json", UrlRule::manifest_url, false},
      {"https://other.example/latest.json", UrlRule::same_origin, false},
      {"https://updates.example/anything/at/all", UrlRule::same_origin, true},
      {"https://updates.example/v1.2.3/kiv_1.2.3_amd64.deb", UrlRule::package_url, true},
      {"https://updates.example/v1.2/x", UrlRule::package_url, false},
      {"https://updates.example/1.2.3/x", UrlRule::package_url, false},
      {"https://updates.example/v1.2.3/", UrlRule::package_url, false},
      {"https://updates.example/v1.2.3/a/b", UrlRule::package_url, false},
      {"https://updates.example/v1.2.3", UrlRule::package_url, false},
      {"https://updates.example/va.b.c/x", UrlRule::package_url, false},
      {"not a url", UrlRule::same_origin, false},
  };
  for (const Case& c : cases) EXPECT_EQ(url_is_allowed(config, c.url, c.rule), c.allowed) << c.url;
}

TEST(UpdateFetch, RefusedConnectionCarriesItsErrorCode) {
  UpdateConfig config;
  config.scheme = "http";
  config.host = "127.0.0.1";
  // Relies on nothing listening on port 1 of the loopback address.
  config.port = 1;
  auto result = fetch_release_manifest(config);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (NetError{"ECONNREFUSED", "connect ECONNREFUSED 127.0.0.1"}));
}

// A server that reads the request and closes the connection without a word.
class HangingUpServer {
 public:
  HangingUpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, which lets the system pick a free one; getsockname below reads
    // back which.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      ADD_FAILURE() << "bind: " << std::strerror(errno);
    listen(listener_, 1);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::jthread([this] {
      const int peer = accept(listener_, nullptr, nullptr);
      if (peer < 0) return;
      char request[4096];
      // The request is read before closing because closing with unread data can send a reset, and
      // the client would then see a different error from a plain close.
      [[maybe_unused]] const ssize_t got = read(peer, request, sizeof request);
      close(peer);
    });
  }
  ~HangingUpServer() {
    // Order matters: on Linux shutdown wakes an accept still waiting when no client came, the
    // assignment then joins the thread, and the descriptor is closed once the thread no longer
    // uses it.
    shutdown(listener_, SHUT_RDWR);
    thread_ = {};
    close(listener_);
  }
  // The thread holds this and the destructor closes the descriptor, so a second copy must not
  // exist.
  HangingUpServer(const HangingUpServer&) = delete;
  HangingUpServer& operator=(const HangingUpServer&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::jthread thread_;
};

TEST(UpdateFetch, AConnectionClosedWithoutAReplyIsASocketHangUp) {
  HangingUpServer server;
  UpdateConfig config;
  config.scheme = "http";
  config.host = "127.0.0.1";
  config.port = server.port();
  auto result = fetch_release_manifest(config);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (NetError{"", "socket hang up"}));
}

}  // namespace
}  // namespace kiv::account
