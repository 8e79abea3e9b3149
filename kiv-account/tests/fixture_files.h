#pragma once
// The signed fixtures made by tests/data/make_fixtures.sh.

#include <gtest/gtest.h>

#include <string>

#include "base/file_read.h"

namespace kiv::account::testing {

inline std::string fixture(const char* name) {
  auto bytes = read_regular_file(std::string(KIV_TEST_DATA) + "/" + name);
  EXPECT_TRUE(bytes) << name;
  return bytes.value_or("");
}

}  // namespace kiv::account::testing
