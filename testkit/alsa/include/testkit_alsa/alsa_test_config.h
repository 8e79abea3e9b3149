#pragma once
// Real ALSA capture devices for tests (see README.md).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::testkit {

// Runs a program (searched in PATH) with arguments, no shell; its output
// goes to the test's standard error. Fails unless it exits with 0.
Result<void> run_program(const std::vector<std::string>& argv);

// Speech for `text` as raw signed 16-bit little-endian audio at `rate` with
// `channels`, followed by `trailing_silence_seconds` of zeros.
Result<std::filesystem::path> make_speech_raw(const std::filesystem::path& folder,
                                              const std::string& name, const std::string& text,
                                              unsigned rate = 48000, unsigned channels = 2,
                                              double trailing_silence_seconds = 0.5);

struct TestPcm {
  std::string id;           // the PCM name; "default" defines the default device
  std::string description;  // shown as the device's name
  enum class Kind { file, mu_law } kind = Kind::file;
  std::filesystem::path infile;     // Kind::file: raw audio read as the capture
  std::filesystem::path outfile{};  // Kind::file: what is played lands here, raw
};

// Writes the configuration into `folder` and points ALSA_CONFIG_PATH at it
// until destroyed (the previous value comes back). It replaces the system
// configuration, so it defines `null` and every PCM the test uses.
class AlsaTestConfig {
 public:
  AlsaTestConfig(const std::filesystem::path& folder, const std::vector<TestPcm>& pcms);
  ~AlsaTestConfig();
  AlsaTestConfig(const AlsaTestConfig&) = delete;
  AlsaTestConfig& operator=(const AlsaTestConfig&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
  std::optional<std::string> m_previous;
};

}  // namespace kiv::testkit
