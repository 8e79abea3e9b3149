#pragma once
// Open, save and folder dialogs, all shown by the desktop portal's
// FileChooser. Each dialog runs on its own "oskel-file-dialog" thread with its
// own bus connection and hands exactly one result back through a one-shot
// channel that the window host polls; the UI thread never waits.

#include <sdbus-c++/Types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "oskel/file_dialog_records.h"

namespace oskel {

using PortalFilter =
    sdbus::Struct<std::string, std::vector<sdbus::Struct<std::uint32_t, std::string>>>;

// "x11:" and the window number in lower-case hex; empty for 0 (no focused
// X11 window, or Wayland).
std::string file_dialog_parent(std::uint32_t focused_x11_window);
// "oskel_file_dialog_N", N counting the process's dialogs from 0.
std::string next_file_dialog_token();

// Glob patterns "*.ext" (or "*"), named by the patterns when unnamed;
// nothing for a filter without extensions.
std::optional<PortalFilter> to_portal_filter(const FileDialogFilter& filter);
std::map<std::string, sdbus::Variant> file_chooser_options(const FileDialogRequest& request,
                                                           const std::string& token);
// The local path a file:// URI names (host empty or localhost), or failed.
FileDialogResult file_dialog_path(std::string_view uri);
// The portal's answer: 1 and 2 and no usable URI are cancelled, 3 and up fail.
// The first URI alone becomes the path; a non-local one fails.
FileDialogResult file_dialog_outcome(std::uint32_t code,
                                     const std::map<std::string, sdbus::Variant>& results);

// The exchange on the calling thread. Nothing when the requester went away
// (then an open dialog is closed). `setup_limit` bounds everything up to the
// portal's reply; the user's answer is waited for without limit.
std::optional<FileDialogResult> run_file_chooser_exchange(
    const FileDialogRequest& request, const std::string& parent, const std::string& token,
    const std::function<bool()>& requester_gone,
    std::chrono::milliseconds setup_limit = std::chrono::seconds(30));

// One dialog; destroying it before it is ready abandons the dialog.
class FileDialogOperation {
 public:
  FileDialogOperation(const FileDialogRequest& request, std::uint32_t focused_x11_window);
  ~FileDialogOperation();
  FileDialogOperation(const FileDialogOperation&) = delete;
  FileDialogOperation& operator=(const FileDialogOperation&) = delete;

  // Starts the worker on the first call; the result once, else nothing (and
  // `waker` is called from the worker when there is news).
  std::optional<FileDialogResult> poll(std::function<void()> waker);

  struct Channel;

 private:
  FileDialogRequest m_request;
  std::uint32_t m_focused_window;
  std::shared_ptr<Channel> m_channel;
};

// The trace form: kind, title, filters as written, directory and fileName
// when set.
kiv::json::Json file_dialog_request_json(const FileDialogRequest& request);

}  // namespace oskel
