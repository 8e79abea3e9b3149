// Usage events against a loopback capture API.

#include "kiv-account/analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "testkit/http_server.h"

namespace {

using kiv::account::AnalyticsClient;
using kiv::account::capture_event;
using kiv::account::configure_analytics;
using kiv::account::flush_analytics;
using kiv::account::track_event;
using kiv::account::UsageEventKind;
using nlohmann::ordered_json;

// Upper limit for each flush, not a fixed delay.
constexpr auto kWait = std::chrono::seconds(20);

// Stands in for the capture service: it answers each request with status 200 and keeps it, so
// tests read back what was really posted.
struct CaptureApi {
  kiv::testkit::HttpServer server{[](const kiv::testkit::RecordedRequest&) {
    return kiv::testkit::ScriptedReply{.status = 200, .body = "{\"status\":1}"};
  }};
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
  // Every posted event, oldest first.
  std::vector<ordered_json> events() const {
    // Flattens the batches, since how events are split over requests is not fixed. A body that
    // isn't JSON makes parse throw and fails the test.
    std::vector<ordered_json> all;
    for (const auto& request : server.requests()) {
      const ordered_json body = ordered_json::parse(request.body);
      for (const auto& event : body["batch"]) all.push_back(event);
    }
    return all;
  }
};

// How many threads this process runs now.
int thread_count() {
  // Linux only. The label "Threads:" is 8 characters long, so the rest of the line is a tab and
  // the number, and stoi skips the tab. Without the file or the line the result is -1.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  return -1;
}

// ordered_json keeps keys as they stood in the posted text, so comparing this list also checks
// their order.
std::vector<std::string> keys(const ordered_json& object) {
  std::vector<std::string> out;
  for (const auto& item : object.items()) out.push_back(item.key());
  return out;
}

TEST(Analytics, PostsQueuedEventsInOrderWithTheFixedShape) {
  CaptureApi api;
  // The two extra slashes must be trimmed: the target checked below is exactly "/batch/".
  AnalyticsClient client(api.origin() + "//", "phc_test");
  configure_analytics(client, true, "0b6f4e0c-4a7e-4c47-9d0b-3c7a0f7e2b11");
  track_event(client, {UsageEventKind::app_launched, "2.3.3"});
  track_event(client, {UsageEventKind::capture_used, "voice"});
  track_event(client, {UsageEventKind::onboarding_skipped, ""});
  flush_analytics(client, kWait);

  const auto requests = api.server.requests();
  // Without this the loop below would pass with no request at all. The number of requests is left
  // open, as three events may come in one batch or several.
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/batch/");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("user-agent"), "kiv-account/2.3.3");
    const auto body = ordered_json::parse(request.body);
    EXPECT_EQ(keys(body), (std::vector<std::string>{"api_key", "batch", "sent_at"}));
    EXPECT_EQ(body["api_key"], "phc_test");
  }
  const auto events = api.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(keys(events[0]),
            (std::vector<std::string>{"distinct_id", "event", "properties", "timestamp", "uuid"}));
  EXPECT_EQ(events[0]["event"], "app_launched");
  EXPECT_EQ(events[0]["properties"]["version"], "2.3.3");
  EXPECT_EQ(events[1]["event"], "capture_used");
  EXPECT_EQ(keys(events[1]["properties"]),
            (std::vector<std::string>{"$lib", "$lib_version", "$os", "platform", "type",
                                      "$geoip_disable"}));
  EXPECT_EQ(events[1]["properties"]["$os"], "Linux");
  EXPECT_EQ(events[1]["properties"]["$geoip_disable"], true);
  EXPECT_EQ(events[2]["event"], "onboarding_skipped");
  EXPECT_EQ(events[2]["distinct_id"], "0b6f4e0c-4a7e-4c47-9d0b-3c7a0f7e2b11");
  // Exactly three fraction digits and a closing Z, so a local offset or microseconds would fail.
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  EXPECT_TRUE(std::regex_match(events[0]["timestamp"].get<std::string>(), stamp));
  // 32 hex digits and 4 hyphens.
  EXPECT_EQ(events[0]["uuid"].get<std::string>().size(), 36u);

  // The first flush turned sending off for every copy: later events stay.
  const AnalyticsClient copy = client;
  // Tracked on the copy, not on the client that was flushed, to show that the two share the
  // switched-off state.
  track_event(copy, {UsageEventKind::app_launched, "2.3.3"});
  flush_analytics(copy, kWait);
  EXPECT_EQ(api.events().size(), 3u);
}

