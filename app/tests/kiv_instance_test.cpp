// One Kiv per user: the running program holds the lock and serves its
// launch socket; a later launch hands its arguments over and ends.

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "base/child_process.h"
#include "base/run_child_process.h"
#include "base/unique_fd.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::UniqueFd;
using kiv::testkit::run_x11_tool;

const std::string kKiv = std::string(KIV_BUILD_DIR) + "/app/kiv";

// Changes this process's own environment, which the programs started later inherit, so each test
// calls it before it starts anything. Without WAYLAND_DISPLAY a started program has no Wayland
// session to pick from the environment. Leak detection is off because an AddressSanitizer build
// would otherwise report leaks at exit, altering the exit status and stderr that the tests compare
// exactly.
void use_software_vulkan() {
  kiv::testkit::use_software_gpu();
  unsetenv("WAYLAND_DISPLAY");
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
}

// Sends one launch by hand: a four-byte length, lowest byte first, then the payload. `announced`
// is independent of the payload's real size, so a test can announce a length and send nothing
// after it; 1'048'577 goes out as 01 00 10 00. The result is the one-byte answer, or nothing when
// connecting or sending fails or the peer closes without answering.
std::optional<unsigned char> launch_raw(const std::filesystem::path& socket,
                                        std::uint32_t announced, std::string_view payload) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((announced >> (8 * i)) & 0xFF);
  bytes += payload;
  // A stream socket may take only part of a large payload, so the rest is sent again until none is
  // left. MSG_NOSIGNAL turns a peer that has already closed into a failed send instead of a
  // SIGPIPE that would end the test program.
  for (std::string_view rest = bytes; !rest.empty();) {
    const ssize_t sent = ::send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent <= 0) return {};
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  unsigned char answer = 0;
  // There is no timeout here: the call blocks until the peer answers or closes.
  if (::recv(fd.get(), &answer, 1, 0) != 1) return {};
  return answer;
}

// Counts line breaks, since xdotool prints one window id per line. `name` is a regular expression,
// hence the anchors at the callers. A failed search counts as 0, which lets a caller poll before
// the window exists.
std::size_t kiv_window_count(const std::string& display, const std::string& name) {
  auto found = run_x11_tool(display, "xdotool", {"search", "--name", name});
  if (!found) return 0;
  std::size_t count = 0;
  for (char c : *found) count += c == '\n';
  return count;
}

