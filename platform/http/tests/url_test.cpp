/*
 * Checks that parse_url splits a URL into its parts and turns down unusable ones, and that
 * resolve_url applies a reference to a base.
 */
#include "http/url.h"

#include <gtest/gtest.h>

namespace kiv::http {
namespace {

TEST(Url, ReadsEveryPartWithTheDefaultPortFilledIn) {
  auto url = parse_url("https://u:p@Updates.Example/v1.2.3/kiv.deb?x=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->user, "u");
  EXPECT_EQ(url->password, "p");
  // The URL names no port, so this is the default for https.
  EXPECT_EQ(url->port, 443);
  EXPECT_EQ(url->path, "/v1.2.3/kiv.deb");
  EXPECT_EQ(url->query, "x=1");
  EXPECT_EQ(url->fragment, "top");
  auto plain = parse_url("http://127.0.0.1:8080/latest.json");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->port, 8080);
  EXPECT_FALSE(plain->query);
  EXPECT_TRUE(plain->user.empty());
  // In order: empty, no scheme, an unsupported scheme, a port above 65535.
  for (const char* bad : {"", "latest.json", "ftp://host/x", "http://host:99999/"})
    EXPECT_FALSE(parse_url(bad)) << bad;
}

TEST(Url, ResolvesReferencesAgainstTheRequestedUrl) {
  // A leading slash replaces the whole path; a bare "c" replaces just the last segment.
  EXPECT_EQ(resolve_url("http://h:81/a/b", "/c?d"), "http://h:81/c?d");
  EXPECT_EQ(resolve_url("http://h:81/a/b", "c"), "http://h:81/a/c");
  EXPECT_EQ(resolve_url("http://h:81/a/b", "https://other/x"), "https://other/x");
  EXPECT_FALSE(resolve_url("nonsense", "/c"));
}

}  // namespace
}  // namespace kiv::http
