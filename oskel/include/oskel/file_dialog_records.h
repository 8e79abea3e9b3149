#pragma once
// What an element asks of a file dialog and what comes back. The dialog
// itself is the desktop portal's (oskel-platform's file_dialog.h).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oskel {

enum class FileDialogKind : uint8_t { open = 0, save = 1, folder = 2 };

// The kind's fixed name in traces: "open", "save", "folder".
constexpr const char* file_dialog_trace_name(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::save:
      return "save";
    case FileDialogKind::folder:
      return "folder";
    case FileDialogKind::open:
      break;
  }
  return "open";
}

struct FileDialogFilter {
  std::string name;  // may be empty
  // As the application wrote them: "png", ".png" and "*.png" mean the same.
  std::vector<std::string> extensions;
};

struct FileDialogRequest {
  std::string title;
  std::vector<FileDialogFilter> filters;
  std::optional<std::string> directory;  // a path, raw bytes
  std::optional<std::string> file_name;  // the proposed name to save as
  FileDialogKind kind = FileDialogKind::open;
  uint64_t id = 0;
  bool started = false;
};

inline void add_file_filter(FileDialogRequest& request, std::string name,
                            std::vector<std::string> extensions) {
  request.filters.push_back({std::move(name), std::move(extensions)});
}

enum class FileDialogOutcome : uint8_t { cancelled, chosen, failed };

// Chosen: the paths the user picked, several when the dialog let them pick
// more than one; cancelled: none.
struct FileDialogResult {
  FileDialogOutcome outcome = FileDialogOutcome::cancelled;
  std::vector<std::string> paths;  // chosen: local paths as raw bytes (not always UTF-8)
  std::string error;               // failed
  bool operator==(const FileDialogResult&) const = default;
};

}  // namespace oskel
