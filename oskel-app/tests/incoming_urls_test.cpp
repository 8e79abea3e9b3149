// The registry of URL handlers: inert until a source accepts URLs.

#include <gmock/gmock.h>

#include <stdexcept>

#include "oskel-app/incoming_urls.h"

namespace oskel {
namespace {

using ::testing::ElementsAre;

TEST(IncomingUrls, AFreshRegistryRefusesRegistrations) {
  IncomingUrls urls;
  urls.install_receiver();
  EXPECT_FALSE(urls.register_handler([](const std::string&) {}));
}

TEST(IncomingUrls, TheFirstHandlerTakesTheWaitingUrlsInOrder) {
  IncomingUrls urls;
  urls.set_accepting(true);
  urls.queue("kiv://a");
  urls.queue("kiv://b");
  std::vector<std::string> first, second;
  auto one = urls.register_handler([&](const std::string& url) { first.push_back(url); });
  auto two = urls.register_handler([&](const std::string& url) { second.push_back(url); });
  ASSERT_TRUE(one && two);
  EXPECT_THAT(first, ElementsAre("kiv://a", "kiv://b"));
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(one->id, 0u);
  EXPECT_EQ(two->id, 1u);
  // Ids are never reused.
  urls.unregister(*one);
  EXPECT_EQ(urls.register_handler([](const std::string&) {})->id, 2u);
}

TEST(IncomingUrls, ClosingDropsTheQueueAndStopsAcceptingWithoutHandlers) {
  IncomingUrls urls;
  urls.set_accepting(true);
  urls.queue("kiv://a");
  urls.close();
  EXPECT_FALSE(urls.register_handler([](const std::string&) {}));

  IncomingUrls kept;
  kept.set_accepting(true);
  ASSERT_TRUE(kept.register_handler([](const std::string&) {}));
  kept.queue("kiv://late");
  kept.close();
  std::vector<std::string> seen;
  EXPECT_TRUE(kept.register_handler([&](const std::string& url) { seen.push_back(url); }));
  EXPECT_TRUE(seen.empty());  // the queue went with the close
}

// A handler that cannot be stored, as when memory runs out.
struct ThrowsWhenCopied {
  ThrowsWhenCopied() = default;
  ThrowsWhenCopied(ThrowsWhenCopied&&) noexcept = default;
  ThrowsWhenCopied(const ThrowsWhenCopied&) { throw std::runtime_error("no room"); }
  void operator()(const std::string&) const {}
};

TEST(IncomingUrlsDeathTest, ARegistrationThatFailsHalfwayPoisonsTheRegistry) {
  IncomingUrls urls;
  urls.set_accepting(true);
  const auto first = urls.register_handler([](const std::string&) {});
  ASSERT_TRUE(first);
  EXPECT_THROW(urls.register_handler(ThrowsWhenCopied{}), std::runtime_error);
  // A host going away never stops the program; it leaves the list alone.
  urls.unregister(*first);
  EXPECT_DEATH(urls.close(), "incoming URL registry's lock is poisoned");
  EXPECT_DEATH(urls.register_handler([](const std::string&) {}), "poisoned");
  EXPECT_DEATH(urls.install_receiver(), "poisoned");
}

}  // namespace
}  // namespace oskel
