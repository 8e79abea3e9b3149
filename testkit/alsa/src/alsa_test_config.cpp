/*
 * Lets a test use generated speech as an ALSA capture device. make_speech_raw runs two tools
 * through run_program and returns the path of a raw file, which fits TestPcm::infile;
 * AlsaTestConfig writes the devices to a configuration file and points the environment at it. That
 * variable belongs to the whole process, so nested configurations must be destroyed in reverse
 * order.
 */
#include "testkit_alsa/alsa_test_config.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "base/run_child_process.h"

namespace kiv::testkit {

// `argv` must hold at least the program's name.
Result<void> run_program(const std::vector<std::string>& argv) {
  ChildCommand command{argv[0], {argv.begin() + 1, argv.end()}};
  const ChildRun run = run_child_process(command);
  // The tools' own words are what explain a failure: pass them on.
  std::cerr << run.stdout_bytes << run.stderr_bytes;
  if (run.outcome != ChildOutcome::finished)
    return fail(ErrorKind::not_found, "cannot start " + argv[0]);
  if (!run.status.success()) return fail(ErrorKind::io, argv[0] + " failed");
  return {};
}

Result<std::filesystem::path> make_speech_raw(const std::filesystem::path& folder,
                                              const std::string& name, const std::string& text,
                                              unsigned rate, unsigned channels,
                                              double trailing_silence_seconds) {
  std::filesystem::path wav = folder / (name + ".speech.wav");
  std::filesystem::path raw = folder / (name + ".raw");
  KIV_TRY(run_program({"espeak-ng", "-w", wav.string(), text}));
  // sox converts to the wanted rate and channels. `pad 0 0.5` adds nothing in front and half a
  // second of silence at the end.
  KIV_TRY(run_program({"sox", wav.string(), "-r", std::to_string(rate), "-c",
                       std::to_string(channels), "-e", "signed", "-b", "16", "-L", "-t", "raw",
                       raw.string(), "pad", "0", std::to_string(trailing_silence_seconds)}));
  return raw;
}

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// ALSA reloads its configuration when the path list changes, but may miss a
// file rewritten in place within the same second: every configuration gets
// a file of its own.
int next_config_number() {
  // Unique within this process only; the first file is asound-1.conf.
  static std::atomic<int> counter{0};
  return ++counter;
}

}  // namespace

AlsaTestConfig::AlsaTestConfig(const std::filesystem::path& folder,
                               const std::vector<TestPcm>& pcms)
    : m_path(folder / ("asound-" + std::to_string(next_config_number()) + ".conf")) {
  std::ofstream out(m_path);
  out << "pcm.null { type null }\n";
  for (const TestPcm& pcm : pcms) {
    // The `!` makes ALSA replace an earlier definition of default instead of merging with it.
    std::string key = pcm.id == "default" ? "pcm.!default" : "pcm." + pcm.id;
    out << key << " {\n";
    if (pcm.kind == TestPcm::Kind::file) {
      // Without an outfile, what is played goes to /dev/null.
      out << "  type file\n  slave.pcm \"null\"\n  file "
          << quoted(pcm.outfile.empty() ? std::string("/dev/null") : pcm.outfile.string()) << "\n"
          << "  infile " << quoted(pcm.infile.string()) << "\n  format \"raw\"\n";
    } else {
      out << "  type mulaw\n  slave { pcm \"null\" format S16_LE }\n";
    }
    out << "  hint { show on description " << quoted(pcm.description) << " }\n}\n";
  }
  // Closing flushes the file before the variable makes it visible to ALSA.
  out.close();
  // Copied before setenv, which may invalidate the pointer from getenv.
  if (const char* previous = std::getenv("ALSA_CONFIG_PATH")) m_previous = previous;
  setenv("ALSA_CONFIG_PATH", m_path.c_str(), 1);
}

AlsaTestConfig::~AlsaTestConfig() {
  // An empty optional means the variable was unset, which differs from set but empty.
  if (m_previous) {
    setenv("ALSA_CONFIG_PATH", m_previous->c_str(), 1);
  } else {
    unsetenv("ALSA_CONFIG_PATH");
  }
}

}  // namespace kiv::testkit
