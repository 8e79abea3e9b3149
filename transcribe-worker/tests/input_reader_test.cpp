/*
 * Checks that text lines and raw sample blocks can be read in turn from one pipe, with no byte
 * lost or mixed up between them. Writer threads feed the pipe while the test reads, and closing
 * the write end gives the reader its end of input.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "transcribe_worker/io.h"

namespace kiv::transcribe {
namespace {

// Writes `bytes` into a pipe in small pieces from another thread, so reads
// see partial lines and partial sample blocks.
class TricklePipe {
 public:
  explicit TricklePipe(std::string bytes) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    m_read = fds[0];
    m_writer = std::jthread([fd = fds[1], bytes = std::move(bytes)] {
      // Seven is not a multiple of four, so samples get split across writes as well as lines.
      for (std::size_t at = 0; at < bytes.size(); at += 7)
        if (::write(fd, bytes.data() + at, std::min<std::size_t>(7, bytes.size() - at)) < 0) break;
      ::close(fd);
    });
  }
  // Joins before closing, since a write to a pipe with no reader would raise SIGPIPE. A test must
  // therefore leave no more unread than the pipe can hold.
  ~TricklePipe() {
    m_writer.join();
    ::close(m_read);
  }
  int fd() const { return m_read; }

 private:
  int m_read = -1;
  std::jthread m_writer;
};

std::string float_bytes(const std::vector<float>& samples) {
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
}

TEST(InputReader, SplitsLinesAndSampleBlocksFromOneStream) {
  std::vector<float> samples = {0.5f, -1.0f, 3.25f};
  TricklePipe pipe("{\"a\":1}\n" + float_bytes(samples) + "second\nlast without newline");
  InputReader reader(pipe.fd());
  EXPECT_EQ(reader.read_line(), "{\"a\":1}\n");
  std::vector<float> got;
  ASSERT_TRUE(reader.read_samples(samples.size(), got));
  EXPECT_EQ(got, samples);
  EXPECT_EQ(reader.read_line(), "second\n");
  // The last line comes back without a newline, and only the next read gives the empty string that
  // marks the end.
  EXPECT_EQ(reader.read_line(), "last without newline");
  EXPECT_EQ(reader.read_line(), "");
}

TEST(InputReader, ShortOrAbsurdBlocksFailWithoutHoldingTheAnnouncedSize) {
  // Three samples need 12 bytes but only 8 follow, so the first block is merely short. The second
  // count would need 2^63 bytes.
  for (std::uint64_t count : {std::uint64_t{3}, std::uint64_t{1} << 61}) {
    TricklePipe pipe("line\n12345678");
    InputReader reader(pipe.fd());
    ASSERT_EQ(reader.read_line(), "line\n");
    std::vector<float> got;
    auto result = reader.read_samples(count, got);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "failed to fill whole buffer");
    // The limit is 8,388,608 floats, or 32 MiB, far below the second announced size, so the buffer
    // must not be reserved from the count alone.
    EXPECT_LE(got.capacity(), std::size_t{8} << 20);
  }
}

// Sends 12,000,000 bytes, far more than a pipe holds by default, so the writer needs its own
// thread or it would block before any read starts.
TEST(InputReader, LargeBlocksArriveWhole) {
  std::vector<float> samples(3'000'000);
  // Whole numbers up to 2^24 are exact as floats, so each sample here is distinct and a lost or
  // shifted block would show.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  std::jthread writer([fd = fds[1], bytes = "x\n" + float_bytes(samples) + "y\n"] {
    for (std::size_t at = 0; at < bytes.size();) {
      // One write may take only part of the data, so the loop goes on from the number of bytes
      // accepted.
      ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  InputReader reader(fds[0]);
  EXPECT_EQ(reader.read_line(), "x\n");
  std::vector<float> got;
  ASSERT_TRUE(reader.read_samples(samples.size(), got));
  EXPECT_EQ(got, samples);
  EXPECT_EQ(reader.read_line(), "y\n");
  writer.join();
  ::close(fds[0]);
}

}  // namespace
}  // namespace kiv::transcribe