// An event passes only if its name is known and each property has an allowed name and value. The
// refused rows hold paths or spoken text, the kind of content that must not leave the machine.
TEST(Analytics, OnlyAllowListedPropertiesLeave) {
  const struct {
    const char* event;
    kiv::account::EventProperties properties;
    bool allowed;
  } cases[] = {
      {"app_launched", {{"version", "2.3.3"}}, true},
      {"capture_used", {{"type", "annotate"}}, true},
      {"onboarding_completed", {}, true},
      {"capture_used", {{"type", "/home/a/secret.md"}}, false},
      {"capture_used", {{"type", "voice"}, {"text", "what was said"}}, false},
      {"app_launched", {{"vault", "/home/a/Kiv"}}, false},
      {"onboarding_skipped", {{"step", "2"}}, false},
      {"note_opened", {}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kiv::account::analytics_properties_allowed(c.event, c.properties), c.allowed)
        << c.event;

  CaptureApi api;
  AnalyticsClient client(api.origin(), "phc_test");
  configure_analytics(client, true, "id");
  // One bad property drops the whole event; it is not stripped and sent. So of the two calls only
  // "draw" arrives.
  capture_event(client, "capture_used", {{"type", "voice"}, {"text", "what was said"}});
  capture_event(client, "capture_used", {{"type", "draw"}});
  flush_analytics(client, kWait);
  const auto events = api.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["properties"]["type"], "draw");
}

// Each row lacks one or more of the things sending needs: the switch, an id, a key, or an origin
// that is acceptable.
TEST(Analytics, NothingIsSentWhenOffWithoutAnIdOrFromABuildWithoutOriginAndKey) {
  CaptureApi api;
  const struct {
    std::string origin, key, id;
    bool enabled;
  } cases[] = {
      {api.origin(), "phc_test", "id", false},
      {api.origin(), "phc_test", "", true},
      {"", "", "id", true},
      {api.origin(), "", "id", true},
      {"", "phc_test", "id", true},
      // Events never travel in the clear to another machine.
      {"http://analytics.example", "phc_test", "id", true},
  };
  for (const auto& c : cases) {
    AnalyticsClient client(c.origin, c.key);
    configure_analytics(client, c.enabled, c.id);
    track_event(client, {UsageEventKind::app_launched, "2.3.3"});
    // Flushing first gives a wrongly queued event its chance to arrive, so the empty request list
    // at the end means something.
    flush_analytics(client, kWait);
    flush_analytics(client, kWait);  // a second flush returns at once
  }
  EXPECT_TRUE(api.server.requests().empty());
  // The client built into this test build has no usable origin and key.
  EXPECT_FALSE(kiv::account::default_analytics_client().can_send());
}

// Switching off closes the first queue but still lets it go out under its own id. Switching on
// again opens a separate one, so "first" and "second" never mix.
TEST(Analytics, TurningOffStillPostsWhatWasQueuedAndOnAgainStartsAfresh) {
  CaptureApi api;
  // Counted after the server has started, so its threads belong to the baseline and only later
  // ones are waited for below.
  const int threads_before = thread_count();
  AnalyticsClient client(api.origin(), "phc_test");
  configure_analytics(client, true, "first");
  track_event(client, {UsageEventKind::app_launched, "2.3.3"});
  configure_analytics(client, false, "first");
  track_event(client, {UsageEventKind::onboarding_completed, ""});  // dropped: off
  configure_analytics(client, true, "second");
  track_event(client, {UsageEventKind::onboarding_skipped, ""});
  // Waits for the second sender only, which is why the arrival of both events is polled for next.
  flush_analytics(client, kWait);
  // The first sender ends on its own; its batch arrives in its own time.
  for (int i = 0; i < 2000 && api.events().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto events = api.events();
  ASSERT_EQ(events.size(), 2u);
  std::vector<std::string> seen;
  for (const auto& event : events)
    seen.push_back(event["event"].get<std::string>() + "/" +
                   event["distinct_id"].get<std::string>());
  // Two senders post independently, so either event may arrive first; sorting makes the comparison
  // stable.
  std::ranges::sort(seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"app_launched/first", "onboarding_skipped/second"}));
  // Nothing waits for the first sender: it is let end before the process
  // does, so its connection's last frees are not taken for a leak.
  for (int i = 0; i < 2000 && thread_count() > threads_before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(Analytics, TheInstallIdIsMadeOnceAsAVersionFourUuid) {
  std::string id;
  EXPECT_TRUE(kiv::account::ensure_analytics_id(id));
  ASSERT_EQ(id.size(), 36u);
  // In the 8-4-4-4-12 layout, index 14 is the first digit of the third group, which holds the
  // version. Index 19 starts the fourth group, whose top bits 10 leave only 8, 9, a or b.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  const std::string kept = id;
  // True means an id was made. Text already present is kept as it is, even when it is no UUID, so
  // an install never changes its id here.
  EXPECT_FALSE(kiv::account::ensure_analytics_id(id));
  EXPECT_EQ(id, kept);
  std::string odd = "not-a-uuid";
  EXPECT_FALSE(kiv::account::ensure_analytics_id(odd));
  EXPECT_EQ(odd, "not-a-uuid");
}

TEST(Analytics, TimesAreUtcWithTruncatedMilliseconds) {
  using namespace std::chrono;
  // 678999 microseconds must give .678; rounding would give .679.
  const auto time =
      sys_days{year{2026} / 1 / 2} + hours(3) + minutes(4) + seconds(5) + microseconds(678999);
  EXPECT_EQ(kiv::account::analytics_time(time), "2026-01-02T03:04:05.678Z");
}

}  // namespace
