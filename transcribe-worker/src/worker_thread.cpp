/*
 * Carries out queued requests one at a time on the worker thread and writes their replies. At most
 * one model is held between requests: a load replaces it, and runs and warm-ups use it. A failed
 * load or run becomes an error reply and the loop goes on, while a reply that cannot be written
 * ends it.
 */
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <type_traits>

#include "base/pipe_write.h"
#include "transcribe_worker/engine_binding.h"
#include "transcribe_worker/transcription_run.h"
#include "transcribe_worker/vocabulary.h"
#include "transcribe_worker/worker.h"

namespace kiv::transcribe {
namespace {

constexpr std::size_t kWarmSamples = 24000;  // 1.5 s of silence

// Flushes after each reply so that none sits in a buffer while the next run is busy.
Result<void> write_reply(ReplyOutput& out, const Reply& reply) {
  KIV_TRY(out.write_all(format_reply(reply)));
  return out.flush();
}

void write_diagnostic(const std::string& line) {
  (void)kiv::write_all(STDERR_FILENO, line);  // nowhere to report a failing stderr
}

// Lives on the worker thread alone, so the model and the reply output need no lock. Only the
// shared state is also touched by the main thread.
class WorkerThread {
 public:
  WorkerThread(std::shared_ptr<WorkerShared> shared, ReplyOutput replies)
      : m_shared(std::move(shared)), m_replies(std::move(replies)) {}

  // False once a reply could not be written.
  bool handle(WorkItem& item) {
    return std::visit(
        [&](auto& request) {
          using R = std::decay_t<decltype(request)>;
          if constexpr (std::is_same_v<R, LoadRequest>)
            return load(request);
          else if constexpr (std::is_same_v<R, RunRequest>)
            return run(request, item.samples);
          else if constexpr (std::is_same_v<R, WarmRequest>)
            return warm();
          else
            return true;  // an abort never reaches the queue
        },
        item.request);
  }

 private:
  bool send(const Reply& reply) { return write_reply(m_replies, reply).has_value(); }

  // Releases the old model before the new one is loaded, so this object never holds both.
  bool load(const LoadRequest& request) {
    m_model.reset();  // a failed load leaves no model behind
    Result<LoadedModel> loaded = load_engine_model(request.lib, request.path, request.cpu);
    if (!loaded)
      return send(ErrorReply{request.id, std::string(kErrorName), loaded.error().message});
    m_model.emplace(std::move(*loaded));
    return send(LoadedReply{request.id, m_model->backend, m_model->languages});
  }

  bool run(const RunRequest& request, const std::vector<float>& samples) {
    // Holding a share of the flag keeps it alive during the run, whatever happens to the registry
    // entry meanwhile.
    AbortFlag flag = m_shared->registry.flag_for(request.id);
    RunResult<std::string> outcome;
    if (!m_model) {
      outcome = std::unexpected(
          TranscribeError{TranscribeError::Kind::Failed, "No speech model is loaded"});
    } else {
      // Sent only when a model is there, so a run without one gets its error reply with no started
      // reply before it.
      if (!send(StartedReply{request.id})) return false;
      EngineVocabulary vocabulary = build_engine_vocabulary(
          request.vocabulary, m_model->arch, m_model->accepts_prompt, m_model->accepts_phrases);
      // Refers to the two atomics instead of copying them, so a later abort or stop is seen while
      // the engine works.
      AbortFlags flags{*flag, m_shared->stop};
      outcome = transcribe_chunked(*m_model, samples, request.language, vocabulary, flags);
    }
    // Removed before the final reply goes out, so an abort that arrives after the client has its
    // answer finds no entry and does nothing.
    m_shared->registry.remove(request.id);
    flag.reset();
    if (outcome) return send(TextReply{request.id, std::move(*outcome)});
    if (outcome.error().kind == TranscribeError::Kind::Aborted)
      return send(ErrorReply{request.id, std::string(kAbortedName), std::string(kAbortedMessage)});
    return send(ErrorReply{request.id, std::string(kErrorName), outcome.error().message});
  }

  // Runs the engine once on silence and throws the text away. No reply is sent whatever happens:
  // with no model it does nothing, and a failure goes to stderr only. It returns true each time,
  // so a failed warm-up does not end the loop.
  bool warm() {
    if (!m_model) return true;
    std::vector<float> silence(kWarmSamples, 0.0f);
    // A warm-up has no run id to abort, so only the shared stop flag can cut it short.
    std::atomic<bool> never_set{false};
    AbortFlags flags{never_set, m_shared->stop};
    auto result = run_engine_once(*m_model, silence, std::nullopt, EngineVocabulary{}, flags);
    if (!result)
      write_diagnostic("kiv-transcribe: warm run failed: " + result.error().diagnostic() + "\n");
    return true;
  }

  std::shared_ptr<WorkerShared> m_shared;
  ReplyOutput m_replies;
  std::optional<LoadedModel> m_model;
};

}  // namespace

void worker_thread_loop(std::shared_ptr<WorkerShared> shared, ReplyOutput replies) {
  WorkerThread worker(shared, std::move(replies));
  // Ends when the queue is closed and empty, or when handle reports that a reply could not be
  // written.
  while (std::optional<WorkItem> item = shared->queue.receive()) {
    if (!worker.handle(*item)) break;
  }
  // From here on the main thread's next send fails and it shuts down.
  shared->queue.receiver_gone();
}

}  // namespace kiv::transcribe
