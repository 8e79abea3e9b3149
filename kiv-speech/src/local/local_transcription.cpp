/*
 * Transcribes samples through a worker process and tries once more on the CPU after certain
 * failures. transcribe_local drives it: transcribe_with_worker obtains a worker, waits for its
 * model to load and sends one run, and the text of any error decides on the retry. Both waits poll
 * in short slices, so a cancel or a deadline is seen even when the worker is silent. The busy
 * count and last-use time kept around each run tell warming and deletion whether the worker is in
 * use.
 */
#include "kiv-speech/local/local_transcription.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "kiv-speech/local/model_receipt.h"
#include "unicode_text.h"

namespace kiv::speech {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSlice = std::chrono::milliseconds(25);

bool is_set(const std::optional<CancelToken>& token) {
  return token && cancel_token_is_cancelled(*token);
}

// Eight times the audio's length at 16,000 samples a second, plus the engine's allowance: 160,000
// samples are 10 seconds, so 80 seconds plus the allowance.
std::chrono::nanoseconds time_limit(const LocalEngine& engine, std::size_t count) {
  auto audio = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(static_cast<double>(count) / 16000.0));
  return 8 * audio + engine.wait_allowance;
}

// Changes only A to Z, whatever the locale, and leaves other bytes as they are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The load wait. Besides the load result, the worker's end and the token, a
// deadline of the same size as the run's ends it: a worker whose model load
// hangs must not hold dictation for ever.
std::optional<LocalTranscript> wait_for_load(LocalEngine& engine, WorkerClient& worker,
                                             std::size_t count,
                                             const std::optional<CancelToken>& cancel,
                                             LoadResult& loaded) {
  const Clock::time_point start = Clock::now();
  const auto limit = time_limit(engine, count);
  std::unique_lock lock(worker.load->mutex);
  while (worker.load->result.state == LoadResult::State::pending) {
    if (is_set(cancel)) return std::unexpected(SpeechError::cancelled());
    if (Clock::now() - start > limit) {
      // Released first, so that nothing the stop waits for can be blocked on this mutex.
      lock.unlock();
      stop_worker_if_current(engine, worker.key);
      return std::unexpected(SpeechError::message("Transcription timed out"));
    }
    worker.load->changed.wait_for(lock, kSlice);
  }
  // Copied under the lock. An empty return means the load has settled, not that it succeeded; the
  // caller still has to look at the state.
  loaded = worker.load->result;
  return std::nullopt;
}

// Sends one run and waits for its final answer. The worker must have finished loading, as its
// language list is used here.
LocalTranscript run_once(LocalEngine& engine, WorkerClient& worker, const LoadResult& loaded,
                         const LocalModel& model, const float* samples, std::size_t count,
                         std::string_view requested_language,
                         const std::vector<std::string>& vocabulary,
                         const std::optional<CancelToken>& cancel) {
  RunRequest run;
  run.id = worker.next_request_id++;
  // The first step picks a code from the catalogue, the second finds the worker's own spelling of
  // it; no value stands for "auto".
  run.language = match_worker_language(loaded.languages, model_language(model, requested_language));
  run.samples = count;
  run.vocabulary = vocabulary;
  auto [sender, receiver] = make_channel<Reply>();
  {
    // Registered before the request is written, since the answer may come before write_request
    // returns.
    std::lock_guard lock(worker.pending->mutex);
    worker.pending->runs.emplace(run.id, std::move(sender));
  }
  auto forget = [&] {
    std::lock_guard lock(worker.pending->mutex);
    worker.pending->runs.erase(run.id);
  };
  if (!write_request(worker, run, samples, count)) {
    forget();
    return std::unexpected(SpeechError::message("Speech engine quit"));
  }
  Clock::time_point start = Clock::now();
  const auto limit = time_limit(engine, count);
  while (true) {
    auto reply = receiver.recv_for(kSlice);
    if (reply) {
      if (std::holds_alternative<ReplyStarted>(*reply)) {
        // Restarts the clock when the run begins, so time spent waiting its turn does not count
        // against the limit.
        start = Clock::now();
        continue;
      }
      if (auto* text = std::get_if<ReplyText>(&*reply)) return std::move(text->text);
      if (auto* error = std::get_if<ReplyError>(&*reply)) {
        // An abort is a cancel only if this caller's token is set; otherwise something else ended
        // the run.
        if (error->name != "Aborted") return std::unexpected(SpeechError::message(error->error));
        if (is_set(cancel)) return std::unexpected(SpeechError::cancelled());
        return std::unexpected(SpeechError::message("Speech engine was stopped"));
      }
      return std::unexpected(SpeechError::message("Speech engine answered out of turn"));
    }
    if (reply.error() == RecvError::closed)
      return std::unexpected(SpeechError::message("Speech engine quit"));
    if (is_set(cancel)) {
      // Dropped before the abort is sent, so that a late answer finds no entry for this run.
      forget();
      write_request(worker, AbortRequest{run.id});
      return std::unexpected(SpeechError::cancelled());
    }
    if (Clock::now() - start > limit) {
      // A run past its limit costs the whole worker, but the key spares a newer worker that has
      // replaced it.
      stop_worker_if_current(engine, worker.key);
      return std::unexpected(SpeechError::message("Transcription timed out"));
    }
  }
}

}  // namespace

