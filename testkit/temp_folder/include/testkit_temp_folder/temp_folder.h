#pragma once
// A private temporary folder for one test, and the whole-file reads and
// writes tests do in it (see README.md).

#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::testkit {

// A fresh, uniquely named folder under the system temporary folder, removed
// with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return m_path; }

  // Writes `bytes` to `name` inside the folder (parent folders made as
  // needed) with permission bits `mode`, and returns the file's path.
  std::filesystem::path write(const std::string& name, const std::string& bytes,
                              int mode = 0644) const;

 private:
  std::filesystem::path m_path;
};

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Replaces a file's content, making its parent folders as needed.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kiv::testkit