TEST(KivInstance, ASecondLaunchForwardsToTheRunningKivAndEnds) {
  use_software_vulkan();
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  const auto config = home.path() / "config" / "Kiv";
  const auto socket = config / "kiv.sock";
  // Past the onboarding, so the first start opens the main window.
  home.write("config/Kiv/settings.json", R"({"onboardedBuild":"1"})");

  auto kiv = kiv::ChildProcess::spawn(kiv::testkit::ending_with_this_thread({kKiv, {}}));
  ASSERT_TRUE(kiv) << kiv.error().message;
  // `--sync` makes xdotool wait until a matching window exists, so the socket and lock are looked
  // at only after start-up has come that far.
  auto found = run_x11_tool(server->display(), "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(found) << found.error().message;
  const auto id = static_cast<std::uint32_t>(std::stoul(*found));

  // The socket is the owner's alone, and the lock is held.
  struct stat status {};
  // lstat does not follow links, so a symbolic link to a socket would fail the check below.
  ASSERT_EQ(::lstat(socket.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // With `-n`, flock gives up at once with a failure status if the lock is taken; if it were free,
  // `true` would run and the status would be 0.
  const auto flock = kiv::run_child_process(
      {.program = "flock", .arguments = {"-n", (config / "kiv.lock").string(), "true"}});
  EXPECT_TRUE(flock.status.exited && flock.status.code != 0);

  // The payload limit: one byte more than a mebibyte is refused unread.
  EXPECT_EQ(launch_raw(socket, 1'048'577, ""), std::nullopt);
  // Exactly 1,048,576 bytes is the largest length accepted, so the two calls pin both sides of the
  // limit.
  EXPECT_EQ(launch_raw(socket, 1'048'576, std::string(1'048'576, 'a')), 0x01);

  // A second kiv hands "--note" over and ends at once, opening nothing of
  // its own; the running Kiv opens its note panel beside the main window.
  const auto second = kiv::run_child_process(
      {.program = kKiv, .arguments = {"--note"}, .time_limit = std::chrono::seconds(60)});
  EXPECT_TRUE(second.status.exited && second.status.code == 0) << second.stderr_bytes;
  EXPECT_EQ(second.stdout_bytes, "");
  EXPECT_EQ(second.stderr_bytes, "");
  const std::string panel = "^Quick Note$";
  // Polls for at least 30 seconds (1500 pauses of 20 ms) and stops at the first panel; the check
  // after it also fails if there is more than one.
  for (int attempt = 0; attempt < 1500 && kiv_window_count(server->display(), panel) < 1; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(kiv_window_count(server->display(), panel), 1u);

  // Asks the window to close instead of killing the process, so the program ends by its own path
  // and can remove its socket.
  ASSERT_TRUE(kiv::testkit::send_delete_window(server->display(), id));
  const auto ended = kiv->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->success()) << ended->code << " " << ended->signal;
  // The socket leaves with the program.
  EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(KivInstance, ALaunchTheRunningKivDoesNotAnswerEndsWithStatusOne) {
  use_software_vulkan();
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  const auto config = home.path() / "config" / "Kiv";
  // flock creates a missing lock file but not its folder, and no Kiv has run in this home to make
  // it.
  std::filesystem::create_directories(config);
  // Something holds the lock but never listens.
  auto holder =
      kiv::ChildProcess::spawn({"/usr/bin/flock", {(config / "kiv.lock").string(), "sleep", "60"}});
  ASSERT_TRUE(holder) << holder.error().message;
  // spawn returns before flock has necessarily taken the lock. Probing until a try fails, with 500
  // pauses of 10 ms at most, keeps the launch below from finding the lock free and becoming the
  // running Kiv itself.
  for (int i = 0; i < 500; ++i) {
    const auto probe = kiv::run_child_process(
        {.program = "flock", .arguments = {"-n", (config / "kiv.lock").string(), "true"}});
    if (probe.status.exited && probe.status.code != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto run = kiv::run_child_process(
      {.program = kKiv, .arguments = {"--voice"}, .time_limit = std::chrono::seconds(60)});
  EXPECT_TRUE(run.status.exited && run.status.code == 1);
  EXPECT_EQ(run.stderr_bytes, "kiv: the running Kiv did not answer\n");
}

}  // namespace

namespace {

TEST(KivStartUp, TheZoomSettingScalesTheMainWindow) {
  use_software_vulkan();
  // The screen is 1024 high because the scaled window, 900 high, would not fit on one of 800.
  auto server = kiv::testkit::XvfbServer::start("1280x1024x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  home.write("config/Kiv/settings.json", R"({"zoom":1.5,"onboardedBuild":"1"})");
  auto kiv = kiv::ChildProcess::spawn(kiv::testkit::ending_with_this_thread({kKiv, {}}));
  ASSERT_TRUE(kiv) << kiv.error().message;
  auto found = run_x11_tool(server->display(), "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(found) << found.error().message;
  auto geometry = run_x11_tool(server->display(), "xdotool", {"getwindowgeometry", *found});
  ASSERT_TRUE(geometry);
  // The unscaled main window is 360 by 600; times 1.5 that is 540 by 900.
  EXPECT_THAT(*geometry, ::testing::HasSubstr("Geometry: 540x900"));
  ASSERT_TRUE(kiv::testkit::send_delete_window(server->display(),
                                               static_cast<std::uint32_t>(std::stoul(*found))));
  const auto ended = kiv->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->success());
}

}  // namespace
