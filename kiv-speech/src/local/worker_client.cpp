/*
 * Runs the speech worker as a child process: requests go to its standard input as JSON lines,
 * replies return on its standard output, and the end of its standard error is kept for a log
 * message. ensure_worker holds one current worker per engine and replaces it when the key changes.
 * Two detached threads read the output pipes and pass results on through the shared load slot and
 * the pending runs. An idle timer, the end of output, a new key and the client's destructor all
 * lead to stop_worker. Where locks nest, worker_mutex comes first.
 */
#include "kiv-speech/local/worker_client.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/pipe_write.h"
#include "base/utf8.h"
#include "json/json.h"
#include "kiv-speech/js_text.h"
#include "kiv-speech/local/model_store.h"
#include "reply_lines.h"

namespace kiv::speech {
namespace {

// In bytes, so the kept text may begin in the middle of a character; read_worker_replies decodes
// it lossily.
constexpr std::size_t kStderrTail = 2000;

LoadResult failed_load(std::string message) {
  LoadResult result;
  result.state = LoadResult::State::failed;
  result.message = std::move(message);
  return result;
}

// The request line and, for a run, its samples; none when a text is not
// valid UTF-8 (a path the worker could not be told about).
std::optional<std::string> serialise(const WorkerRequest& request, const float* samples,
                                     std::size_t count) {
  json::Json line = json::Json::object();
  if (const auto* load = std::get_if<LoadRequest>(&request)) {
    if (!is_valid_utf8(load->lib) || !is_valid_utf8(load->path)) return std::nullopt;
    line["type"] = "load";
    line["id"] = load->id;
    line["lib"] = load->lib;
    line["path"] = load->path;
    line["cpu"] = load->cpu;
  } else if (const auto* run = std::get_if<RunRequest>(&request)) {
    line["type"] = "run";
    line["id"] = run->id;
    if (run->language) line["language"] = *run->language;
    line["samples"] = run->samples;
    if (!run->vocabulary.empty()) line["vocabulary"] = run->vocabulary;
  } else if (const auto* abort = std::get_if<AbortRequest>(&request)) {
    line["type"] = "abort";
    line["id"] = abort->id;
  } else {
    line["type"] = "warm";
  }
  std::string message;
  message.reserve(128);
  message = json::dump_json(line);
  message += '\n';
  // The samples follow the newline as raw floats, not JSON: 24000 samples add 96000 bytes. The
  // "samples" member comes from the request and the byte length from count, so the two must agree
  // for the worker to find the next line.
  if (std::holds_alternative<RunRequest>(request) && samples) {
    static_assert(std::endian::native == std::endian::little);
    message.append(reinterpret_cast<const char*>(samples), count * sizeof(float));
  }
  return message;
}

// Owns fd and reads it to the end, even though little is kept, because a full pipe would block the
// worker.
void drain_worker_stderr(std::shared_ptr<StderrTail> tail, int fd) {
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(tail->mutex);
    tail->bytes.append(buffer, static_cast<std::size_t>(n));
    // Drops the oldest bytes: 1990 held plus 100 read makes 2090, so the first 90 go.
    if (tail->bytes.size() > kStderrTail) tail->bytes.erase(0, tail->bytes.size() - kStderrTail);
  }
  ::close(fd);
  // Set once nothing more can arrive; read_worker_replies waits for this before it logs the tail.
  std::lock_guard lock(tail->mutex);
  tail->ended = true;
  tail->ended_changed.notify_all();
}

void route_reply(Reply reply, LoadSlot& load, PendingRuns& pending) {
  std::uint64_t id = reply_id(reply);
  // Id 1 belongs to the load request sent by ensure_worker, so a run must use another id or its
  // replies would land here.
  if (id == 1) {
    if (auto* loaded = std::get_if<ReplyLoaded>(&reply)) {
      LoadResult result;
      result.state = LoadResult::State::loaded;
      result.backend = loaded->backend;
      result.languages = loaded->languages;
      set_load_result(load, std::move(result));
    } else if (auto* error = std::get_if<ReplyError>(&reply)) {
      set_load_result(load, failed_load(error->error));
    } else {
      set_load_result(load, failed_load("Speech engine answered out of turn"));
    }
    return;
  }
  std::optional<Sender<Reply>> sender;
  {
    std::lock_guard lock(pending.mutex);
    auto found = pending.runs.find(id);
    // The run is no longer registered, for instance because stop_worker cleared the map, so its
    // reply is dropped.
    if (found == pending.runs.end()) return;
    if (std::holds_alternative<ReplyStarted>(reply)) {
      // "started" is not the last reply of a run, so the sender is copied and its entry stays; any
      // other reply ends the run and removes it.
      sender = found->second;
    } else {
      sender = std::move(found->second);
      pending.runs.erase(found);
    }
  }
  // Sent after the lock is released, so delivery does not hold up other users of the map.
  sender->send(std::move(reply));
}

// Owns fd and handles the worker's replies until its output ends, then does the cleanup. It holds
// the shared parts rather than the client, and the engine only weakly, so this thread keeps
// neither alive.
void read_worker_replies(std::string key, std::shared_ptr<LoadSlot> load,
                         std::shared_ptr<PendingRuns> pending, std::shared_ptr<StderrTail> tail,
                         std::weak_ptr<LocalEngine> engine, int fd) {
  read_reply_lines(fd, [&](const std::string& line) {
    // A line that does not decode is skipped and reading goes on.
    if (Result<Reply> reply = decode_reply(line)) route_reply(std::move(*reply), *load, *pending);
  });
  ::close(fd);

  bool runs_waiting = false;
  {
    std::lock_guard lock(pending->mutex);
    // Must be read before the map is cleared below; the standard error text is logged only if a
    // run was still waiting.
    runs_waiting = !pending->runs.empty();
  }
  if (runs_waiting) {
    std::string text;
    {
      // The worker's last words on standard error travel on another pipe and
      // may still be on their way when its output ends.
      std::unique_lock lock(tail->mutex);
      // The wait is bounded, as the other pipe can stay open longer; after 500 ms whatever has
      // arrived is logged.
      tail->ended_changed.wait_for(lock, std::chrono::milliseconds(500),
                                   [&] { return tail->ended; });
      text = decode_utf8_lossy(tail->bytes);
    }
    std::fprintf(stderr, "speech worker quit: %s\n",
                 std::string(trim_whitespace_bom(text)).c_str());
  }
  // Has an effect only if the load was still pending, since set_load_result keeps the first
  // result.
  set_load_result(*load, failed_load("Speech engine quit"));
  {
    std::lock_guard lock(pending->mutex);
    pending->runs.clear();
  }
  // The key check leaves a successor with a different key running.
  if (auto alive = engine.lock()) stop_worker_if_current(*alive, key);
}

void idle_stop_worker(const std::weak_ptr<LocalEngine>& weak, const std::string& key) {
  auto engine = weak.lock();
  if (!engine) return;
  bool idle = false;
  {
    // The lock ends with this block because stop_worker_if_current takes the same mutex.
    std::lock_guard lock(engine->worker_mutex);
    idle = engine->current && engine->current->key == key && engine->current->busy.load() == 0;
  }
  if (idle) stop_worker_if_current(*engine, key);
}

void start_process(LocalEngine& engine, const std::shared_ptr<LocalEngine>& shared,
                   WorkerClient& client) {
  SpawnOptions options;
  options.program = engine.worker_program;
  options.stdin_mode = StdioMode::pipe;
  options.stdout_mode = StdioMode::pipe;
  options.stderr_mode = StdioMode::pipe;
  Result<ChildProcess> started = ChildProcess::spawn(options);
  // On failure the client keeps no process, and the reason is left in its load slot.
  if (!started) {
    set_load_result(*client.load, failed_load(started.error().message));
    return;
  }
  if (started->stderr_pipe())
    std::thread(drain_worker_stderr, client.stderr_tail, started->stderr_pipe().release()).detach();
  if (started->stdout_pipe())
    std::thread(read_worker_replies, client.key, client.load, client.pending, client.stderr_tail,
                std::weak_ptr<LocalEngine>(shared), started->stdout_pipe().release())
        .detach();
  client.stdin_fd = started->stdin_pipe().release();
  client.process = std::move(*started);
}

}  // namespace

