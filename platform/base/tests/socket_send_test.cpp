// Sending over a socket: every byte arrives, and a peer that stalls past the
// send timeout or has gone makes the send fail instead of hanging the sender
// or ending the program with SIGPIPE.

#include "base/socket_send.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/unique_fd.h"

namespace kiv {
namespace {

struct SocketPair {
  UniqueFd sender, receiver;
  SocketPair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    sender = UniqueFd(fds[0]);
    receiver = UniqueFd(fds[1]);
  }
};

std::string read_to_end(int fd) {
  std::string all;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, got);
  return all;
}

TEST(SocketSend, EveryByteArrivesEvenWhenTheBufferFillsOnTheWay) {
  SocketPair pair;
  const std::string bytes(4 << 20, 'k');  // far more than the socket buffer
  std::string received;
  std::thread reader([&] { received = read_to_end(pair.receiver.get()); });
  EXPECT_TRUE(send_all(pair.sender.get(), bytes));
  pair.sender.reset();
  reader.join();
  EXPECT_EQ(received, bytes);
}

TEST(SocketSend, APeerThatStallsPastTheTimeoutOrHasGoneFailsTheSend) {
  SocketPair stalled;
  const timeval limit{0, 100'000};
  ASSERT_EQ(::setsockopt(stalled.sender.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit), 0);
  EXPECT_FALSE(send_all(stalled.sender.get(), std::string(4 << 20, 'k')));

  SocketPair gone;
  gone.receiver.reset();
  EXPECT_FALSE(send_all(gone.sender.get(), "hello"));  // no SIGPIPE ends the test
}

}  // namespace
}  // namespace kiv
