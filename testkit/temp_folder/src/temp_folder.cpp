/*
 * Gives each TempFolder its own mkdtemp folder and removes it with the object. TempFolder::write
 * goes through write_file, which makes parent folders, and then sets the mode.
 */
#include "testkit_temp_folder/temp_folder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kiv::testkit {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kiv-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    // Every later step of the test would act on a wrong path: stop here.
    std::perror("mkdtemp");
    std::abort();
  }
  m_path = pattern;
}

TempFolder::~TempFolder() {
  // With an error_code, a failed removal is ignored, not thrown from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name, const std::string& bytes,
                                        int mode) const {
  std::filesystem::path file = m_path / name;
  // Written before chmod, so a read-only mode does not block the write; chmod also ignores the
  // umask.
  write_file(file, bytes);
  ::chmod(file.c_str(), static_cast<mode_t>(mode));
  return file;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kiv::testkit
