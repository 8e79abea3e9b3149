/*
 * Runs screen capture by both of its routes: an X11 grab from a private Xvfb server, and the
 * desktop's Screenshot portal played by a script on a private bus. The environment picks the
 * route, so the capturing tests set XDG_SESSION_TYPE, and WAYLAND_DISPLAY where X11 is wanted,
 * before they call. Pure helpers for monitors, pixels, tokens and file URLs come first and need no
 * server. The job test checks that a second capture is refused while one runs and that a job's
 * owner waits for it. In the portal tests the script prints "ready" and then a line per call,
 * which the tests read back as the record of what was asked.
 */
#include "kiv-os/screenshot.h"

#include "kiv-os/capture_jobs.h"
#include "kiv-os/desktop_portal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <variant>

#include "base/child_process.h"
#include "kiv-os/display_session.h"
#include "oskel-render/clipboard_snapshot.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/xvfb.h"

namespace kiv::os {
namespace {

TEST(Screenshot, MonitorUnderThePointer) {
  const std::vector<ScreenArea> monitors = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
  EXPECT_EQ(area_under_pointer(monitors, 2000, 100), monitors[1]);
  // Areas include their left edge and exclude their right one: the first covers x 0 to 1919 and
  // the second starts at 1920, so a shared border belongs to one monitor only.
  EXPECT_EQ(area_under_pointer(monitors, 1920, 100), monitors[1]);
  EXPECT_EQ(area_under_pointer(monitors, 1919, 1079), monitors[0]);
  EXPECT_FALSE(area_under_pointer(monitors, 100, 1200));  // in the gap below the first
  const std::vector<ScreenArea> mirrored = {{0, 0, 800, 600}, {0, 0, 1024, 768}};
  // Where areas overlap, as on mirrored outputs, the first in the list wins.
  EXPECT_EQ(area_under_pointer(mirrored, 10, 10), mirrored[0]);
}

TEST(Screenshot, PixelsBecomeRgba) {
  const std::vector<std::uint8_t> source = {10, 20, 30, 40, 1, 2, 3, 4};
  // Each pixel arrives as blue, green, red and a filler byte: 10, 20, 30, 40 becomes 30, 20, 10,
  // and the filler 40 gives way to an alpha of 255.
  EXPECT_EQ(bgrx_to_rgba(source, 2, 1), (std::vector<std::uint8_t>{30, 20, 10, 255, 3, 2, 1, 255}));
  // Short data leaves the rest of the picture zero.
  EXPECT_EQ(bgrx_to_rgba(std::span(source).first(4), 2, 1),
            (std::vector<std::uint8_t>{30, 20, 10, 255, 0, 0, 0, 0}));
}

TEST(Screenshot, PortalTokensCountUpPerProcess) {
  const std::string prefix = "kiv" + std::to_string(::getpid()) + "_";
  const std::string first = next_portal_token();
  ASSERT_TRUE(first.starts_with(prefix));
  // The number is read back instead of assumed, since earlier calls in this process may already
  // have drawn tokens; only the step of one is fixed.
  const auto number = std::stoull(first.substr(prefix.size()));
  EXPECT_EQ(next_portal_token(), prefix + std::to_string(number + 1));
}

TEST(Screenshot, FileUrls) {
  EXPECT_EQ(file_url_to_path("file:///home/u/Pictures/Screenshot%20from%202024.png"),
            std::filesystem::path("/home/u/Pictures/Screenshot from 2024.png"));
  // An empty host and "localhost" both name this machine. With another host the path would belong
  // to a different computer, so there is no local path to return.
  EXPECT_EQ(file_url_to_path("file://localhost/tmp/a.png"), std::filesystem::path("/tmp/a.png"));
  EXPECT_FALSE(file_url_to_path("file://elsewhere/tmp/a.png"));
  EXPECT_FALSE(file_url_to_path("https://example.com/a.png"));
  // Decoded, %00 would put a NUL inside the path, and C file calls would stop reading the name
  // there.
  EXPECT_FALSE(file_url_to_path("file:///tmp/a%00.png"));
}

// A file that cannot be opened gives an empty vector, not an error, so callers notice it only
// through the contents.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The portal's thread hands back what it got; one that ends on any failure
// gives the portal's "stopped" rather than ending the program.
TEST(Screenshot, ThePortalThreadsFailuresComeBackAsStopped) {
  EXPECT_EQ(run_on_own_thread([] { return std::filesystem::path("/tmp/a b.png"); }),
            std::filesystem::path("/tmp/a b.png"));
  // An error that the work returns itself passes through word for word; the "stopped" text is kept
  // for exceptions.
  EXPECT_EQ(run_on_own_thread([]() -> std::expected<std::filesystem::path, std::string> {
              return std::unexpected("cancelled");
            }).error(),
            "cancelled");
  EXPECT_EQ(run_on_own_thread([]() -> std::expected<std::filesystem::path, std::string> {
              throw std::runtime_error("not a D-Bus error");
            }).error(),
            "desktop portal: stopped");
  // An int is not a std::exception, so a handler for that type alone would miss it and the thread
  // would end the program.
  EXPECT_EQ(run_on_own_thread([]() -> std::expected<std::filesystem::path, std::string> {
              throw 7;
            }).error(),
            "desktop portal: stopped");
}

TEST(Screenshot, X11TakesTheMonitorUnderThePointer) {
  // Neither variable may point to Wayland, or the capture would go to the portal instead of the X
  // server.
  testkit::ScopedEnv no_type("XDG_SESSION_TYPE", nullptr);
  testkit::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  testkit::TempFolder folder;
  // Declared after the folder, so TMPDIR is put back before the folder it names goes away.
  testkit::ScopedEnv tmpdir("TMPDIR", folder.path().c_str());
  // One X screen wide enough for both monitors side by side: 1920 + 2560 = 4480, and as high as
  // the taller one, 1440.
  auto server = testkit::XvfbServer::start("4480x1440x24");
  ASSERT_TRUE(server) << server.error().message;
  // Each entry is a name and an xrandr geometry of pixels/millimetres per side plus an offset.
  // "right" is 2560 by 1440 pixels and starts at x 1920, where "left" ends.
  for (const char* monitor : {"left 1920/508x1080/286+0+0", "right 2560/677x1440/381+1920+0"}) {
    std::string text = monitor;
    const auto space = text.find(' ');
    // The closing "none" defines a monitor without an output behind it, which lets a virtual
    // server show two of them.
    auto set = testkit::run_x11_tool(
        server->display(), "xrandr",
        {"--setmonitor", text.substr(0, space), text.substr(space + 1), "none"});
    ASSERT_TRUE(set) << set.error().message;
  }
  // x 2000 is 80 pixels inside the right monitor, so the picture must measure 2560 by 1440, not
  // 1920 by 1080 or the full 4480.
  ASSERT_TRUE(testkit::run_x11_tool(server->display(), "xdotool", {"mousemove", "2000", "100"}));

  auto shot = capture_screenshot();
  ASSERT_TRUE(shot) << shot.error();
  // Two layers are checked: the outer result carries an error, while the inner one is empty when
  // the user cancelled.
  ASSERT_TRUE(*shot);
  EXPECT_TRUE((*shot)->whole_screen);
  EXPECT_EQ((*shot)->file_path.parent_path(), folder.path());
  EXPECT_TRUE((*shot)->file_path.filename().string().starts_with("drov-region-"));
  struct stat info {};
  ASSERT_EQ(::stat((*shot)->file_path.c_str(), &info), 0);
  // Masked down to the permission bits, the mode must let the owner alone read and write, because
  // a screenshot may show private content.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto pixels = oskel::decode_png(read_file((*shot)->file_path));
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 2560u);
  EXPECT_EQ(pixels->height, 1440u);
  EXPECT_EQ(pixels->rgba[3], 255);
}

TEST(Screenshot, JobReadsThePictureAndDeletesTheFile) {
  testkit::ScopedEnv no_type("XDG_SESSION_TYPE", nullptr);
  testkit::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  testkit::TempFolder folder;
  testkit::ScopedEnv tmpdir("TMPDIR", folder.path().c_str());
  auto server = testkit::XvfbServer::start("640x480x24");
  ASSERT_TRUE(server) << server.error().message;
  auto picture = take_screen_picture();
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->region);
  // No monitors were defined here, so the picture is the whole 640 by 480 screen.
  EXPECT_EQ(picture->width, 640u);
  EXPECT_EQ(picture->height, 480u);
  // TMPDIR points at this folder, so a capture file left behind after the read would show up here.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // Three bytes are too short for a PNG header, so there is no size to report.
  EXPECT_FALSE(png_size({1, 2, 3}));
}

