#pragma once
// Model files for the stand-in engine, audio, and readers of the engine log.

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "worker_process.h"

namespace kiv::transcribe::testing {

inline const std::string kEngineDir = KIV_SPEECH_ENGINE_DIR;

inline std::string engine_variant(const std::string& name) {
  return std::string(KIV_SPEECH_ENGINE_VARIANTS_DIR) + "/" + name;
}

// A stand-in model file holding the given "key=value" lines.
inline std::string model_file(const TempFolder& folder, const std::string& settings,
                              const std::string& name = "model.txt") {
  return folder.write(name, "KIVPS1\n" + settings);
}

inline std::string recognising_model(const TempFolder& folder, const std::string& more = "") {
  return model_file(folder, "grammar=" KIV_SPEECH_GRAMMAR "\n" + more);
}

// A spoken sentence made at build time (16 kHz mono f32).
inline std::vector<float> spoken(const std::string& name) {
  std::ifstream in(std::string(KIV_BUILD_DIR) + "/testkit/speech_fixtures/" + name + ".f32",
                   std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  EXPECT_FALSE(samples.empty()) << name;
  return samples;
}

inline std::vector<float> tone(std::size_t n, float amplitude = 0.3f) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = amplitude * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
  return v;
}

inline std::vector<float> join(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The sample counts of every engine run, from the stand-in's log lines.
inline std::vector<long> engine_runs(const std::string& log) {
  std::vector<long> runs;
  const std::string marker = "transcribe.cpp: run ";
  for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
    runs.push_back(std::stol(log.substr(at + marker.size())));
  return runs;
}

}  // namespace kiv::transcribe::testing
