#pragma once
// The testkit helpers the kiv-core tests use, by their short names.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::core::testing {

using testkit::read_file;
using testkit::ScopedEnv;
using testkit::TempFolder;
using testkit::write_file;

}  // namespace kiv::core::testing
