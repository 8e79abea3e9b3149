/*
 * Sends a short, fixed list of usage events as JSON batches from a detached background thread.
 * configure_analytics starts that thread or tells it to end, and has to run before capture_event,
 * which drops events while no thread is linked. An event passes the allow-list, gets its id and
 * time, and goes through a channel to analytics_sender, which posts it. flush_analytics ends the
 * thread and waits a limited time for its answer. The link and the distinct id are shared under
 * one mutex.
 */
#include "kiv-account/analytics.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "base/app_identity.h"
#include "base/channel.h"
#include "crypto/random.h"
#include "http/fetch.h"

namespace kiv::account {

namespace {

// Tells the sender thread to post what is queued, answer and end.
struct EndSending {};
using SenderMessage = std::variant<nlohmann::ordered_json, EndSending>;
struct Answer {};

// The client's ends of the two channels to one sender thread. While the state holds a link, events
// are accepted.
struct SenderLink {
  Sender<SenderMessage> events;
  Receiver<Answer> answers;
};

constexpr std::string_view kLibrary = "kiv-account";

// The only keys an event may carry besides the fixed ones, and the only
// capture kinds: whatever else a caller hands in never leaves the machine.
struct AllowedEvent {
  std::string_view name;
  // None means the event may carry no property at all.
  std::optional<std::string_view> key;
};
constexpr AllowedEvent kAllowedEvents[] = {
    {"app_launched", "version"},
    {"capture_used", "type"},
    {"onboarding_completed", std::nullopt},
    {"onboarding_skipped", std::nullopt},
};
constexpr std::string_view kCaptureKinds[] = {"note", "draw", "annotate", "voice"};

bool is_loopback_origin(std::string_view origin) {
  for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    if (!origin.starts_with(host)) continue;
    const std::string_view rest = origin.substr(host.size());
    if (rest.empty() || rest.starts_with(':')) return true;
  }
  return false;
}

void post_batch(const std::vector<nlohmann::ordered_json>& batch, const std::string& origin,
                const std::string& project_key) {
  nlohmann::ordered_json body;
  body["api_key"] = project_key;
  body["batch"] = batch;
  body["sent_at"] = analytics_time(std::chrono::system_clock::now());
  http::PreparedRequest request;
  request.method = "POST";
  request.url = origin + "/batch/";
  request.headers = {{"Content-Type", "application/json"},
                     {"User-Agent", std::string(kLibrary) + "/" + std::string(kVersion)}};
  request.body = http::BytesBody{body.dump()};
  // Whatever comes back is of no interest: a lost batch is not retried.
  (void)http::fetch_reply(request, std::chrono::seconds(10), nullptr, 64 * 1024);
}

void analytics_sender(Receiver<SenderMessage> events, Sender<Answer> answers, std::string origin,
                      std::string project_key) {
  bool done = false;
  while (!done) {
    std::vector<nlohmann::ordered_json> batch;
    // Blocks until something arrives, then the loop below takes whatever else is already queued,
    // so a burst of events goes out as one request.
    auto first = events.recv();
    if (!first || std::holds_alternative<EndSending>(*first)) {
      done = true;
    } else {
      batch.push_back(std::move(std::get<nlohmann::ordered_json>(*first)));
    }
    while (auto next = events.try_recv()) {
      if (std::holds_alternative<EndSending>(*next)) {
        done = true;
        // Draining goes on past the end marker, so events already queued behind it still join this
        // last batch.
        continue;
      }
      batch.push_back(std::move(std::get<nlohmann::ordered_json>(*next)));
    }
    if (!batch.empty()) post_batch(batch, origin, project_key);
  }
  // Sent only after the last post has returned; flush_analytics waits for exactly this.
  answers.send(Answer{});
}

}  // namespace

// Held by shared_ptr in the client. The mutex guards both the link and the distinct id, which are
// read together for each event.
struct AnalyticsState {
  std::mutex mutex;
  std::optional<SenderLink> link;
  std::string distinct_id;
};

std::string_view usage_event_name(UsageEventKind kind) {
  switch (kind) {
    case UsageEventKind::app_launched:
      return "app_launched";
    case UsageEventKind::capture_used:
      return "capture_used";
    case UsageEventKind::onboarding_completed:
      return "onboarding_completed";
    case UsageEventKind::onboarding_skipped:
      return "onboarding_skipped";
  }
  return "";
}

// The keys must be those in kAllowedEvents for the same event, or capture_event drops it without a
// report.
EventProperties event_properties(const UsageEvent& event) {
  switch (event.kind) {
    case UsageEventKind::app_launched:
      return {{"version", event.value}};
    case UsageEventKind::capture_used:
      return {{"type", event.value}};
    case UsageEventKind::onboarding_completed:
    case UsageEventKind::onboarding_skipped:
      return {};
  }
  return {};
}

