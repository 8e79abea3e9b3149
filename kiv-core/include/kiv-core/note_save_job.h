#pragma once
// A note editor's saves on the "kiv-note-save" thread: the UI thread hands
// over the editor's text and goes on drawing; the thread reads the note's
// base when the editor has none, writes the note atomically and durably
// (merging an outside change, or keeping a conflict copy), and leaves the
// outcome for the UI thread to take. One save at a time; the UI thread waits
// for it only where it must (a quit, an action on the note itself).

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/result.h"
#include "kiv-core/note_save.h"
#include "kiv-core/vault.h"

namespace kiv::core {

struct NoteSaveRequest {
  Vault vault;
  // The editor's base when it still names the note's file; without one the
  // file as it is now is read as the base.
  std::optional<NoteBase> base;
  std::string file_name;
  std::string text;     // the editor's text: the note's new body
  std::string updated;  // the note's new `updated`
};

enum class NoteSaveStage {
  read,  // reading the base failed: nothing was written
  save,  // the save ran (or failed before writing)
};

struct NoteSaveDone {
  NoteSaveStage stage = NoteSaveStage::save;
  std::string text;  // as sent
  // The base read here (the request had none) when the read succeeded.
  std::optional<NoteBase> read_base;
  // With `read`: the read's error; with `save`: the save's result.
  Result<NoteSaveResult> result = fail(ErrorKind::internal, "not run");
};

// What the thread does for one request: the whole save, as a value.
NoteSaveDone run_note_save(const NoteSaveRequest& request);

class NoteSaveJob {
 public:
  // `done` runs on the job's thread after each save's outcome is ready (to
  // wake the UI thread); it must not call back into the job.
  explicit NoteSaveJob(std::function<void()> done = {});
  // Finishes the save in flight (its note must not be left half-decided),
  // then ends the thread.
  ~NoteSaveJob();
  NoteSaveJob(const NoteSaveJob&) = delete;
  NoteSaveJob& operator=(const NoteSaveJob&) = delete;

  // False (and nothing started) while a save is in flight or not yet taken.
  bool start(NoteSaveRequest request);
  // A save started and its outcome not yet taken.
  bool busy();
  // The outcome when ready, without waiting.
  std::optional<NoteSaveDone> take();
  // Waits for the outcome of the save in flight; empty when none is.
  std::optional<NoteSaveDone> wait();

 private:
  void run(std::stop_token stop);

  std::function<void()> m_done;
  std::mutex m_mutex;
  std::condition_variable_any m_changed;
  std::optional<NoteSaveRequest> m_request;
  std::optional<NoteSaveDone> m_outcome;
  bool m_busy = false;
  // Last, so the thread ends before the fields it uses go.
  std::jthread m_thread;
};

}  // namespace kiv::core
