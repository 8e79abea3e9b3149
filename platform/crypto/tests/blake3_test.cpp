/*
 * Checks the BLAKE3 hasher against a file of known vectors, against itself with the input cut into
 * pieces, and against the b3sum program for files on disk. The first two run on each vector path
 * that runnable_paths finds, passing the path to the Blake3Hasher constructor as a number. The
 * file test needs b3sum to be installed.
 */
#include "crypto/blake3.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../src/blake3_lanes.h"
#include "base/run_child_process.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::crypto {
namespace {

// Byte i is i mod 251, a period that does not divide the 1024-byte chunk: the second chunk starts
// with 1024 % 251 = 20, not 0, so neighbouring chunks differ and mixing them up changes the hash.
Bytes vector_input(std::size_t length) {
  Bytes input(length);
  for (std::size_t i = 0; i < length; ++i) input[i] = static_cast<std::uint8_t>(i % 251);
  return input;
}

struct Vector {
  std::size_t length;
  std::string hash_hex;  // 131 bytes of extended output
};

// A file that cannot be opened gives an empty list; the count check in the vector test turns that
// into a failure instead of a loop over nothing.
std::vector<Vector> published_vectors() {
  std::ifstream file(std::string(KIV_TEST_DATA) + "/blake3_vectors.txt");
  std::vector<Vector> vectors;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Vector vector;
    fields >> vector.length >> vector.hash_hex;
    vectors.push_back(vector);
  }
  return vectors;
}

using blake3_detail::LanePath;

// Every vector path this processor runs, the portable one first.
std::vector<LanePath> runnable_paths() {
  std::vector<LanePath> paths;
  for (LanePath path : {LanePath::portable, LanePath::sse2, LanePath::avx2, LanePath::avx512})
    if (blake3_detail::lane_path_supported(path)) paths.push_back(path);
  return paths;
}

TEST(Blake3, MatchesThePublishedVectorsIncludingExtendedOutputOnEveryPath) {
  const std::vector<Vector> vectors = published_vectors();
  ASSERT_EQ(vectors.size(), 21u);
  for (const LanePath path : runnable_paths()) {
    for (const Vector& vector : vectors) {
      const Bytes input = vector_input(vector.length);
      Blake3Hasher hasher(static_cast<std::uint8_t>(path));
      hasher.update(input);
      // Two hex digits make one byte, so the size of the buffer decides how much extended output
      // is asked for.
      Bytes extended(vector.hash_hex.size() / 2);
      hasher.finalize(extended);
      EXPECT_EQ(to_hex(extended), vector.hash_hex)
          << "length " << vector.length << ", path " << int(path);
    }
  }
  // The one-shot helper returns the default 32 bytes, which are the first 64 hex digits of the
  // extended output.
  for (const Vector& vector : vectors) {
    const Bytes input = vector_input(vector.length);
    EXPECT_EQ(blake3_hex(input), vector.hash_hex.substr(0, 64)) << "length " << vector.length;
  }
}

TEST(Blake3, SplittingTheInputNeverChangesTheHash) {
  // Over 64 chunks, so one update holds more than one batch of lanes.
  const Bytes input = vector_input(100 * 1024 + 31);
  Blake3Hasher portable(static_cast<std::uint8_t>(LanePath::portable));
  portable.update(input);
  const Blake3Digest whole = portable.finalize();
  for (const LanePath path : runnable_paths()) {
    for (std::size_t piece :
         {1u, 7u, 63u, 64u, 65u, 1000u, 1023u, 1024u, 1025u, 4096u, 9216u, 17u * 1024u + 5u}) {
      // Pieces of a chunk or less never reach the lanes.
      if (path != LanePath::portable && piece <= 1024) continue;
      Blake3Hasher hasher(static_cast<std::uint8_t>(path));
      for (std::size_t at = 0; at < input.size(); at += piece) {
        // The last piece is cut to what is left: with pieces of 4096, offset 102400 leaves 31
        // bytes.
        hasher.update(ByteView(input).subspan(at, std::min(piece, input.size() - at)));
        hasher.update(ByteView{});  // an empty piece must not close the open chunk
      }
      EXPECT_EQ(hasher.finalize(), whole) << "pieces of " << piece << ", path " << int(path);
    }
  }
  // A domain prefix fed first equals hashing the concatenation.
  Blake3Hasher prefixed;
  // The explicit length keeps the zero byte after the 13 letters; a view made from the literal
  // alone would stop before it.
  prefixed.update(std::string_view("oskel-encoded\0", 14));
  prefixed.update(input);
  Bytes joined = {'o', 's', 'k', 'e', 'l', '-', 'e', 'n', 'c', 'o', 'd', 'e', 'd', 0};
  joined.insert(joined.end(), input.begin(), input.end());
  EXPECT_EQ(prefixed.finalize(), blake3(joined));
}

TEST(Blake3, FilesHashAsB3sumSaysWhateverTheirSize) {
  const testkit::TempFolder folder;
  // The fixed seed gives the same contents on every run. Bits 16 to 23 of the state are used
  // because the low bits of such a generator repeat after short periods.
  std::uint32_t seed = 12345;
  for (std::size_t size : {0u, 1u, 1024u, 1025u, 65536u, 65537u, 3u * 65536u + 7u, 1u << 20}) {
    std::string content(size, '\0');
    for (char& c : content) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    const std::filesystem::path path = folder.write("file-" + std::to_string(size), content);

    ChildCommand b3sum{"b3sum", {"--no-names", path.string()}};
    const ChildRun run = run_child_process(b3sum);
    // A b3sum that cannot be started fails the test here rather than skipping it.
    ASSERT_EQ(run.outcome, ChildOutcome::finished) << run.message;
    ASSERT_TRUE(run.status.success()) << run.stderr_bytes;

    const Result<Blake3Digest> digest = blake3_file(path);
    ASSERT_TRUE(digest) << digest.error().message;
    EXPECT_EQ(to_hex(*digest) + "\n", run.stdout_bytes) << "size " << size;
  }
}

TEST(Blake3, MissingFileIsNotFound) {
  const Result<Blake3Digest> digest = blake3_file("/nonexistent/kiv/file");
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error().kind, ErrorKind::not_found);
}

}  // namespace
}  // namespace kiv::crypto
