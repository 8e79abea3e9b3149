#include "oskel-playground/tree_rows.h"

#include <algorithm>

namespace oskel {

std::vector<std::string> entry_folders(const PlaygroundEntry& entry) {
  const std::size_t last = entry.name.rfind('/');
  if (last == std::string::npos) return {entry.kind == EntryKind::scene ? "Scenes" : "Pages"};
  const std::string group = entry.name.substr(0, last);
  std::vector<std::string> paths;
  for (std::size_t slash = group.find('/'); slash != std::string::npos;
       slash = group.find('/', slash + 1))
    paths.push_back(group.substr(0, slash));
  paths.push_back(group);
  return paths;
}

std::vector<PlaygroundTreeRow> playground_tree_rows(const std::vector<PlaygroundEntry>& entries,
                                                    const std::vector<std::string>& collapsed) {
  using Row = PlaygroundTreeRow;
  std::vector<Row> rows;
  std::vector<std::string> shown;
  const auto closed = [&](const std::string& path) {
    return std::find(collapsed.begin(), collapsed.end(), path) != collapsed.end();
  };
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const std::vector<std::string> folders = entry_folders(entries[index]);
    bool hidden = false;
    for (std::size_t depth = 0; depth < folders.size() && !hidden; ++depth) {
      const std::string& path = folders[depth];
      if (std::find(shown.begin(), shown.end(), path) == shown.end()) {
        shown.push_back(path);
        rows.push_back({Row::Kind::folder, path, 0, depth});
      }
      hidden = closed(path);
    }
    if (!hidden) rows.push_back({Row::Kind::story, {}, index, folders.size()});
  }
  return rows;
}

}  // namespace oskel
