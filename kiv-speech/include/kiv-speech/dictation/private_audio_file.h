#pragma once
// A recording written to a temporary file for a helper program that reads
// files: created private and exclusive (mode 0600, never through a link that
// someone else planted) under an unguessable name, and removed when dropped.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kiv::speech {

class PrivateAudioFile {
 public:
  // "<prefix><16 random hex digits><suffix>" in `folder`.
  static Result<PrivateAudioFile> create(const std::filesystem::path& folder,
                                         std::string_view prefix, std::string_view suffix,
                                         std::string_view bytes);
  PrivateAudioFile(PrivateAudioFile&& other) noexcept;
  PrivateAudioFile& operator=(PrivateAudioFile&& other) noexcept;
  PrivateAudioFile(const PrivateAudioFile&) = delete;
  PrivateAudioFile& operator=(const PrivateAudioFile&) = delete;
  ~PrivateAudioFile();

  const std::filesystem::path& path() const { return m_path; }

 private:
  explicit PrivateAudioFile(std::filesystem::path path) : m_path(std::move(path)) {}
  std::filesystem::path m_path;
};

}  // namespace kiv::speech
