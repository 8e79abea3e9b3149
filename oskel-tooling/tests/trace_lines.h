#pragma once
// What the trace tests share: a trace file's lines, a JSON object's keys in
// order, and a present-time source that hands out scripted presentations.

#include <fstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "oskel-tooling/trace_present.h"

namespace oskel {

inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> keys_of(const kiv::json::Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Hands out the presentations a test scripted.
struct ScriptedSource : PresentSource {
  std::vector<PresentedFrame>* script;
  explicit ScriptedSource(std::vector<PresentedFrame>* s) : script(s) {}
  void collect(std::vector<PresentedFrame>& out) override {
    out.insert(out.end(), script->begin(), script->end());
    script->clear();
  }
};

}  // namespace oskel