// The second value is the backend the worker reported. It stays empty if the load failed or was
// cut short.
std::pair<LocalTranscript, std::string> transcribe_with_worker(
    const std::shared_ptr<LocalEngine>& engine, const LocalModel& model,
    const std::string& model_path, bool force_cpu, const float* samples, std::size_t count,
    std::string_view requested_language, const std::vector<std::string>& vocabulary,
    const std::optional<CancelToken>& cancel) {
  std::shared_ptr<WorkerClient> worker = ensure_worker(engine, model, model_path, force_cpu);
  // Raised before the load wait, so that delete_local_model and warm_local_model see the worker as
  // in use from here on.
  ++worker->busy;
  LoadResult loaded;
  std::string backend;
  LocalTranscript result;
  if (auto ended = wait_for_load(*engine, *worker, count, cancel, loaded)) {
    result = std::move(*ended);
  } else if (loaded.state == LoadResult::State::failed) {
    result = std::unexpected(SpeechError::message(loaded.message));
    // Removes the failed worker, so a later call does not meet the same failed load.
    stop_worker_if_current(*engine, worker->key);
  } else {
    backend = loaded.backend;
    result = run_once(*engine, *worker, loaded, model, samples, count, requested_language,
                      vocabulary, cancel);
  }
  --worker->busy;
  {
    // Recorded after failures too.
    std::lock_guard lock(worker->last_use_mutex);
    worker->last_use = Clock::now();
  }
  bool still_current = false;
  {
    std::lock_guard lock(engine->worker_mutex);
    still_current = engine->current == worker;
  }
  // A worker that has been replaced or stopped needs no idle stop.
  if (still_current) schedule_idle_stop(worker->idle_timer);
  return {std::move(result), std::move(backend)};
}

// The first flag asks for a retry, the second for remembering the model as CPU-only. Text ending
// in "(status 5)" sets both and "(status 7)" only the first.
CpuRetry classify_for_cpu_retry(std::string_view text) {
  // Must stay equal to the message run_once gives when the worker ends.
  if (text == "Speech engine quit") return {true, true};
  if (std::size_t at = text.rfind("(status "); at != std::string_view::npos) {
    std::string_view rest = text.substr(at + 8);
    // The last "(status " must run to the end of the text; anything after the bracket sends it to
    // the memory check below.
    if (rest.ends_with(")")) {
      std::string_view number = rest.substr(0, rest.size() - 1);
      // std::from_chars does not accept a leading plus sign.
      if (!number.empty() && number.front() == '+') number.remove_prefix(1);
      std::int32_t status = 0;
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), status);
      // The whole text must be a number, so "5x" is not taken for 5.
      if (!number.empty() && error == std::errc() && end == number.data() + number.size()) {
        if (status == 4 || status == 5 || status == 6 || status == 8) return {true, true};
        if (status == 7) return {true, false};
      }
    }
  }
  std::string lower = ascii_lower(text);
  if (lower.find("out of memory") != std::string::npos ||
      lower.find("failed to allocate") != std::string::npos)
    return {true, false};
  return {};
}

