#pragma once
// File and environment helpers for the kiv-core tests; the temporary folder
// itself comes from testkit.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::core::testing {

// Sets (or with nullptr unsets) an environment variable for one scope and
// puts the old value back afterwards, so a test binary run as a whole leaves
// no trace in the next test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = ::getenv(name)) m_old = old;
    set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { set(m_old ? m_old->c_str() : nullptr); }
  void set(const char* value) {
    if (value) {
      ::setenv(m_name.c_str(), value, 1);
    } else {
      ::unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

using testkit::read_file;
using testkit::TempFolder;
using testkit::write_file;

}  // namespace kiv::core::testing
