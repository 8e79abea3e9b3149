#pragma once
// A temporary folder per test, removed afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kiv::speech::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-catalog-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace kiv::speech::test

#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "testkit/http_server.h"

namespace kiv::speech::test {

// The catalogue with every provider's API on the loopback server.
inline std::vector<ProviderInfo> loopback_providers(const testkit::HttpServer& server) {
  ProviderHosts hosts;
  for (const auto& [id, host] : default_provider_hosts()) hosts[id] = server.url("");
  return build_provider_catalog(hosts);
}

inline Credentials key_pairs(std::vector<std::pair<std::string, std::string>> values) {
  Credentials out;
  for (auto& [name, value] : values) out.push_back({name, SecretString(value)});
  return out;
}

inline testkit::ScriptedReply json_answer(std::string body, int status = 200) {
  return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

}  // namespace kiv::speech::test
