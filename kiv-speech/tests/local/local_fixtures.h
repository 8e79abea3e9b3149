/*
 * Makes repeatable model content, describes it as a catalogue entry and plays it back as a
 * server's reply. When a test passes the same bytes to all three steps, the size and digest in the
 * entry match what is served, so a download can complete and be verified without the network.
 */
#pragma once
// Shared by the local speech tests: a private temporary folder, small model
// blobs with real digests, and a loopback model host that honours ranges.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "kiv-speech/local/local_model.h"
#include "kiv-speech/local/model_store.h"
#include "testkit/http_server.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::speech::testing {

using testkit::TempFolder;

using testkit::read_file;

// The same seed gives the same bytes on each run, and a shorter blob is a prefix of a longer one.
// The state wraps at 32 bits; the top byte is taken because the low bits of such a generator
// repeat quickly.
inline std::string blob(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

inline LocalModel blob_model(const std::string& repository, const std::string& bytes) {
  LocalModel model;
  model.id = "test-owner/" + repository;
  model.revision = std::string(40, 'a');
  model.name = repository;
  // "del-gguf" becomes "del-Q8_0.gguf": the five characters of the suffix go before the new ending
  // is added.
  std::string stem =
      repository.ends_with("-gguf") ? repository.substr(0, repository.size() - 5) : repository;
  model.filename = stem + "-Q8_0.gguf";
  model.size = bytes.size();
  model.sha256 = crypto::sha256_hex(bytes);
  model.languages = {"en"};
  return model;
}

// Serves blobs by file name, answering "Range: bytes=N-" with a 206.
inline kiv::testkit::ScriptedReply serve_blob(const kiv::testkit::RecordedRequest& request,
                                              const std::string& bytes) {
  std::string range = request.header("range");
  if (range.starts_with("bytes=")) {
    // stoul stops at the dash, so "bytes=100-" gives 100. For a blob of 250 bytes the header reads
    // "bytes 100-249/250", because the last position is inclusive. The start must not lie beyond
    // the end, or substr throws.
    std::size_t from = std::stoul(range.substr(6));
    kiv::testkit::ScriptedReply reply{206};
    reply.headers = {{"Content-Range", "bytes " + std::to_string(from) + "-" +
                                           std::to_string(bytes.size() - 1) + "/" +
                                           std::to_string(bytes.size())}};
    reply.body = bytes.substr(from);
    return reply;
  }
  return {200, {}, bytes};
}

}  // namespace kiv::speech::testing
