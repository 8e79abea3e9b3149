/*
 * Runs a helper process on demand and exchanges JSON lines with it over pipes, matching replies to
 * requests by id. A request puts a channel sender in the pending map, writes its line and waits; a
 * detached reader thread decodes replies and hands each to the sender with that id. The slot mutex
 * guards the current helper and its input, and the pending mutex guards the map. An idle timer, a
 * timeout or the end of the helper's output empties the slot, and the next request starts a new
 * helper.
 */
#include "kiv-speech/local/apple_speech.h"

#include <unistd.h>

#include <limits>
#include <thread>

#include "base/pipe_write.h"
#include "json/json.h"
#include "kiv-speech/local/speech_samples.h"
#include "reply_lines.h"

namespace kiv::speech {
namespace {

using Clock = std::chrono::steady_clock;

// Takes any JSON number as an id without failing: a negative gives 0, 7.9 is cut to 7, and 2^64 or
// more becomes the largest value, because casting a double that is out of range is undefined.
std::uint64_t id_from(const json::Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return 0;  // negative
  double number = value.get<double>();
  // Written as a negation so that NaN gives 0 as well.
  if (!(number > 0)) return 0;
  if (number >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(number);
}

// Thread body that owns fd and closes it. The client is held weakly so that this thread does not
// keep it alive, while the helper and the pending map are shared and stay valid without it.
void read_apple_helper_replies(std::weak_ptr<AppleSpeechClient> weak_client,
                               std::shared_ptr<AppleHelper> helper,
                               std::shared_ptr<ApplePending> pending, int fd) {
  read_reply_lines(fd, [&](const std::string& line) {
    std::optional<AppleReply> reply = decode_apple_reply(line);
    if (!reply) return;
    std::optional<Sender<AppleReply>> sender;
    {
      std::lock_guard lock(pending->mutex);
      auto found = pending->requests.find(reply->id);
      // A request that timed out or was cancelled has already left the map, so its late reply is
      // dropped here.
      if (found == pending->requests.end()) return;
      sender = std::move(found->second);
      pending->requests.erase(found);
    }
    // Sent after the lock is released, because the woken caller takes the same mutex in
    // finish_apple_request.
    sender->send(std::move(*reply));
  });
  ::close(fd);
  // Naming this helper leaves alone any newer one that has taken the slot in the meantime.
  if (auto client = weak_client.lock()) stop_apple_helper(*client, false, helper.get());
  std::lock_guard lock(pending->mutex);
  // Destroying the senders closes their channels, which ends the waits with "Apple Speech quit".
  pending->requests.clear();
}

// Re-arms the idle stop when a helper still runs.
void finish_apple_request(AppleSpeechClient& client, std::uint64_t id) {
  {
    std::lock_guard lock(client.pending->mutex);
    client.pending->requests.erase(id);
  }
  std::lock_guard lock(client.slot_mutex);
  if (client.helper) schedule_idle_stop(client.idle_timer);
}

}  // namespace

// A negative descriptor means stop_apple_helper has closed it already; a second close could hit a
// number that has been reused.
AppleHelper::~AppleHelper() {
  if (stdin_fd >= 0) ::close(stdin_fd);
}

// The first match among a "segments" array, "text" and "error" decides, so a line with both "text"
// and "error" counts as a success. Without a numeric "id" or one of these the result is empty and
// the reader skips the line.
std::optional<AppleReply> decode_apple_reply(std::string_view line) {
  Result<json::Json> parsed = json::parse_json(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Json* id = json::find_member(*parsed, "id");
  if (!id || !id->is_number()) return std::nullopt;
  AppleReply reply{id_from(*id), false, {}};
  if (const json::Json* segments = json::find_member(*parsed, "segments");
      segments && segments->is_array()) {
    std::vector<std::string> texts;
    // Elements that are not strings are passed over without failing the reply.
    for (const json::Json& segment : *segments)
      if (segment.is_string()) texts.push_back(segment.get<std::string>());
    reply.text = join_segment_texts(texts);
    return reply;
  }
  if (auto text = json::get_string(*parsed, "text")) {
    reply.text = *text;
    return reply;
  }
  if (auto error = json::get_string(*parsed, "error")) {
    reply.is_error = true;
    reply.text = *error;
    return reply;
  }
  return std::nullopt;
}

std::shared_ptr<AppleSpeechClient> new_apple_speech_client(std::chrono::nanoseconds idle_delay) {
  auto client = std::make_shared<AppleSpeechClient>();
  client->idle_delay = idle_delay;
  // The client owns the timer and the timer owns the callback, so a strong pointer here would be a
  // cycle that keeps the client alive for ever.
  std::weak_ptr<AppleSpeechClient> weak = client;
  client->idle_timer.delay = idle_delay;
  client->idle_timer.scheduler = client->idle_scheduler;
  client->idle_timer.callback = [weak] {
    if (auto alive = weak.lock()) stop_apple_helper(*alive, true, nullptr);
  };
  return client;
}

// Unconditional stops whatever holds the slot; otherwise only the given process is stopped, and
// only if it is still there. Moving it out under the lock lets just one caller stop it, and the
// kill and wait come after the lock so that other requests are not held up.
void stop_apple_helper(AppleSpeechClient& client, bool unconditional, const AppleHelper* process) {
  std::shared_ptr<AppleHelper> helper;
  {
    std::lock_guard lock(client.slot_mutex);
    if (!client.helper || (!unconditional && client.helper.get() != process)) return;
    helper = std::move(client.helper);
    client.helper.reset();
    // Requests are written under the slot lock, so the input closes under it too.
    if (helper->stdin_fd >= 0) ::close(helper->stdin_fd);
    // Tells a request that already holds this helper not to write, and the destructor not to close
    // again.
    helper->stdin_fd = -1;
  }
  // The idle callback stops any helper in the slot, so a leftover arm could end this one's
  // successor.
  cancel_idle_stop(client.idle_timer);
  helper->process.kill_and_wait();
}

// Blocks until a reply, a closed channel, a cancel or the deadline.
LocalTranscript transcribe_with_apple_helper(const std::shared_ptr<AppleSpeechClient>& client,
                                             const std::string& helper_path,
                                             std::string_view locale,
                                             const std::optional<std::filesystem::path>& audio_file,
                                             const std::optional<CancelToken>& cancel) {
  std::shared_ptr<AppleHelper> helper;
  {
    // Checking and filling the slot under one lock makes concurrent requests share a single
    // helper.
    std::lock_guard lock(client->slot_mutex);
    if (!client->helper) {
      SpawnOptions options;
      options.program = helper_path;
      options.arguments = {"--serve"};
      options.stdin_mode = StdioMode::pipe;
      options.stdout_mode = StdioMode::pipe;
      options.stderr_mode = StdioMode::null;
      Result<ChildProcess> started = ChildProcess::spawn(options);
      if (!started) return std::unexpected(SpeechError::message(started.error().message));
      // Both descriptors leave the process object here: the reader thread closes the output, and
      // AppleHelper or stop_apple_helper closes the input.
      int out = started->stdout_pipe().release();
      int in = started->stdin_pipe().release();
      client->helper = std::make_shared<AppleHelper>(std::move(*started), in);
      std::thread(read_apple_helper_replies, std::weak_ptr<AppleSpeechClient>(client),
                  client->helper, client->pending, out)
          .detach();
    }
    helper = client->helper;
  }

  const std::uint64_t id = client->next_request_id++;
  auto [sender, receiver] = make_channel<AppleReply>();
  {
    // Registered before the write, since a reply could arrive at once and the reader drops ids it
    // does not find.
    std::lock_guard lock(client->pending->mutex);
    client->pending->requests.emplace(id, std::move(sender));
  }
  json::Json request = json::Json::object();
  request["id"] = id;
  request["locale"] = std::string(locale);
  if (audio_file) request["path"] = audio_file->string();
  std::string line = json::dump_json(request) + "\n";
  bool written = false;
  {
    // The lock keeps lines of concurrent requests from mixing and the descriptor from being closed
    // during the write.
    std::lock_guard lock(client->slot_mutex);
    written = helper->stdin_fd >= 0 && write_all(helper->stdin_fd, line).has_value();
  }
  const Clock::time_point deadline = Clock::now() + client->request_limit;
  while (true) {
    // Short slices let a cancel or the deadline be noticed while no reply comes. A failed write is
    // treated as a closed channel.
    auto reply = written ? receiver.recv_for(std::chrono::milliseconds(25))
                         : std::expected<AppleReply, RecvError>(std::unexpected(RecvError::closed));
    // After a reply the reader has already erased the id, but the call is still needed to re-arm
    // the idle stop.
    if (reply || reply.error() == RecvError::closed ||
        (cancel && cancel_token_is_cancelled(*cancel)) || Clock::now() >= deadline)
      finish_apple_request(*client, id);
    if (reply) {
      if (reply->is_error)
        return std::unexpected(SpeechError::message("Apple Speech: " + reply->text));
      return std::move(reply->text);
    }
    if (reply.error() == RecvError::closed)
      return std::unexpected(SpeechError::message("Apple Speech quit"));
    if (cancel && cancel_token_is_cancelled(*cancel))
      return std::unexpected(SpeechError::cancelled());
    if (Clock::now() >= deadline) {
      stop_apple_helper(*client, false, helper.get());
      return std::unexpected(SpeechError::message("Apple Speech timed out"));
    }
  }
}

// Sends a request without "path", starting the helper if none runs. It blocks like any other
// request, and its result is dropped, errors included.
void warm_apple_helper(const std::shared_ptr<AppleSpeechClient>& client,
                       const std::string& helper_path, const std::string& locale) {
  (void)transcribe_with_apple_helper(client, helper_path, locale, std::nullopt, std::nullopt);
}

}  // namespace kiv::speech