std::shared_ptr<LocalEngine> new_local_engine(std::string worker_program,
                                              std::optional<std::string> engine_folder,
                                              std::chrono::nanoseconds idle_delay) {
  auto engine = std::make_shared<LocalEngine>();
  engine->worker_program = std::move(worker_program);
  engine->engine_folder = std::move(engine_folder);
  engine->idle_delay = idle_delay;
  return engine;
}

// stop_worker may already have run; a second call finds the descriptor at -1 and no process, so
// nothing is closed or killed twice.
WorkerClient::~WorkerClient() {
  stop_worker(*this);
}

std::string spawn_error_text(const std::string& program, int error) {
  if (error == ENOENT) return "spawn " + program + " ENOENT";
  if (error == EACCES) return "spawn " + program + " EACCES";
  return "spawn " + program + ": " + std::strerror(error);
}

// The file fingerprint is part of the key, so a changed model file leads to a new worker even
// under the same id and path.
std::string worker_key(const LocalModel& model, const std::string& model_path, bool force_cpu) {
  return model.id + "|" + file_fingerprint(model_path).value_or("") + "|" +
         (force_cpu ? "cpu" : "auto");
}

void set_load_result(LoadSlot& slot, LoadResult result) {
  {
    std::lock_guard lock(slot.mutex);
    // The first result wins: a spawn error is not overwritten by the later "did not start", nor a
    // successful load by "Speech engine quit".
    if (slot.result.state != LoadResult::State::pending) return;
    slot.result = std::move(result);
  }
  slot.changed.notify_all();
}

