/*
 * Follows a favicon from link to thumbnail: a host is cut out of a URL, hosts that look private
 * are refused, and icons for the rest are fetched from a service, stored in a folder and requested
 * as thumbnails. The long test talks to a scripted HTTP server and counts its requests to show
 * when the network was used. Its blocks build on each other, because the favicon state, the
 * thumbnail cache, the draw count and the request count all carry over.
 */
#include "app-jobs/favicons.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "testkit/http_server.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

TEST(Favicons, HostsOfLinks) {
  struct Case {
    const char* url;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"https://Example.COM:8443/a?b", "example.com"},
      {"http://user:pw@Site.org/x", "site.org"},
      {"https://a@b@c.net#f", "c.net"},
      {"https://my_host.com/", std::nullopt},
      {"https://my host.com/", std::nullopt},
      {"ftp://example.com/", std::nullopt},
      {"HTTPS://example.com/", std::nullopt},
      {"https://.example.com/", std::nullopt},
      {"https:///path", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(url_host(c.url), c.host) << c.url;
}

// A name without a dot counts as local, as do the listed suffixes and the private and loopback
// addresses.
TEST(Favicons, PrivateAndLocalHostsAreNeverAsked) {
  for (const char* host :
       {"localhost", "intranet", "printer.local", "nas.lan", "git.internal", "router.home.arpa",
        "10.0.0.1", "192.168.1.20", "127.0.0.1", "app.localhost"})
    EXPECT_FALSE(favicon_host_is_public(host)) << host;
  for (const char* host : {"example.com", "docs.rs", "a.b.co.uk"})
    EXPECT_TRUE(favicon_host_is_public(host)) << host;
}

TEST(Favicons, FetchesOnceStoresTheIconAndShowsItAsAThumbnail) {
  testkit::TempFolder folder;
  const std::string icon = "\x89PNG\r\n\x1a\n not really";
  testkit::HttpServer server([&](const testkit::RecordedRequest& r) {
    if (r.target == "/ip3/example.com.ico" || r.target == "/ip3/empty.example.net.ico")
      return testkit::ScriptedReply{.body = icon};
    // One byte over the limit is the smallest body that has to be refused.
    if (r.target == "/ip3/big.example.org.ico")
      return testkit::ScriptedReply{.body = std::string(kFaviconBodyLimit + 1, 'x')};
    return testkit::ScriptedReply{.status = 404, .body = "not found"};
  });
  // The requested targets begin with "/ip3/", so the slash at the end of the base URL is removed
  // to avoid a double one.
  std::string service = server.url("/");
  service.pop_back();
  Favicons favicons{.folder = folder.path() / "favicons", .service = service};
  ThumbnailCache cache;
  oskel::ImageCache pool([] {});
  std::vector<ThumbnailKey> sent;
  auto send = [&](const ThumbnailKey& key) { sent.push_back(key); };
  std::mutex mutex;
  std::condition_variable drawn;
  int draws = 0;
  auto redraw = [&] {
    // The count changes under the mutex that the waiter holds while checking it, so a draw between
    // the check and the sleep can't be missed.
    std::lock_guard lock(mutex);
    ++draws;
    drawn.notify_all();
  };
  auto wait_for_draws = [&](int n) {
    // Waits for a total since the start of the test, not for new draws; the second fetch therefore
    // waits for 2.
    std::unique_lock lock(mutex);
    drawn.wait(lock, [&] { return draws >= n; });
  };

  EXPECT_FALSE(favicon_for(favicons, cache, "example.com", &pool, send, redraw));
  EXPECT_FALSE(favicon_for(favicons, cache, "example.com", &pool, send, redraw));  // one fetch
  wait_for_draws(1);
  EXPECT_EQ(testkit::read_file(favicons.folder / "example.com.ico"), icon);
  EXPECT_EQ(server.requests().size(), 1u);
  // The icon is on disk now, so this call asks for a thumbnail instead of a fetch. It still
  // returns nothing because no thumbnail has been put into the cache.
  EXPECT_FALSE(favicon_for(favicons, cache, "example.com", &pool, send, redraw));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (ThumbnailKey{favicons.folder / "example.com.ico", 14}));

  // An empty icon file counts as none: it is fetched again, once, and rewritten.
  folder.write("favicons/empty.example.net.ico", "");
  EXPECT_FALSE(favicon_for(favicons, cache, "empty.example.net", &pool, send, redraw));
  EXPECT_FALSE(favicon_for(favicons, cache, "empty.example.net", &pool, send, redraw));
  wait_for_draws(2);
  EXPECT_EQ(testkit::read_file(favicons.folder / "empty.example.net.ico"), icon);
  EXPECT_EQ(server.requests().size(), 2u);

  // Bodies past the limit and error pages store nothing.
  EXPECT_FALSE(fetch_favicon(favicons.service, "big.example.org", favicons.folder / "big.ico"));
  EXPECT_FALSE(fetch_favicon(favicons.service, "gone.example.org", favicons.folder / "gone.ico"));
  EXPECT_FALSE(std::filesystem::exists(favicons.folder / "big.ico"));
  EXPECT_FALSE(std::filesystem::exists(favicons.folder / "gone.ico"));

  // The requests so far are two from favicon_for and two from the direct fetches, which makes 4; a
  // refused host must leave that number alone.
  EXPECT_FALSE(favicon_for(favicons, cache, "nas.local", &pool, send, redraw));
  EXPECT_EQ(server.requests().size(), 4u);  // the local host was never sent
}

}  // namespace
}  // namespace kiv::app
