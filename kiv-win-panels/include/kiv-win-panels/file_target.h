#pragma once
// What the file window shows: a vault note by id, or any file by path.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace kiv::panels {

struct FileTarget {
  enum class Kind : std::uint8_t { none, path, note };
  Kind kind = Kind::none;
  std::filesystem::path path;  // kind path
  std::string note_id;         // kind note

  static FileTarget of_path(std::filesystem::path p) { return {Kind::path, std::move(p), {}}; }
  static FileTarget of_note(std::string id) { return {Kind::note, {}, std::move(id)}; }
  bool operator==(const FileTarget&) const = default;
};

}  // namespace kiv::panels
