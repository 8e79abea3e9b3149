#pragma once
// Runs the transcription worker `kiv-transcribe` as a child process and
// talks to it over pipes: one JSON request per line on its standard input
// (a run is followed by its samples), one JSON reply per line back. At most
// one worker runs per engine; it is started for one model file and device,
// reused while they stay the same, and stopped when idle or replaced.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/child_process.h"
#include "kiv-speech/local/idle_timer.h"
#include "kiv-speech/local/local_model.h"
#include "kiv-speech/local/worker_reply.h"

namespace kiv::speech {

struct WorkerClient;

struct LocalEngine {
  std::string worker_program;
  std::optional<std::string> engine_folder{};
  std::chrono::nanoseconds idle_delay = std::chrono::seconds(600);
  // Waits for the worker allow 8 s per second of audio plus this much.
  std::chrono::nanoseconds wait_allowance = std::chrono::seconds(180);

  std::mutex worker_mutex;
  std::shared_ptr<WorkerClient> current{};

  std::mutex cpu_only_mutex;
  std::set<std::string> cpu_only{};

  std::shared_ptr<IdleScheduler> idle_scheduler = std::make_shared<IdleScheduler>();
};

std::shared_ptr<LocalEngine> new_local_engine(std::string worker_program,
                                              std::optional<std::string> engine_folder,
                                              std::chrono::nanoseconds idle_delay);

struct LoadResult {
  enum class State { pending, loaded, failed };
  State state = State::pending;
  std::string backend{};
  std::vector<std::string> languages{};
  std::string message{};  // when failed
};

struct LoadSlot {
  std::mutex mutex;
  std::condition_variable changed;
  LoadResult result{};
};

struct PendingRuns {
  std::mutex mutex;
  std::map<std::uint64_t, Sender<Reply>> runs{};
};

struct StderrTail {
  std::mutex mutex;
  std::condition_variable ended_changed;
  std::string bytes{};  // the last 2000 bytes the worker wrote to standard error
  bool ended = false;   // the worker's standard error reached its end
};

struct WorkerClient {
  std::string key;
  std::string model_id;
  IdleTimer idle_timer;
  std::shared_ptr<PendingRuns> pending = std::make_shared<PendingRuns>();
  std::shared_ptr<LoadSlot> load = std::make_shared<LoadSlot>();
  std::atomic<std::uint64_t> next_request_id{2};
  std::atomic<std::int64_t> busy{0};

  std::mutex last_use_mutex;
  std::optional<std::chrono::steady_clock::time_point> last_use{};

  std::mutex process_mutex;
  std::optional<ChildProcess> process{};

  std::mutex stdin_mutex;
  int stdin_fd = -1;

  std::shared_ptr<StderrTail> stderr_tail = std::make_shared<StderrTail>();

  WorkerClient() = default;
  WorkerClient(const WorkerClient&) = delete;
  WorkerClient& operator=(const WorkerClient&) = delete;
  ~WorkerClient();
};

struct LoadRequest {
  std::uint64_t id = 1;
  std::string lib;
  std::string path;
  bool cpu = false;
};
struct RunRequest {
  std::uint64_t id = 0;
  std::optional<std::string> language{};
  std::uint64_t samples = 0;
  std::vector<std::string> vocabulary{};
};
struct AbortRequest {
  std::uint64_t id = 0;
};
struct WarmRequest {};
using WorkerRequest = std::variant<LoadRequest, RunRequest, AbortRequest, WarmRequest>;

// "spawn <path> ENOENT", "spawn <path> EACCES", or "spawn <path>: <text>".
std::string spawn_error_text(const std::string& program, int error);

// "<model id>|<fingerprint>|cpu" or "…|auto".
std::string worker_key(const LocalModel& model, const std::string& model_path, bool force_cpu);

std::shared_ptr<WorkerClient> ensure_worker(const std::shared_ptr<LocalEngine>& engine,
                                            const LocalModel& model, const std::string& model_path,
                                            bool force_cpu);
bool write_request(WorkerClient& client, const WorkerRequest& request,
                   const float* samples = nullptr, std::size_t count = 0);
void stop_worker(WorkerClient& client);
void stop_worker_if_current(LocalEngine& engine, const std::string& key);
bool is_cpu_only_model(LocalEngine& engine, const std::string& model_id);
void set_load_result(LoadSlot& slot, LoadResult result);

// The worker's process id while it runs (for diagnostics and tests).
std::optional<pid_t> worker_pid(WorkerClient& client);

}  // namespace kiv::speech