// Makes at most two attempts, and the second one's result is returned as it is.
LocalTranscript transcribe_local(const std::shared_ptr<LocalEngine>& engine,
                                 const LocalModel& model, const std::string& model_path,
                                 const float* samples, std::size_t count,
                                 std::string_view requested_language,
                                 const std::vector<std::string>& vocabulary,
                                 std::optional<CancelToken> cancel) {
  bool forced = is_cpu_only_model(*engine, model.id);
  auto [result, backend] = transcribe_with_worker(engine, model, model_path, forced, samples, count,
                                                  requested_language, vocabulary, cancel);
  if (result) return result;
  // Comes before the error is judged, because a cancel during the run may surface as some other
  // failure and must not start a retry.
  if (is_set(cancel)) return std::unexpected(SpeechError::cancelled());
  if (result.error().is_cancelled() || forced) return result;
  // The worker had already chosen the CPU, so a second run would only repeat the first.
  if (ascii_lower(backend) == "cpu") return result;
  const std::string text = display_text(result.error());
  CpuRetry retry = classify_for_cpu_retry(text);
  if (!retry.retry) return result;
  std::fprintf(stderr, "local model failed, retrying on the CPU: %s\n", text.c_str());
  if (retry.remember) {
    // Stored before the retry and whatever its outcome, so later calls on this engine go straight
    // to the CPU.
    std::lock_guard lock(engine->cpu_only_mutex);
    engine->cpu_only.insert(model.id);
  }
  return transcribe_with_worker(engine, model, model_path, true, samples, count, requested_language,
                                vocabulary, cancel)
      .first;
}

// Picks a code the model lists, or "auto". "pt_BR" is cut to "pt"; if that is not listed,
// detection is preferred, then "en", then the first language.
std::string model_language(const LocalModel& model, std::string_view requested) {
  // With a single language the request is ignored.
  if (model.languages.size() == 1) return model.languages.front();
  std::string base = unicode::to_lower(requested.substr(0, requested.find_first_of("_-")));
  auto lists = [&](std::string_view code) {
    return std::find(model.languages.begin(), model.languages.end(), code) != model.languages.end();
  };
  if (lists(base)) return base;
  // The empty test also keeps front() below valid.
  if (model.supports_language_detection || model.languages.empty()) return "auto";
  if (lists("en")) return "en";
  return model.languages.front();
}

std::string normalize_language_tag(std::string_view text) {
  std::string out = unicode::to_lower(text);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

// Tries an exact match, then one ignoring case and "_" against "-", then the base language. That
// last step needs a request without a region: "zh" can match "zh-CN", but "zh-TW" cannot. A
// language with no match is passed on unchanged.
std::optional<std::string> match_worker_language(const std::vector<std::string>& worker_languages,
                                                 std::string_view language) {
  if (language == "auto") return std::nullopt;
  for (const std::string& candidate : worker_languages)
    if (candidate == language) return candidate;
  const std::string wanted = normalize_language_tag(language);
  for (const std::string& candidate : worker_languages)
    if (normalize_language_tag(candidate) == wanted) return candidate;
  if (wanted.find('-') == std::string::npos) {
    for (const std::string& candidate : worker_languages) {
      std::string normal = normalize_language_tag(candidate);
      if (normal.substr(0, normal.find('-')) == wanted) return candidate;
    }
  }
  return std::string(language);
}

// Returns quietly when the engine, the worker program or a verified model file is missing.
// Otherwise it makes sure a worker exists, even if no warm request follows.
void warm_local_model(const std::shared_ptr<LocalEngine>& engine, ModelDownloads& downloads,
                      const LocalModel& model) {
  if (!engine->engine_folder) return;
  struct stat info {};
  if (::stat(engine->worker_program.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (!model_is_verified(downloads, model)) return;
  const std::string path = model_file_path(downloads, model).string();
  std::shared_ptr<WorkerClient> worker =
      ensure_worker(engine, model, path, is_cpu_only_model(*engine, model.id));
  // Held until the write is done, so two callers cannot both find the worker cold and warm it
  // twice.
  std::lock_guard lock(worker->last_use_mutex);
  if (worker->busy.load() != 0) return;
  const Clock::time_point now = Clock::now();
  // Whole seconds are compared, so a use 59.9 seconds ago counts as 59 and skips the warming.
  if (worker->last_use &&
      (now < *worker->last_use ||
       std::chrono::duration_cast<std::chrono::seconds>(now - *worker->last_use).count() < 60))
    return;
  // The time moves only when the write succeeds, so a failed attempt does not hold off the next
  // one.
  if (write_request(*worker, WarmRequest{})) worker->last_use = now;
}

}  // namespace kiv::speech
