#include "crypto/sha256.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::crypto {
namespace {

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    std::string_view hex;
  } const cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(sha256_hex(c.input), c.hex);
}

TEST(Sha256, StreamingAndFilesAgreeWithOneShot) {
  std::string content(200000 + 3, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + 7);

  Sha256 state;
  for (std::size_t at = 0; at < content.size(); at += 8192)
    state.update(std::string_view(content).substr(at, 8192));
  EXPECT_EQ(state.finish(), sha256(content));
  EXPECT_EQ(state.finish(), sha256(""));  // finishing starts over

  const testkit::TempFolder folder;
  const std::filesystem::path path = folder.write("content", content);
  const Result<Sha256Digest> digest = sha256_file(path);
  ASSERT_TRUE(digest);
  EXPECT_EQ(*digest, sha256(content));
  std::filesystem::remove(path);

  EXPECT_EQ(sha256_file(path).error().kind, ErrorKind::not_found);

  // A FIFO in a model file's place used to block the hashing for ever.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(sha256_file(path).error(),
            (Error{ErrorKind::invalid_input, path.string() + ": not a regular file"}));
}

// A detached thread that still hashes while the process exits (a worker
// looking up a credential when the window closes) finds the library as it
// was: the exit is clean.
TEST(Sha256, AThreadStillHashingWhileTheProcessExitsDoesNotCrashIt) {
  // A few rounds with a few threads: the exit has to meet one mid-hash.
  for (int round = 0; round < 5; ++round) {
    EXPECT_EXIT(
        {
          std::atomic<int> hashing = 0;
          for (int k = 0; k < 4; ++k) {
            std::thread([&hashing] {
              for (bool first = true;; first = false) {
                (void)sha256_hex(std::string(4096, 'k'));
                if (first) ++hashing;
              }
            }).detach();
          }
          while (hashing < 4) std::this_thread::yield();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << round;
  }
}

}  // namespace
}  // namespace kiv::crypto