std::shared_ptr<WorkerClient> ensure_worker(const std::shared_ptr<LocalEngine>& engine,
                                            const LocalModel& model, const std::string& model_path,
                                            bool force_cpu) {
  // Held to the end, so two callers cannot start two workers. If the new worker dies at once, its
  // reader thread waits here too and finds the client already set as current.
  std::lock_guard lock(engine->worker_mutex);
  std::string key = worker_key(model, model_path, force_cpu);
  if (engine->current && engine->current->key == key) {
    schedule_idle_stop(engine->current->idle_timer);
    return engine->current;
  }
  if (engine->current) {
    std::shared_ptr<WorkerClient> old = std::move(engine->current);
    engine->current.reset();
    // The old process is gone before the new one starts, so two models are not held in memory
    // together.
    stop_worker(*old);
  }
  auto client = std::make_shared<WorkerClient>();
  client->key = key;
  client->model_id = model.id;
  std::weak_ptr<LocalEngine> weak = engine;
  // Captures a weak pointer because the engine owns the client and the client owns this timer; a
  // shared one would form a cycle.
  client->idle_timer.callback = [weak, key] { idle_stop_worker(weak, key); };
  client->idle_timer.delay = engine->idle_delay;
  client->idle_timer.scheduler = engine->idle_scheduler;
  start_process(*engine, engine, *client);
  LoadRequest load{1, engine->engine_folder.value_or(""), model_path, force_cpu};
  if (!write_request(*client, load))
    set_load_result(*client->load, failed_load("Speech engine did not start"));
  schedule_idle_stop(client->idle_timer);
  // Stored and returned even if the start failed; the caller learns of that from the load slot.
  engine->current = client;
  return client;
}

bool write_request(WorkerClient& client, const WorkerRequest& request, const float* samples,
                   std::size_t count) {
  // Covers the whole message, so no other request can slip in between a run's line and its
  // samples.
  std::lock_guard lock(client.stdin_mutex);
  if (client.stdin_fd < 0) return false;
  std::optional<std::string> message = serialise(request, samples, count);
  if (!message) return false;
  return write_all(client.stdin_fd, *message).has_value();
}

// Closing standard input first makes later write_request calls return false. Then the process is
// killed and reaped, the waiting runs lose their senders, and a load still pending is marked as
// failed.
void stop_worker(WorkerClient& client) {
  cancel_idle_stop(client.idle_timer);
  {
    std::lock_guard lock(client.stdin_mutex);
    if (client.stdin_fd >= 0) ::close(client.stdin_fd);
    client.stdin_fd = -1;
  }
  {
    // worker_pid takes the same mutex, so it does not read the process while it is being reaped.
    std::lock_guard lock(client.process_mutex);
    if (client.process) {
      client.process->kill_and_wait();
      client.process.reset();
    }
  }
  {
    std::lock_guard lock(client.pending->mutex);
    client.pending->runs.clear();
  }
  set_load_result(*client.load, failed_load("Speech engine was stopped"));
}

void stop_worker_if_current(LocalEngine& engine, const std::string& key) {
  std::lock_guard lock(engine.worker_mutex);
  if (!engine.current || engine.current->key != key) return;
  // Moved to a local, which is destroyed before the lock is released; other holders may still keep
  // the client, now stopped, alive.
  std::shared_ptr<WorkerClient> client = std::move(engine.current);
  engine.current.reset();
  stop_worker(*client);
}

bool is_cpu_only_model(LocalEngine& engine, const std::string& model_id) {
  std::lock_guard lock(engine.cpu_only_mutex);
  return engine.cpu_only.contains(model_id);
}

std::optional<pid_t> worker_pid(WorkerClient& client) {
  std::lock_guard lock(client.process_mutex);
  if (!client.process) return std::nullopt;
  return client.process->pid();
}

}  // namespace kiv::speech
