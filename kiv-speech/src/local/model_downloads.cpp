/*
 * Brings a catalogue model's file to disk and lets many callers share one transfer of it.
 * ensure_model_file returns at once for a verified file; otherwise it joins the job registered
 * under the model's id, or starts one on a detached thread, and waits for the result. Jobs queue
 * at a single gate, so one at a time does the hashing or fetching. registry_mutex guards the job
 * map and the current id, while each job's own mutex guards its phase, listeners and result; where
 * both are held, the registry lock comes first.
 */
#include "kiv-speech/local/model_downloads.h"

#include <cstdio>
#include <thread>

#include "crypto/sha256.h"
#include "kiv-speech/local/model_receipt.h"
#include "kiv-speech/local/model_transfer.h"

namespace kiv::speech {
namespace {

using Result_ = DownloadResult::Kind;
constexpr auto kSlice = std::chrono::milliseconds(25);
constexpr std::string_view kCouldNotDownload = "Could not download the speech model";

// Messages that open with "Speech model" pass through, such as the one for an incomplete download.
// The rest, such as a file system error, become the general text.
std::string shown_failure(const std::string& message) {
  if (message.size() >= 12 && message.starts_with("Speech model")) return message;
  return std::string(kCouldNotDownload);
}

// An existing file of the catalogue size that hashes right gets a receipt
// without any transfer.
bool existing_file_matches(ModelDownloads& downloads, const LocalModel& model) {
  const std::filesystem::path path = model_file_path(downloads, model);
  // The fingerprint holds size and modification time, so taking it on both sides of the hash shows
  // whether the file changed while it was being read.
  std::optional<std::string> before = file_fingerprint(path);
  Result<crypto::Sha256Digest> digest = crypto::sha256_file(path);
  if (!digest) return false;
  std::optional<std::string> after = file_fingerprint(path);
  return crypto::to_hex(*digest) == model.sha256 && before == after;
}

DownloadResult run_job(ModelDownloads& downloads, const LocalModel& model, ModelDownload& download,
                       const CancelToken& token) {
  std::error_code error;
  std::filesystem::create_directories(downloads.models_folder, error);
  if (error) return {Result_::failed, error.message()};
  const std::string path = model_file_path(downloads, model).string();
  // Checked again because an earlier job for the same model may have finished after the caller's
  // check in ensure_model_file and before this job was registered.
  if (model_is_verified(downloads, model)) return {Result_::ready, path};
  if (model_file_present(downloads, model)) {
    {
      std::lock_guard lock(download.mutex);
      download.phase = ModelFileState::verifying;
    }
    if (existing_file_matches(downloads, model)) {
      write_receipt(downloads, model);
      return {Result_::ready, path};
    }
  }
  // The file is missing or could not be confirmed. Its receipt goes first, so that none is left to
  // vouch for the next file of this name.
  forget_receipt(downloads, model);
  std::filesystem::remove(model_file_path(downloads, model), error);
  {
    std::lock_guard lock(download.mutex);
    download.phase = ModelFileState::downloading;
  }
  TransferOutcome outcome = fetch_model_file(downloads, model, download);
  if (outcome.kind == TransferOutcome::Kind::ready) return {Result_::ready, path};
  // Cancelling wins over failing: a transfer that broke off with an error after the token was set
  // sends no failed event.
  if (cancel_token_is_cancelled(token) || outcome.kind == TransferOutcome::Kind::cancelled)
    return {Result_::cancelled, {}};
  std::string text = shown_failure(outcome.message);
  std::uint64_t done = 0;
  {
    std::lock_guard lock(download.mutex);
    done = download.done;
  }
  broadcast_progress(download, {text, done, model.size, ProgressKind::failed});
  return {Result_::failed, text};
}

// Body of the detached job thread. The model and both shared pointers come by value because
// callers may return while it still runs.
void run_model_download(LocalModel model, std::shared_ptr<ModelDownloads> downloads,
                        std::shared_ptr<ModelDownload> download) {
  CancelToken token;
  {
    std::lock_guard lock(download->mutex);
    token = download->cancel;
  }
  // Stays the result when the token is cancelled while another job holds the gate, since run_job
  // is then not called.
  DownloadResult result{Result_::cancelled, {}};
  bool gate_taken = false;
  {
    std::unique_lock gate(downloads->gate_mutex);
    // Each wait lasts at most 25 ms, so a cancelled job leaves the queue soon even if the gate
    // stays busy.
    while (downloads->gate_busy && !cancel_token_is_cancelled(token))
      downloads->gate_changed.wait_for(gate, kSlice);
    if (!downloads->gate_busy) {
      downloads->gate_busy = gate_taken = true;
    }
  }
  if (gate_taken) {
    // An exception that escaped the thread function would end the program; as a failed result it
    // lets the code below free the gate and answer the waiters.
    try {
      result = run_job(*downloads, model, *download, token);
    } catch (const std::exception& error) {
      result = {Result_::failed, shown_failure(error.what())};
    }
    {
      std::lock_guard gate(downloads->gate_mutex);
      downloads->gate_busy = false;
    }
    downloads->gate_changed.notify_all();
  }
  {
    // The job leaves the registry before its result is published. A caller arriving in between
    // starts a new job; in the reverse order it could join a finished one and be handed an old
    // failure. The pointer comparison limits the erase to this job's own entry.
    std::lock_guard lock(downloads->registry_mutex);
    auto found = downloads->downloads.find(model.id);
    if (found != downloads->downloads.end() && found->second == download)
      downloads->downloads.erase(found);
  }
  {
    std::lock_guard lock(download->mutex);
    download->result = std::move(result);
    download->waiters = 0;
    download->listeners.clear();
  }
  download->changed.notify_all();
}

}  // namespace

std::expected<std::filesystem::path, SpeechError> ensure_model_file(
    const std::shared_ptr<ModelDownloads>& downloads, const LocalModel& model,
    ProgressListener listener, std::optional<CancelToken> cancel) {
  if (model_is_verified(*downloads, model)) return model_file_path(*downloads, model);
  if (cancel && cancel_token_is_cancelled(*cancel))
    return std::unexpected(SpeechError::cancelled());

  std::shared_ptr<ModelDownload> download;
  std::uint64_t listener_id = 0;
  {
    // Held from the lookup until the listener is in place, so two callers cannot both start a job
    // for one id, and a job cannot leave the map between being found and being joined.
    std::lock_guard registry(downloads->registry_mutex);
    listener_id = downloads->next_listener_id++;
    auto found = downloads->downloads.find(model.id);
    bool start = found == downloads->downloads.end();
    if (start) {
      download = std::make_shared<ModelDownload>();
      download->phase = model_file_present(*downloads, model) ? ModelFileState::verifying
                                                              : ModelFileState::downloading;
      downloads->downloads.emplace(model.id, download);
    } else {
      download = found->second;
    }
    {
      std::lock_guard lock(download->mutex);
      download->listeners.emplace(listener_id, std::move(listener));
      ++download->waiters;
    }
    // The job starts only once its first listener is in place, so no one
    // misses its first events.
    if (start) std::thread(run_model_download, model, downloads, download).detach();
  }

  std::unique_lock lock(download->mutex);
  while (download->result.kind == Result_::pending) {
    // The caller's token ends only this wait. The job has its own token and runs on, so the caller
    // first takes out its listener and its count.
    if (cancel && cancel_token_is_cancelled(*cancel)) {
      download->listeners.erase(listener_id);
      if (download->waiters > 0) --download->waiters;
      return std::unexpected(SpeechError::cancelled());
    }
    download->changed.wait_for(lock, kSlice);
  }
  switch (download->result.kind) {
    case Result_::ready:
      return std::filesystem::path(download->result.value);
    case Result_::cancelled:
      return std::unexpected(SpeechError::cancelled());
    default:
      return std::unexpected(SpeechError::message(download->result.value));
  }
}

// Marks the model as current, which cancel_current_model_download checks, and turns the outcome
// into one last event that is both sent and returned. After a failed transfer the callback gets
// the job's failed event first and then this one, with zero counts.
DownloadProgress download_speech_model(const std::shared_ptr<ModelDownloads>& downloads,
                                       const LocalModel& model, ProgressListener callback) {
  {
    std::lock_guard registry(downloads->registry_mutex);
    downloads->current = model.id;
  }
  auto result = ensure_model_file(downloads, model, callback);
  DownloadProgress final_event;
  if (result) {
    final_event = {{}, model.size, model.size, ProgressKind::ready};
  } else if (result.error().is_cancelled()) {
    final_event = {{}, 0, 0, ProgressKind::idle};
  } else {
    final_event = {shown_failure(result.error().text), 0, 0, ProgressKind::failed};
  }
  if (callback && *callback) (*callback)(final_event);
  {
    std::lock_guard registry(downloads->registry_mutex);
    if (downloads->current == model.id) downloads->current.reset();
  }
  return final_event;
}

void download_model_in_background(const std::shared_ptr<ModelDownloads>& downloads,
                                  const LocalModel& model) {
  std::thread([downloads, model] {
    auto ignore = std::make_shared<const std::function<void(const DownloadProgress&)>>(
        [](const DownloadProgress&) {});
    // With no token and an idle listener this still counts as a waiter, which keeps
    // cancel_current_model_download from stopping a job it shares.
    auto result = ensure_model_file(downloads, model, ignore);
    if (!result && !result.error().is_cancelled())
      std::fprintf(stderr, "model download failed: %s\n", display_text(result.error()).c_str());
  }).detach();
}

void cancel_model_download(ModelDownloads& downloads, const LocalModel& model) {
  std::lock_guard registry(downloads.registry_mutex);
  auto found = downloads.downloads.find(model.id);
  if (found == downloads.downloads.end()) return;
  std::lock_guard lock(found->second->mutex);
  cancel_token_cancel(found->second->cancel);
}

void cancel_current_model_download(ModelDownloads& downloads, const LocalModel& model) {
  std::lock_guard registry(downloads.registry_mutex);
  auto found = downloads.downloads.find(model.id);
  if (found == downloads.downloads.end()) return;
  std::lock_guard lock(found->second->mutex);
  // With one waiter the job is cancelled; with two, say this download and a background one, it
  // runs on for the other.
  if (downloads.current == model.id && found->second->waiters < 2)
    cancel_token_cancel(found->second->cancel);
}

std::vector<LocalModelStateEntry> local_model_states(ModelDownloads& downloads) {
  std::map<std::string, std::shared_ptr<ModelDownload>> running;
  {
    std::lock_guard registry(downloads.registry_mutex);
    running = downloads.downloads;
  }
  const std::vector<LocalModel>& catalogue =
      downloads.catalogue ? *downloads.catalogue : local_models();
  std::vector<LocalModelStateEntry> states;
  states.reserve(catalogue.size());
  for (const LocalModel& model : catalogue) {
    auto found = running.find(model.id);
    if (found != running.end()) {
      std::lock_guard lock(found->second->mutex);
      states.push_back({model.id, found->second->done, found->second->phase});
    } else {
      // Present rests on the file size alone here; no digest or receipt is read.
      states.push_back({model.id, 0,
                        model_file_present(downloads, model) ? ModelFileState::present
                                                             : ModelFileState::absent});
    }
  }
  return states;
}

}  // namespace kiv::speech
