#pragma once
// The two threads of kiv-transcribe: the main thread reads requests and owns
// shutdown; the worker thread alone runs the engine and writes replies.

#include <atomic>
#include <memory>

#include "transcribe_worker/io.h"
#include "transcribe_worker/work_queue.h"

namespace kiv::transcribe {

struct WorkerShared {
  WorkQueue queue;
  AbortRegistry registry;
  std::atomic<bool> stop{false};
};

// Takes items one at a time until the queue is closed and empty, or a reply
// cannot be written.
void worker_thread_loop(std::shared_ptr<WorkerShared> shared, ReplyOutput replies);

// The program: reads `input` until its end or a bad request, then shuts down.
// Returns the exit status.
int worker_main(int input_fd);

}  // namespace kiv::transcribe
