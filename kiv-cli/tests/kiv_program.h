#pragma once
// Running the real `kiv` as a terminal or an agent runs it: no display, a
// private home, a temporary vault; and reading its note files back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/run_child_process.h"
#include "kiv-core/note.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::cli::testing {

inline std::string kiv_program() {
  return std::string(KIV_BUILD_DIR) + "/app/kiv";
}

struct KivRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline KivRun run_kiv(const std::vector<std::string>& arguments,
                      std::optional<std::string> input = std::nullopt) {
  ChildRun run = run_child_process({.program = kiv_program(),
                                    .arguments = arguments,
                                    .input = std::move(input),
                                    .time_limit = std::chrono::seconds(120)});
  EXPECT_EQ(run.outcome, ChildOutcome::finished) << run.message;
  return {run.status.exited ? run.status.code : -1, run.stdout_bytes, run.stderr_bytes};
}

// A home folder with no settings and a vault folder, as the environment of
// every `kiv` the test starts; no display, so nothing could open a window.
class CliHome : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    ::setenv("KIV_VAULT", vault().c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::unsetenv("KIV_SETTINGS");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::filesystem::create_directories(vault());
  }

  std::filesystem::path vault() const { return home.path() / "vault"; }

  // Runs kiv and expects it to succeed; its standard output.
  std::string ok(const std::vector<std::string>& arguments,
                 std::optional<std::string> input = std::nullopt) {
    KivRun run = run_kiv(arguments, std::move(input));
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(arguments) << ": " << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }

  // `kiv add` and the new note's id.
  std::string added(const std::string& text) {
    std::string out = ok({"add", text});
    EXPECT_EQ(out.size(), 7u) << out;
    if (!out.empty()) out.pop_back();
    return out;
  }

  std::filesystem::path file_of(const std::string& id) const {
    for (const auto& entry : std::filesystem::directory_iterator(vault()))
      if (core::note_id_from_file_name(entry.path().filename().string()) == id) return entry.path();
    return {};
  }

  // The note file as it is on disk now.
  core::NoteRecord note(const std::string& id) const {
    const std::filesystem::path path = file_of(id);
    auto record = core::parse_note_file(path.filename().string(), testkit::read_file(path));
    EXPECT_TRUE(record) << id;
    return record.value_or(core::NoteRecord{});
  }

  testkit::TempFolder home;
};

}  // namespace kiv::cli::testing
