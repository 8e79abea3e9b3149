// The program's signals: a write to a connection whose other end went away
// (an X server that dropped the program) fails, where it used to end the
// program before its pending edit was saved.

#include "kiv-app/quit_signals.h"

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

TEST(QuitSignals, AWriteToAClosedConnectionFailsInsteadOfEndingTheProgram) {
  kiv::app::install_quit_signals(nullptr);
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ::close(ends[1]);
  // A plain write, as the X library's own: no flag keeps the signal away.
  const char byte = 'x';
  errno = 0;
  EXPECT_EQ(::write(ends[0], &byte, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[0]);
}

}  // namespace
