#pragma once
// A private temporary folder for one test (see README.md).

#include <filesystem>
#include <string>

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

}  // namespace kiv::testkit