TEST(Screenshot, NeedsAnX11ServerOffWayland) {
  testkit::ScopedEnv no_type("XDG_SESSION_TYPE", nullptr);
  testkit::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  // This display number is meant to have no server, so the X11 route fails to connect and reports
  // its own message.
  testkit::ScopedEnv display("DISPLAY", ":999");
  EXPECT_EQ(capture_screenshot().error(), "screenshots need X11; Wayland asks through a portal");
}

// One job of a kind at a time, and its owner going waits for it: a
// capture never outlives what it reports to.
TEST(CaptureJobs, ASecondJobWaitsItsTurnAndTheOwnerWaitsForTheLast) {
  std::atomic<bool> release{false};
  std::atomic<int> finished{0};
  // Spins until released, so the job is certain to be still running while the test tries to start
  // others.
  auto held = [&] {
    while (!release.load()) std::this_thread::yield();
    ++finished;
  };
  // Lives outside the block so its thread can open the gate while the job's destructor is waiting.
  // It is declared after the flags it uses, so it is joined before they go.
  std::jthread releaser;
  {
    CaptureJob job;
    ASSERT_TRUE(job.start(held));
    EXPECT_TRUE(job.running());
    // Had the refused work run, it would have added 100, and the final count of 2 would not hold.
    EXPECT_FALSE(job.start([&] { finished += 100; }));
    std::vector<CaptureOutcome> answers;
    start_selection_capture_job(job, "/nonexistent",
                                [&](CaptureOutcome outcome) { answers.push_back(outcome); });
    ASSERT_EQ(answers.size(), 1u);  // told at once, on the caller's thread
    EXPECT_TRUE(std::holds_alternative<CaptureBusy>(answers[0]));
    // The order matters: let the first job out, wait until it is no longer running, then close the
    // gate. Closing it earlier could leave the first job spinning.
    release.store(true);
    while (job.running()) std::this_thread::yield();
    release.store(false);
    ASSERT_TRUE(job.start(held));
    // The block ends while the second job still spins, so the job's destructor has to wait about
    // 50 ms for this release. Without that wait the count below could still be 1.
    releaser = std::jthread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      release.store(true);
    });
  }
  EXPECT_EQ(finished.load(), 2);
}

