#pragma once
// Byte streams of the worker process: the buffered request reader over
// standard input and the reply output.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::transcribe {

// One buffered reader over a descriptor; request lines and the sample blocks
// behind them come from the same buffer, so read-ahead is never lost.
class InputReader {
 public:
  explicit InputReader(int fd) : m_fd(fd) {}

  // Bytes up to and including the next line feed (the last line may lack it).
  // An empty string means the end of input.
  Result<std::string> read_line();

  // Appends exactly `count` little-endian 32-bit floats to `out`. The block is
  // read in bounded pieces, so an absurd count that the input never delivers
  // ends in "failed to fill whole buffer" instead of a huge allocation.
  Result<void> read_samples(std::uint64_t count, std::vector<float>& out);

 private:
  Result<bool> fill();  // false at the end of input

  int m_fd;
  std::vector<char> m_buffer = std::vector<char>(64 * 1024);
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
};

// Where replies go: a private duplicate of the original standard output (so
// that library prints, redirected to standard error, never mix in), or the
// buffered standard output stream when the duplication failed.
class ReplyOutput {
 public:
  // Duplicates descriptor 1 for replies and points descriptor 1 at standard
  // error. Falls back to the stdio stream without a word when that fails.
  static ReplyOutput take_standard_output();
  static ReplyOutput for_descriptor(int fd) { return ReplyOutput(fd, nullptr); }

  ReplyOutput(ReplyOutput&& other) noexcept;
  ReplyOutput& operator=(ReplyOutput&&) = delete;
  ReplyOutput(const ReplyOutput&) = delete;
  ~ReplyOutput();

  Result<void> write_all(std::string_view bytes);
  Result<void> flush();

 private:
  ReplyOutput(int fd, std::FILE* stream) : m_fd(fd), m_stream(stream) {}

  int m_fd = -1;
  std::FILE* m_stream = nullptr;
};

}  // namespace kiv::transcribe
