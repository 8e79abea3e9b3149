/*
 * Checks log lines by writing them into a pipe and reading back the exact bytes, first from one
 * thread and then from eight at once. A compile-time check adds that a SecretString cannot be
 * logged.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace kiv {
namespace {

// Reads until end of file, which a pipe reports only when its write end is closed; otherwise this
// blocks.
std::string drain(int fd) {
  std::string all;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, got);
  return all;
}

TEST(Log, WritesOnePrefixedLinePerMessage) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  write_log_line(fds[1], kKivLogPrefix, "vault opened");
  // Each break character becomes one space, so "\r\n" leaves two.
  write_log_line(fds[1], kTranscribeLogPrefix, "line one\nline two\r\n");
  write_log_line(fds[1], kOskelLogPrefix, "");
  ::close(fds[1]);
  EXPECT_EQ(drain(fds[0]),
            "kiv: vault opened\n"
            "kiv-transcribe: line one line two  \n"
            "oskel: \n");
  ::close(fds[0]);
}

TEST(Log, LinesFromManyThreadsStayWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string message(200, 'x');
  std::string all;
  // The reader must run alongside the writers: 800 lines of 206 bytes are 164,800 bytes, and a
  // full pipe blocks its writers.
  std::jthread reader([&] { all = drain(fds[0]); });
  {
    // Leaving this scope joins the writers, so the descriptor is closed only after the last line.
    std::vector<std::jthread> writers;
    for (int t = 0; t < 8; ++t)
      writers.emplace_back([&] {
        for (int i = 0; i < 100; ++i) write_log_line(fds[1], kKivLogPrefix, message);
      });
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  const std::string line = "kiv: " + message + "\n";
  ASSERT_EQ(all.size(), line.size() * 800);
  for (std::size_t at = 0; at < all.size(); at += line.size())
    ASSERT_EQ(all.compare(at, line.size(), line), 0) << "at " << at;
}

template <class T>
concept Loggable = requires(const T& message) {
  log_line(kKivLogPrefix, message);
  write_log_line(2, kKivLogPrefix, message);
};

TEST(Log, RefusesSecretsAtCompileTime) {
  static_assert(Loggable<std::string>);
  static_assert(!Loggable<SecretString>);
}

}  // namespace
}  // namespace kiv