// An unlisted name is refused, and so is a listed one with a foreign key: "capture_used" with type
// "note" passes, with type "video" or a key "path" it fails. Empty properties pass for each listed
// event, and a version's value is not checked.
bool analytics_properties_allowed(std::string_view event_name, const EventProperties& properties) {
  for (const AllowedEvent& allowed : kAllowedEvents) {
    if (allowed.name != event_name) continue;
    for (const auto& [key, value] : properties) {
      if (!allowed.key || key != *allowed.key) return false;
      if (key == "type" && std::ranges::find(kCaptureKinds, value) == std::end(kCaptureKinds))
        return false;
    }
    return true;
  }
  return false;
}

AnalyticsClient::AnalyticsClient(std::string origin, std::string project_key)
    : m_origin(std::move(origin)),
      m_project_key(std::move(project_key)),
      m_state(std::make_shared<AnalyticsState>()) {
  while (m_origin.ends_with('/')) m_origin.pop_back();
}

// Plain http is accepted for loopback origins only; an empty origin or key turns sending off.
bool AnalyticsClient::can_send() const {
  if (m_origin.empty() || m_project_key.empty()) return false;
  return m_origin.starts_with("https://") || is_loopback_origin(m_origin);
}

void configure_analytics(const AnalyticsClient& client, bool enabled, std::string distinct_id) {
  AnalyticsState& state = *client.state();
  std::lock_guard lock(state.mutex);
  state.distinct_id = std::move(distinct_id);
  if (!enabled || state.distinct_id.empty() || !client.can_send()) {
    // Taking the link out first means no later event can follow the end marker. The thread posts
    // what it has and ends by itself; nobody waits for it here.
    if (auto link = std::exchange(state.link, std::nullopt)) link->events.send(EndSending{});
    return;
  }
  // A running thread is kept, so a repeated call changes just the distinct id, and events queued
  // earlier keep the old one.
  if (state.link) return;
  auto [event_sender, event_receiver] = make_channel<SenderMessage>();
  auto [answer_sender, answer_receiver] = make_channel<Answer>();
  // The thread gets its own copies of origin and key and never touches the client or its state, so
  // it may outlive both.
  std::thread(analytics_sender, std::move(event_receiver), std::move(answer_sender),
              client.origin(), client.project_key())
      .detach();
  state.link = SenderLink{std::move(event_sender), std::move(answer_receiver)};
}

void capture_event(const AnalyticsClient& client, std::string_view event_name,
                   const EventProperties& properties) {
  if (!analytics_properties_allowed(event_name, properties)) return;
  AnalyticsState& state = *client.state();
  std::lock_guard lock(state.mutex);
  if (!state.link || state.distinct_id.empty()) return;
  state.link->events.send(
      analytics_event(state.distinct_id, event_name, properties, std::chrono::system_clock::now()));
}

void track_event(const AnalyticsClient& client, const UsageEvent& event) {
  capture_event(client, usage_event_name(event.kind), event_properties(event));
}

// The link is taken under the lock but waited on outside it, so other threads are not held up.
// Events captured afterwards are dropped until configure_analytics starts a new thread. When the
// limit passes first, the detached thread is simply left running.
void flush_analytics(const AnalyticsClient& client, std::chrono::milliseconds limit) {
  std::optional<SenderLink> link;
  {
    AnalyticsState& state = *client.state();
    std::lock_guard lock(state.mutex);
    link = std::exchange(state.link, std::nullopt);
  }
  if (!link) return;
  link->events.send(EndSending{});
  (void)link->answers.recv_for(limit);
}

nlohmann::ordered_json analytics_event(std::string_view distinct_id, std::string_view event_name,
                                       const EventProperties& properties,
                                       std::chrono::system_clock::time_point time) {
  nlohmann::ordered_json props;
  props["$lib"] = kLibrary;
  props["$lib_version"] = kVersion;
  props["$os"] = "Linux";
  props["platform"] = "linux";
  for (const auto& [key, value] : properties) props[key] = value;
  // Set after the caller's properties, so none of them can override it.
  props["$geoip_disable"] = true;
  nlohmann::ordered_json event;
  event["distinct_id"] = distinct_id;
  event["event"] = event_name;
  event["properties"] = std::move(props);
  event["timestamp"] = analytics_time(time);
  event["uuid"] = crypto::random_uuid_v4();
  return event;
}

std::string analytics_time(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  // Rounding down rather than towards zero keeps the milliseconds between 0 and 999 even before
  // 1970: -1 ms gives second -1 and 999 ms, while 1500 ms gives "1970-01-01T00:00:01.500Z".
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds);
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis.count()));
  return text;
}

// True only when a new id was made, which tells the caller that the string changed; an existing id
// is never replaced.
bool ensure_analytics_id(std::string& analytics_id) {
  if (!analytics_id.empty()) return false;
  analytics_id = crypto::random_uuid_v4();
  return true;
}

}  // namespace kiv::account
