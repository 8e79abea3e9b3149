#pragma once
// The file window's saves on a thread of their own ("kiv-file-save"): the
// window hands over its text with what it last saw of the file and goes on
// drawing; the thread looks for another program's change, then writes the
// file atomically and durably, or keeps the other version and writes ours
// beside it (a conflict copy, or a second note when a note's body was
// rewritten), and leaves the outcome for the window to take. One save at a
// time; the window waits for one only where it must (another file opens,
// the program quits).

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "files/file_stamp.h"
#include "kiv-core/vault.h"
#include "kiv-win-panels/file_target.h"

namespace kiv::panels {

struct FileSaveRequest {
  FileTarget target;
  core::Vault vault;                      // a note's
  std::string text;                       // the editor's
  std::string saved_text;                 // the text as last read or written
  std::optional<files::FileStamp> known;  // the file as last seen
};

struct FileSaveDone {
  bool ok = false;
  // Where ours went when the other version stayed.
  std::optional<std::filesystem::path> conflict_copy;
  // Written in place: the text as read back (a note's body) and the file's
  // stamp after the write, so the window need not look at the disk.
  std::string saved_text{};
  std::optional<files::FileStamp> stamp{};
};

// What the thread does for one request: the whole save, as a value.
FileSaveDone run_file_save(const FileSaveRequest& request);

class FileSaveJob {
 public:
  // `done` runs on the job's thread once an outcome is ready (to wake the
  // window); `before_each` before each save (a test holds the thread there).
  explicit FileSaveJob(std::function<void()> done = {}, std::function<void()> before_each = {});
  // Finishes the save in flight, then ends the thread.
  ~FileSaveJob();
  FileSaveJob(const FileSaveJob&) = delete;
  FileSaveJob& operator=(const FileSaveJob&) = delete;

  // False (and nothing started) while a save is in flight or not yet taken.
  bool start(FileSaveRequest request);
  // The outcome when ready, without waiting.
  std::optional<FileSaveDone> take();
  // Waits for the outcome of the save in flight; empty when none is.
  std::optional<FileSaveDone> wait();

 private:
  void run(std::stop_token stop);

  std::function<void()> m_done;
  std::function<void()> m_before_each;
  std::mutex m_mutex;
  std::condition_variable_any m_changed;
  std::optional<FileSaveRequest> m_request;
  std::optional<FileSaveDone> m_outcome;
  bool m_busy = false;
  // Last, so the thread ends before the fields it uses go.
  std::jthread m_thread;
};

}  // namespace kiv::panels
