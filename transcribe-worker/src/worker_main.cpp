/*
 * Runs the worker process with two threads: this one reads requests and queues them, the other
 * carries them out and writes the replies. Aborts skip the queue and set their flag at once, so
 * they can reach a run already in progress. When input ends, a request is bad or the worker is
 * gone, the stop flag is set, the queue closed and the thread joined.
 */
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "transcribe_worker/worker.h"

namespace kiv::transcribe {
namespace {

constexpr std::size_t kWorkerStack = 2 * 1024 * 1024;
// At 4 bytes a sample, 2^62 samples would be 2^64 bytes, one more than 64 bits can hold, so this
// count is the first one refused.
constexpr std::uint64_t kMaxSamples = std::uint64_t{1} << 62;  // byte count must fit 64 bits

// pthread_create passes on a single pointer, so both values travel in one heap object that
// worker_entry takes over and frees.
struct ThreadStart {
  std::shared_ptr<WorkerShared> shared;
  ReplyOutput replies;
};

void* worker_entry(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  worker_thread_loop(std::move(start->shared), std::move(start->replies));
  return nullptr;
}

// std::thread cannot choose its stack size; the engine gets a known 2 MiB.
bool start_worker_thread(pthread_t& thread, std::shared_ptr<WorkerShared> shared,
                         ReplyOutput replies) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kWorkerStack);
  auto* start = new ThreadStart{std::move(shared), std::move(replies)};
  int rc = pthread_create(&thread, &attr, &worker_entry, start);
  pthread_attr_destroy(&attr);
  // No thread was started, so ownership of start never passed on.
  if (rc != 0) delete start;
  return rc == 0;
}

void report_bad_request(const std::string& fault) {
  std::string line = "kiv-transcribe: bad request: " + fault + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// Reads requests until the end of input (nullopt) or a bad request (its text).
std::optional<std::string> request_loop(InputReader& input, WorkerShared& shared) {
  for (;;) {
    Result<std::string> line = input.read_line();
    if (!line) return line.error().message;
    // A returned line keeps its newline, so an empty string can only mean the end of input; a
    // blank line goes on to the parser.
    if (line->empty()) return std::nullopt;

    Result<Request> request = parse_request_line(*line);
    if (!request) return request.error().message;

    WorkItem item{std::move(*request), {}};
    if (auto* run = std::get_if<RunRequest>(&item.request)) {
      if (run->samples >= kMaxSamples) return "too many samples";
      // The raw samples follow their request line in the same stream. They must be taken out
      // before the next read_line, which would otherwise read them as text.
      if (auto read = input.read_samples(run->samples, item.samples); !read)
        return read.error().message;
    }

    if (auto* abort = std::get_if<AbortRequest>(&item.request)) {
      shared.registry.abort(abort->id);
      continue;
    }
    // Must come before send: once the item is queued, the worker may look up the flag at any
    // moment, and item has been moved from.
    if (auto* run = std::get_if<RunRequest>(&item.request)) shared.registry.register_run(run->id);
    if (!shared.queue.send(std::move(item))) return std::nullopt;  // the worker thread has gone
  }
}

}  // namespace

int worker_main(int input_fd) {
  InputReader input(input_fd);
  ReplyOutput replies = ReplyOutput::take_standard_output();
  auto shared = std::make_shared<WorkerShared>();
  ::signal(SIGPIPE, SIG_IGN);

  pthread_t worker;
  if (!start_worker_thread(worker, shared, std::move(replies))) {
    std::fputs("failed to spawn thread\n", stderr);
    return EXIT_FAILURE;
  }

  if (std::optional<std::string> fault = request_loop(input, *shared)) report_bad_request(*fault);

  // Stop is set before the queue closes, so a run in progress can see it. Closing then wakes a
  // worker that waits for items, and without it the join could block forever.
  shared->stop.store(true);
  shared->queue.close();
  pthread_join(worker, nullptr);
  return EXIT_SUCCESS;
}

}  // namespace kiv::transcribe
