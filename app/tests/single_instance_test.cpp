// The single-instance lock and launch socket, driven by a real socket
// client.

#include "kiv-app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/run_child_process.h"
#include "base/unique_fd.h"
#include "kiv-shell/launch_wire.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::UniqueFd;
using kiv::app::acquire_single_instance;
using kiv::app::InstanceOutcome;
using kiv::app::LaunchCommand;
using kiv::app::LaunchInbox;
using kiv::app::LaunchKind;
using Arguments = std::vector<std::string>;

// The launches the inbox handed on, for the test to wait for.
struct Delivered {
  // Guards `launches`, which the delivering thread appends to while the test waits for it.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Arguments> launches;

  // The returned callable keeps a bare pointer to this object, so the object has to stay alive for
  // as long as launches can arrive.
  LaunchInbox::Deliver deliver() {
    return [this](Arguments arguments) {
      std::lock_guard lock(mutex);
      launches.push_back(std::move(arguments));
      changed.notify_all();
    };
  }
  std::vector<Arguments> wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    // Gives up after 20 seconds, so the list returned can be shorter than asked for, and it can be
    // longer too. Callers that need an exact number check the size themselves.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return launches.size() >= count; });
    return launches;
  }
};

// Returns an empty descriptor when the connection fails. The path is copied without a length check
// and has to fit `sun_path`, which on Linux is 108 bytes with the terminator.
UniqueFd connect_to(const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

void send_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // One call may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return, where a signal would end the test program. The error is dropped
    // because the refusal shows in the missing answer.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// The one answer byte, or none when the server closed without one.
std::optional<unsigned char> answer(int fd) {
  unsigned char byte = 0;
  // Blocks until the server answers or closes. A close gives 0 and a reset gives -1, and both
  // count as no answer.
  if (::recv(fd, &byte, 1, 0) != 1) return std::nullopt;
  return byte;
}

// The length goes out lowest byte first: 1,048,577 is 0x100001 and becomes 01 00 10 00.
std::string header(std::uint32_t length) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return bytes;
}

class SingleInstance : public ::testing::Test {
 protected:
  // The fixture does not create this folder; taking the instance has to do so.
  std::filesystem::path config() const { return folder.path() / "config" / "Kiv"; }
  std::filesystem::path socket() const { return config() / "kiv.sock"; }

  kiv::testkit::TempFolder folder;
  std::shared_ptr<LaunchInbox> inbox = std::make_shared<LaunchInbox>();
  Delivered delivered;
};

