#pragma once
// The software Vulkan driver for tests that render (see README.md).

#include <stdlib.h>

#include <filesystem>

namespace kiv::testkit {

inline void use_software_gpu() {
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  if (std::filesystem::exists(lavapipe)) ::setenv("VK_ICD_FILENAMES", lavapipe, 1);
  ::setenv("LP_NUM_THREADS", "2", 0);
}

}  // namespace kiv::testkit