// The Screenshot portal on a private bus, answering as `mode` says.
class PortalScreenshot : public testing::Test {
 protected:
  // The bus address is known only once the bus is up, which is why the variable is an optional
  // filled here.
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << bus.error();
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  }
  // Returns after the script has printed "ready", so a capture cannot reach the bus before the
  // service does. That line is used up here, and the next one read is the first recorded call.
  void start_portal(const std::string& mode) {
    auto child = ChildProcess::spawn(
        {"/usr/bin/python3", {std::string(KIV_TEST_DATA) + "/fake_screenshot_portal.py", mode}});
    ASSERT_TRUE(child) << child.error().message;
    portal.emplace(std::move(*child));
    ASSERT_EQ(line(), "ready");
  }
  // Reads one byte at a time so nothing beyond the newline is consumed and the next call starts on
  // a fresh line. It blocks until a line is complete; at the end of the output it returns what it
  // has, possibly nothing.
  std::string line() {
    std::string text;
    char c;
    while (read(portal->stdout_pipe().get(), &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  // First among the members, so destroyed last: the script and the environment settings are gone
  // before the bus is.
  testkit::SecretServiceBus bus{testkit::SecretServiceBus::Keyring::none};
  std::optional<testkit::ScopedEnv> address;
  testkit::ScopedEnv session{"XDG_SESSION_TYPE", "wayland"};
  std::optional<ChildProcess> portal;
};

TEST_F(PortalScreenshot, AsksNonInteractivelyAndReturnsTheLocalPath) {
  start_portal("uri:file:///tmp/Screenshot%20one.png");
  auto shot = capture_screenshot();
  ASSERT_TRUE(shot) << shot.error();
  ASSERT_TRUE(*shot);
  EXPECT_EQ((*shot)->file_path, std::filesystem::path("/tmp/Screenshot one.png"));
  EXPECT_TRUE((*shot)->whole_screen);
  const std::string call = line();
  const std::string token = "kiv" + std::to_string(::getpid()) + "_";
  EXPECT_NE(call.find("/request/"), std::string::npos) << call;
  // Only the prefix is compared, since the number after it depends on earlier calls. The same
  // prefix must appear in the request path and in handle_token.
  EXPECT_NE(call.find("/" + token), std::string::npos) << call;
  EXPECT_NE(call.find("parent='' handle_token=" + token), std::string::npos) << call;
  EXPECT_NE(call.find(",interactive=False"), std::string::npos) << call;
}

TEST_F(PortalScreenshot, CancelFailureAndOddAnswers) {
  struct Case {
    const char* mode;
    const char* error;  // nullptr: cancelled, no error
  };
  // Code 1 is the user's cancel and counts as success without a picture; code 2, a reply lacking a
  // uri and a uri that is no file are errors with their own texts.
  const Case cases[] = {
      {"code:1", nullptr},
      {"code:2", "desktop portal: Screenshot failed"},
      {"no-uri", "desktop portal: no picture"},
      {"uri:https://example.com/a.png", "desktop portal: not a file: https://example.com/a.png"},
  };
  for (const Case& c : cases) {
    start_portal(c.mode);
    auto shot = capture_screenshot();
    if (c.error) {
      ASSERT_FALSE(shot) << c.mode;
      EXPECT_EQ(shot.error(), c.error);
    } else {
      ASSERT_TRUE(shot) << c.mode << ": " << shot.error();
      EXPECT_FALSE(*shot);
    }
    // Each case needs a script started in its own mode, so this one is dropped before the next
    // starts.
    portal.reset();
  }
}

// The portal's own refusal reaches the user in its own words, and a
// request that failed is left to the portal, not closed.
TEST_F(PortalScreenshot, RefusalsSayWhatThePortalSaidAndLeaveTheRequest) {
  start_portal("error:org.freedesktop.portal.Error.NotAllowed");
  auto refused = capture_screenshot();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "desktop portal: org.freedesktop.portal.Error.NotAllowed: not now");
  portal.reset();

  start_portal("code:2");
  ASSERT_FALSE(capture_screenshot());
  // The second capture also serves as an end mark: a Close for the first request would be printed
  // before this call, and reading a line for it alone could block forever.
  ASSERT_FALSE(capture_screenshot());
  // Both calls are seen one after the other, with no Close between them.
  EXPECT_NE(line().find("/request/"), std::string::npos);
  const std::string second = line();
  EXPECT_FALSE(second.starts_with("closed")) << second;
  EXPECT_NE(second.find("/request/"), std::string::npos) << second;
}

}  // namespace
}  // namespace kiv::os