TEST_F(SingleInstance, HoldsTheLockAndServesAPrivateSocket) {
  auto first = acquire_single_instance(config(), {}, inbox);
  ASSERT_EQ(first.outcome, InstanceOutcome::guarded);
  inbox->open(delivered.deliver());

  struct stat status {};
  // lstat does not follow links, so the path itself has to be a socket.
  ASSERT_EQ(::lstat(socket().c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(config().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Another process cannot take the lock while this run holds it.
  const auto flock = kiv::run_child_process(
      {.program = "flock", .arguments = {"-n", (config() / "kiv.lock").string(), "true"}});
  // With -n the tool fails at once instead of waiting, so a non-zero exit means the lock is held.
  EXPECT_TRUE(flock.status.exited && flock.status.code != 0);

  // A later run forwards its launch and is answered.
  auto second = acquire_single_instance(config(), {"--note", "a.md"}, inbox);
  // The second run is played by the same process, so the lock has to conflict between two separate
  // opens even there.
  EXPECT_EQ(second.outcome, InstanceOutcome::forwarded);
  EXPECT_TRUE(second.delivered);
  EXPECT_EQ(delivered.wait_for(1).at(0), (Arguments{"--note", "a.md"}));

  // Released, the socket file goes and the lock is free again.
  first.guard.reset();
  EXPECT_FALSE(std::filesystem::exists(socket()));
  auto third = acquire_single_instance(config(), {}, inbox);
  EXPECT_EQ(third.outcome, InstanceOutcome::guarded);
}

TEST_F(SingleInstance, RefusesAnAnnouncementOverOneMebibyteWithoutReadingIt) {
  auto guarded = acquire_single_instance(config(), {}, inbox);
  ASSERT_EQ(guarded.outcome, InstanceOutcome::guarded);
  inbox->open(delivered.deliver());

  UniqueFd too_long = connect_to(socket());
  // Just the header is sent. The close that follows must come from the announced length alone, as
  // no payload ever arrives.
  send_bytes(too_long.get(), header(1'048'577));
  EXPECT_EQ(answer(too_long.get()), std::nullopt);

  UniqueFd largest = connect_to(socket());
  // Exactly one mebibyte is still accepted, so the limit is inclusive.
  const std::string payload(1'048'576, 'a');
  send_bytes(largest.get(), header(1'048'576) + payload);
  EXPECT_EQ(answer(largest.get()), kiv::shell::kLaunchTaken);

  UniqueFd not_text = connect_to(socket());
  // These two bytes are not valid UTF-8, so the launch is refused although its length is fine.
  send_bytes(not_text.get(), header(2) + "\xff\xfe");
  EXPECT_EQ(answer(not_text.get()), std::nullopt);

  UniqueFd empty = connect_to(socket());
  // A length of zero is a launch without arguments. It is answered and arrives as an empty list.
  send_bytes(empty.get(), header(0));
  EXPECT_EQ(answer(empty.get()), kiv::shell::kLaunchTaken);

  const auto launches = delivered.wait_for(2);
  // Two of the four requests were taken. Having no separator in it, the large payload arrives as a
  // single argument.
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0], (Arguments{payload}));
  EXPECT_EQ(launches[1], Arguments{});
}

TEST_F(SingleInstance, AnswersEarlyLaunchesOnlyWhileTheyCanBeKept) {
  auto guarded = acquire_single_instance(config(), {}, inbox);
  ASSERT_EQ(guarded.outcome, InstanceOutcome::guarded);
  // No application yet: up to 64 launches wait for it, answered.
  for (std::size_t i = 0; i < LaunchInbox::kEarlyLaunchLimit; ++i) {
    UniqueFd client = connect_to(socket());
    const std::string launch = kiv::shell::launch_request({"--voice", std::to_string(i)});
    send_bytes(client.get(), launch);
    // Waiting for each answer before connecting again fixes the order, so the first kept launch is
    // 0 and the last is 63.
    ASSERT_EQ(answer(client.get()), kiv::shell::kLaunchTaken) << i;
  }
  // The launch after the 64th is closed without an answer, which tells the client that it was not
  // kept.
  UniqueFd refused = connect_to(socket());
  send_bytes(refused.get(), kiv::shell::launch_request({"--note"}));
  EXPECT_EQ(answer(refused.get()), std::nullopt);

  // Opening the inbox hands over the kept launches in the order they came.
  inbox->open(delivered.deliver());
  const auto launches = delivered.wait_for(64);
  ASSERT_EQ(launches.size(), 64u);
  EXPECT_EQ(launches.front(), (Arguments{"--voice", "0"}));
  EXPECT_EQ(launches.back(), (Arguments{"--voice", "63"}));
}

TEST_F(SingleInstance, ALaunchWhileTheRunningOneQuitsTakesOverOnceItHasGone) {
  auto quitting = acquire_single_instance(config(), {}, inbox);
  ASSERT_EQ(quitting.outcome, InstanceOutcome::guarded);
  inbox->open(delivered.deliver());
  // From here on the inbox takes no launches, but the guard still owns the lock and the socket.
  inbox->close();
  // It still holds the lock while its services finish their writes.
  std::thread gone([&] {
    // The delay lets the later run start while the lock is still held, so it has to keep trying
    // instead of failing at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    quitting.guard.reset();
  });
  // It gets an inbox of its own because the shared one is closed.
  auto later = acquire_single_instance(config(), {"--note"}, std::make_shared<LaunchInbox>());
  gone.join();
  EXPECT_EQ(later.outcome, InstanceOutcome::guarded);
  // The socket is now the later run's; the old guard's cleanup must not have taken it away.
  EXPECT_TRUE(std::filesystem::exists(socket()));
  EXPECT_TRUE(delivered.launches.empty());
}

TEST_F(SingleInstance, ASilentClientDoesNotHoldTheServer) {
  auto guarded = acquire_single_instance(config(), {}, inbox);
  ASSERT_EQ(guarded.outcome, InstanceOutcome::guarded);
  inbox->open(delivered.deliver());
  UniqueFd silent = connect_to(socket());
  // Announces 10 bytes and sends 3, leaving the server short of 7.
  send_bytes(silent.get(), header(10) + "abc");  // and then nothing
  UniqueFd next = connect_to(socket());
  send_bytes(next.get(), kiv::shell::launch_request({"--draw"}));
  // The second client is answered although the silent one connected first and is still open.
  EXPECT_EQ(answer(next.get()), kiv::shell::kLaunchTaken);
  // Returns once the server gives up on the silent client and closes it.
  EXPECT_EQ(answer(silent.get()), std::nullopt);
}

TEST_F(SingleInstance, ReplacesAStaleSocketButNothingElse) {
  std::filesystem::create_directories(config());
  {
    // A socket left by a run that crashed.
    UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket().c_str());
    // Binding creates the socket file, and closing the descriptor does not remove it, so a file
    // remains that nothing listens on.
    ASSERT_EQ(::bind(stale.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  auto guarded = acquire_single_instance(config(), {}, inbox);
  EXPECT_EQ(guarded.outcome, InstanceOutcome::guarded);
  // Released first, so that the path is free for the ordinary file written next.
  guarded.guard.reset();

  // A file in its place is not ours to remove: this run goes on unguarded.
  kiv::testkit::write_file(socket(), "not a socket");
  auto unguarded = acquire_single_instance(config(), {}, inbox);
  EXPECT_EQ(unguarded.outcome, InstanceOutcome::unguarded);
  EXPECT_EQ(kiv::testkit::read_file(socket()), "not a socket");
}

TEST_F(SingleInstance, APeerOfAnotherUserIsRefused) {
  if (::getuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to connect as another user";
  auto guarded = acquire_single_instance(config(), {}, inbox);
  ASSERT_EQ(guarded.outcome, InstanceOutcome::guarded);
  inbox->open(delivered.deliver());
  // Opened up by hand, so that only the peer check stands in the way.
  for (auto path = config(); path != folder.path().parent_path(); path = path.parent_path())
    ::chmod(path.c_str(), 0755);
  ::chmod(socket().c_str(), 0666);
  // The client sends a length of 7, lowest byte first, and then the 7 characters of `--voice`. An
  // empty read and a connection error both print "refused".
  const std::string client =
      "import socket,sys\n"
      "s=socket.socket(socket.AF_UNIX)\n"
      "s.connect(sys.argv[1])\n"
      "try:\n"
      "  s.sendall(b'\\x07\\x00\\x00\\x00--voice')\n"
      "  got=s.recv(1)\n"
      "except ConnectionError:\n"
      "  got=b''\n"
      "sys.stdout.write('answered' if got else 'refused')\n";
  const auto run =
      kiv::run_child_process({.program = "/usr/bin/setpriv",
                              .arguments = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                            "/usr/bin/python3", "-c", client, socket().string()}});
  EXPECT_EQ(run.stdout_bytes, "refused") << run.stderr_bytes;
  // Refusing the peer must also keep its launch from reaching the application.
  EXPECT_TRUE(delivered.launches.empty());
}

TEST(LaunchRoute, FlagsWinAndOnlyFilesKeepTheWindowWhereItIs) {
  kiv::testkit::TempFolder folder;
  const auto note = folder.write("a.md", "# a").string();
  const LaunchCommand voice{LaunchKind::voice_note, 3};
  // Flags match whole and in exact case: `--VOICE` and `--voice=1` give no command, and the main
  // window shows as on a bare launch. A repeated flag gives its command twice. With a flag present
  // the file beside it is not opened, while a file alone opens without raising the window and a
  // link beside it does raise it.
  const struct {
    Arguments arguments;
    std::vector<LaunchCommand> commands;
    bool show_main;
    std::size_t files;
  } cases[] = {
      {{}, {}, true, 0},
      {{"--voice"}, {voice}, false, 0},
      {{"--voice", note, "--voice"}, {voice, voice}, false, 0},
      {{"--VOICE", "--voice=1"}, {}, true, 0},
      {{note}, {}, false, 1},
      {{note, "kiv://open/ab12cd"}, {}, true, 1},
      {{"--capture", "--note", "--draw", "--annotate", "--dictate"},
       {{LaunchKind::capture, 3},
        {LaunchKind::quick_note, 3},
        {LaunchKind::draw, 3},
        {LaunchKind::annotate, 3},
        {LaunchKind::dictate, 3}},
       false,
       0},
  };
  for (const auto& c : cases) {
    const auto route = kiv::app::route_launch(c.arguments);
    EXPECT_EQ(route.commands, c.commands);
    EXPECT_EQ(route.show_main, c.show_main);
    EXPECT_EQ(route.files.size(), c.files);
  }
}

TEST(LaunchRoute, FileArgumentsTravelAsAbsolutePaths) {
  kiv::testkit::TempFolder folder;
  folder.write("here.md", "# here");
  // The current directory belongs to the whole process, so it is saved here and put back before
  // the check, where a failure can no longer leave it changed for later tests.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  const auto forwarded =
      kiv::app::absolute_file_arguments({"--x", "here.md", "kiv://new", "gone.md"});
  std::filesystem::current_path(old);
  // Just `here.md` exists in the current folder and becomes absolute. The flag, the link and the
  // missing file pass through as they were.
  EXPECT_EQ(forwarded,
            (Arguments{"--x", (folder.path() / "here.md").string(), "kiv://new", "gone.md"}));
}

}  // namespace
