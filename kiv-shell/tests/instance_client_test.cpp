// The later launch's side of the single-instance channel against a real
// listening socket.

#include "kiv-shell/instance_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <thread>

#include "base/unique_fd.h"
#include "kiv-shell/launch_wire.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::UniqueFd;
using kiv::shell::forward_launch;
using kiv::shell::forward_launch_outcome;
using kiv::shell::ForwardOutcome;
using kiv::shell::ForwardTiming;
using kiv::shell::instance_socket_path;

// Returns an empty descriptor when bind or listen fails. The path must fit in sun_path with its
// closing nul. bind creates the socket file and fails if one is already there, so a path can be
// used again only after its file is removed.
UniqueFd listen_at(const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  if (::listen(fd.get(), 4) != 0) return {};
  return fd;
}

std::string read_all(int fd) {
  std::string bytes;
  char buffer[256];
  // The header first, then exactly the payload it announces: the client
  // waits for the answer before it closes.
  while (bytes.size() < 4) {
    // Asks for no more than the rest of the header, since recv may return fewer bytes than wanted
    // and payload bytes must stay for the second loop.
    const ssize_t got = ::recv(fd, buffer, 4 - bytes.size(), 0);
    // Zero means the client closed and a negative value is an error; either way the caller gets
    // the bytes read so far.
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  const auto length =
      kiv::shell::launch_payload_length(reinterpret_cast<const unsigned char*>(bytes.data()));
  // With the header 0b 00 00 00 the length is 11, so the loop ends at 15 bytes.
  while (bytes.size() < 4 + length) {
    const ssize_t got =
        ::recv(fd, buffer, std::min<std::size_t>(sizeof buffer, 4 + length - bytes.size()), 0);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// One connection answered with `answer` (none: closed without a byte).
struct OneShotServer {
  OneShotServer(const std::filesystem::path& path, std::optional<unsigned char> answer)
      : listener(listen_at(path)), thread([this, answer] {
          UniqueFd connection(::accept(listener.get(), nullptr, nullptr));
          received = read_all(connection.get());
          // Without MSG_NOSIGNAL a client that has already gone would raise SIGPIPE and end the
          // whole test program.
          if (answer) ::send(connection.get(), &*answer, 1, MSG_NOSIGNAL);
        }) {}
  ~OneShotServer() { finish(); }
  // Joining first means the thread has finished writing `received`, so no lock is needed. A later
  // call, such as the destructor's, finds nothing to join. A client must have connected, or accept
  // keeps the thread waiting.
  const std::string& finish() {
    if (thread.joinable()) thread.join();
    return received;
  }
  // The order of these members matters: the thread uses the other two, so it is declared last and
  // starts once they exist.
  UniqueFd listener;
  std::string received;
  std::thread thread;
};

TEST(InstanceClient, SocketPathIsKivSockInTheFolderAndRefusesNulBytes) {
  auto path = instance_socket_path("/home/a/.config/Kiv");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "/home/a/.config/Kiv/kiv.sock");
  // The explicit length 8 keeps the nul and the "b" after it; a plain literal would end at
  // "/tmp/a".
  auto bad = instance_socket_path(std::string("/tmp/a\0b", 8));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "filesystem paths cannot contain interior nuls");
}

TEST(InstanceClient, SendsTheLengthAndTheJoinedArguments) {
  kiv::testkit::TempFolder folder;
  const auto socket = folder.path() / "kiv.sock";
  {
    OneShotServer server(socket, 1);
    ASSERT_TRUE(server.listener);
    EXPECT_TRUE(forward_launch(socket, {"--note", "a.md"}));
    // The payload is 6 bytes of "--note", a nul and 4 of "a.md", 11 in all, and the header stores
    // that with its low byte first. The literal is split because "\x00a" would read the "a" as
    // another hex digit.
    EXPECT_EQ(server.finish(), std::string("\x0b\x00\x00\x00--note\x00"
                                           "a.md",
                                           15));
  }
  // Closing a listener leaves its socket file behind, and the next bind would fail on it.
  std::filesystem::remove(socket);
  {
    OneShotServer server(socket, 1);
    EXPECT_TRUE(forward_launch(socket, {}));
    // No arguments still make a launch: a header announcing zero bytes and nothing after it.
    EXPECT_EQ(server.finish(), std::string("\0\0\0\0", 4));
  }
}

// A launch read and closed without the answer one was refused: the
// running instance is there but will not take it (it is quitting).
TEST(InstanceClient, OnlyTheAnswerOneCountsAsTaken) {
  kiv::testkit::TempFolder folder;
  const std::optional<unsigned char> answers[] = {0, 2, std::nullopt};
  for (const auto& answer : answers) {
    const auto socket = folder.path() / "kiv.sock";
    std::filesystem::remove(socket);
    OneShotServer server(socket, answer);
    EXPECT_EQ(forward_launch_outcome(socket, {"--voice"}), ForwardOutcome::refused);
  }
}

TEST(InstanceClient, GivesUpWithoutAListener) {
  kiv::testkit::TempFolder folder;
  EXPECT_FALSE(
      forward_launch(folder.path() / "kiv.sock", {"--note"}, ForwardTiming{.connect_attempts = 3}));
  // With no listener the result is unreachable, not refused, which needs an instance that took the
  // connection and closed it.
  EXPECT_EQ(forward_launch_outcome(folder.path() / "kiv.sock", {"--note"},
                                   ForwardTiming{.connect_attempts = 3}),
            ForwardOutcome::unreachable);
}

// The kernel completes the connection through the backlog, so connecting succeeds and only the 100
// ms limit ends the wait. Silence counts as unreachable, while a close without an answer counts as
// refused.
TEST(InstanceClient, AnInstanceThatNeverAnswersDoesNotHoldTheLaunch) {
  kiv::testkit::TempFolder folder;
  const auto socket = folder.path() / "kiv.sock";
  UniqueFd listener = listen_at(socket);
  ASSERT_TRUE(listener);
  // Accepted by the backlog, never read nor answered.
  EXPECT_EQ(forward_launch_outcome(socket, {"--note"},
                                   ForwardTiming{.io_limit = std::chrono::milliseconds(100)}),
            ForwardOutcome::unreachable);
}

}  // namespace
