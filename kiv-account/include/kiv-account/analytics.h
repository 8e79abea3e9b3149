#pragma once
// Anonymous usage events (the program was launched, a capture kind was
// used, the onboarding was finished or skipped), queued to a sender thread
// that posts them in batches to the analytics service's capture API.
//
// Nothing leaves a build that was given no capture origin and project key,
// and an event leaves only with the property keys (and capture kinds) this
// file allows: a new property must be added here on purpose.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nlohmann/json.hpp"

namespace kiv::account {

enum class UsageEventKind : std::uint8_t {
  app_launched,
  capture_used,
  onboarding_completed,
  onboarding_skipped,
};

struct UsageEvent {
  UsageEventKind kind = UsageEventKind::app_launched;
  // The version for app launched; the capture kind ("note", "draw",
  // "annotate" or "voice") for capture used; unused otherwise.
  std::string value;
};

using EventProperties = std::vector<std::pair<std::string, std::string>>;

std::string_view usage_event_name(UsageEventKind kind);
EventProperties event_properties(const UsageEvent& event);

// Whether an event with these properties may be sent: a known event name,
// only the keys allowed for it, and for a capture only a known kind.
bool analytics_properties_allowed(std::string_view event_name, const EventProperties& properties);

struct AnalyticsState;

// Copies share one state: turning sending off through one copy turns it off
// for all.
class AnalyticsClient {
 public:
  // Trailing "/" characters leave the origin.
  AnalyticsClient(std::string origin, std::string project_key);

  const std::string& origin() const { return m_origin; }
  const std::string& project_key() const { return m_project_key; }
  // A build without both, or with an origin that is neither HTTPS nor a
  // loopback address, never starts a sender.
  bool can_send() const;
  const std::shared_ptr<AnalyticsState>& state() const { return m_state; }

 private:
  std::string m_origin;
  std::string m_project_key;
  std::shared_ptr<AnalyticsState> m_state;
};

// The client with the capture origin and project key the build was given
// (none by default: a developer build sends nothing).
AnalyticsClient default_analytics_client();

// Stores the id; starts a sender thread when enabled with a non-empty id
// (and the client can send), ends it otherwise.
void configure_analytics(const AnalyticsClient& client, bool enabled, std::string distinct_id);
void track_event(const AnalyticsClient& client, const UsageEvent& event);
// Builds one event and queues it; dropped while sending is off, for an
// empty id, or when `analytics_properties_allowed` refuses it.
void capture_event(const AnalyticsClient& client, std::string_view event_name,
                   const EventProperties& properties);
// Stops sending and waits up to `limit` until everything queued before was
// posted. Later events are dropped.
void flush_analytics(const AnalyticsClient& client, std::chrono::milliseconds limit);

// One event object: distinct_id, event, properties, timestamp, uuid.
nlohmann::ordered_json analytics_event(std::string_view distinct_id, std::string_view event_name,
                                       const EventProperties& properties,
                                       std::chrono::system_clock::time_point time);
// "2026-01-02T03:04:05.678Z": UTC, milliseconds truncated.
std::string analytics_time(std::chrono::system_clock::time_point time);

// Fills an empty install id with a new random version-4 UUID; true when it
// did.
bool ensure_analytics_id(std::string& analytics_id);

}  // namespace kiv::account
