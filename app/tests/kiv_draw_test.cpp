// The draw window as a user meets it: opened by a second launch, a stroke
// dragged with the mouse, Ctrl+Enter, and a new note holding the PNG.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/child_process.h"
#include "base/run_child_process.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::testkit::run_x11_tool;

// The same binary serves as the long-running program and, started again with a flag, as the second
// launch that passes its request on.
const std::string kKiv = std::string(KIV_BUILD_DIR) + "/app/kiv";

// Changes the environment of the test process itself, so it has to run before the X server and kiv
// are started, and the changes stay in place for later tests. With WAYLAND_DISPLAY gone, a
// developer's own Wayland session cannot draw the windows away from the private X server.
void use_software_vulkan() {
  kiv::testkit::use_software_gpu();
  unsetenv("WAYLAND_DISPLAY");
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
}

// Searches subfolders too and returns the matches in no particular order. The ending is compared,
// case included, with the whole path as text.
std::vector<std::filesystem::path> files_ending(const std::filesystem::path& folder,
                                                std::string_view ending) {
  std::vector<std::filesystem::path> found;
  // The iterator below throws on a missing folder. An empty result instead lets callers poll
  // before kiv has created its vault.
  if (!std::filesystem::exists(folder)) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().string().ends_with(ending)) found.push_back(entry.path());
  return found;
}

// The vault also holds these two Markdown files, which are not notes. If they counted, the wait
// for a new note could end on one of them.
bool is_note(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return name != "SKILL.md" && name != "INDEX.md";
}

TEST(KivDraw, AStrokeSavedWithControlEnterBecomesANoteWithItsPng) {
  use_software_vulkan();
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  // Past the onboarding, so the first start opens the main window.
  home.write("config/Kiv/settings.json", R"({"onboardedBuild":"1"})");
  const std::string display = server->display();

  auto kiv = kiv::ChildProcess::spawn(kiv::testkit::ending_with_this_thread({kKiv, {}}));
  ASSERT_TRUE(kiv) << kiv.error().message;
  // With --sync, xdotool blocks until a window matches. The id it prints is kept for closing the
  // window at the end.
  auto main = run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(main) << main.error().message;

  const auto second = kiv::run_child_process(
      {.program = kKiv, .arguments = {"--draw"}, .time_limit = std::chrono::seconds(60)});
  ASSERT_TRUE(second.status.exited && second.status.code == 0) << second.stderr_bytes;
  // A visible window has laid out its canvas, so the stroke has room.
  auto found =
      run_x11_tool(display, "xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Draw$"});
  ASSERT_TRUE(found) << found.error().message;
  // xdotool prints one id per line; the first match is used.
  const std::string window = found->substr(0, found->find('\n'));
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"windowfocus", "--sync", window}));

  // The button stays down across the separate xdotool runs until the mouseup below, so the moves
  // between them form one stroke.
  ASSERT_TRUE(run_x11_tool(display, "xdotool",
                           {"mousemove", "--window", window, "200", "300", "mousedown", "1"}));
  // Six moves along a gentle slope: x = 220 gives y = 305, and x = 420 gives y = 355.
  for (int x = 220; x <= 420; x += 40)
    ASSERT_TRUE(run_x11_tool(
        display, "xdotool",
        {"mousemove", "--window", window, std::to_string(x), std::to_string(300 + (x - 200) / 4)}));
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"mouseup", "1"}));
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"key", "--window", window, "ctrl+Return"}));

  // The settings above name no vault path, so the notes are expected under the temporary HOME.
  const auto vault = home.path() / "Documents" / "Kiv";
  // The image is stored before the note that links it is written.
  std::vector<std::filesystem::path> pngs, notes;
  // 1500 tries with 20 ms pauses give kiv at least 30 seconds.
  for (int attempt = 0; attempt < 1500 && notes.empty(); ++attempt) {
    notes = files_ending(vault, ".md");
    std::erase_if(notes, [](const auto& path) { return !is_note(path); });
    if (notes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One look is enough here, since a note has already been seen.
  pngs = files_ending(vault / "attachments", ".png");
  ASSERT_EQ(pngs.size(), 1u);
  ASSERT_EQ(notes.size(), 1u);
  std::stringstream note;
  note << std::ifstream(notes[0]).rdbuf();
  EXPECT_THAT(note.str(), testing::HasSubstr(pngs[0].filename().string()));
  EXPECT_THAT(note.str(), testing::EndsWith("Drawing\n"));
  std::ifstream png(pngs[0], std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  // The first signature byte is not a letter; the three after it spell PNG.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");

  // std::stoul stops at the newline, so it reads the first id of the search output.
  ASSERT_TRUE(
      kiv::testkit::send_delete_window(display, static_cast<std::uint32_t>(std::stoul(*main))));
  const auto ended = kiv->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(ended);
}

// A PNG's pixel size, from its header.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::filesystem::path& path) {
  // The width is at bytes 16 to 19 and the height at 20 to 23, after the 8-byte signature and the
  // length and type of the first chunk. A file that cannot be opened leaves the buffer zeroed and
  // gives 0 by 0.
  std::ifstream png(path, std::ios::binary);
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), sizeof header);
  const auto at = [&](int i) {
    // Big-endian: 00 00 01 90 becomes 400. Widening before the shift keeps a high top byte from
    // overflowing a signed int.
    return std::uint32_t{header[i]} << 24 | std::uint32_t{header[i + 1]} << 16 |
           std::uint32_t{header[i + 2]} << 8 | std::uint32_t{header[i + 3]};
  };
  return {at(16), at(20)};
}

// "--annotate" covers the screen with its screenshot; the rectangle dragged
// there, and only it, becomes the annotate window's picture.
TEST(KivDraw, TheRegionDraggedOverTheScreenIsThePictureToAnnotate) {
  use_software_vulkan();
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  home.write("config/Kiv/settings.json", R"({"onboardedBuild":"1"})");
  const std::string display = server->display();
  // Counts the windows by the lines printed; a failed search counts as none.
  const auto visible = [&](const char* name) {
    auto found = run_x11_tool(display, "xdotool", {"search", "--onlyvisible", "--name", name});
    return found ? std::count(found->begin(), found->end(), '\n') : 0;
  };
  const auto eventually = [](const auto& done) {
    for (int attempt = 0; attempt < 1500; ++attempt) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };

  auto kiv = kiv::ChildProcess::spawn(kiv::testkit::ending_with_this_thread({kKiv, {}}));
  ASSERT_TRUE(kiv) << kiv.error().message;
  auto main = run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(main) << main.error().message;
  const auto second = kiv::run_child_process(
      {.program = kKiv, .arguments = {"--annotate"}, .time_limit = std::chrono::seconds(60)});
  ASSERT_TRUE(second.status.exited && second.status.code == 0) << second.stderr_bytes;
  // The capture window is titled as the main one.
  ASSERT_TRUE(eventually([&] { return visible("^Kiv$") == 2; }));
  std::this_thread::sleep_for(std::chrono::seconds(1));

  // Without --window these are screen coordinates. The drag runs from (300, 200) to (700, 500), as
  // 200 + 400 * 3 / 4 = 500, which marks out a 400 by 300 region.
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"mousemove", "300", "200", "mousedown", "1"}));
  for (int x = 400; x <= 700; x += 100)
    ASSERT_TRUE(
        run_x11_tool(display, "xdotool",
                     {"mousemove", std::to_string(x), std::to_string(200 + (x - 300) * 3 / 4)}));
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"mouseup", "1"}));
  ASSERT_TRUE(eventually([&] { return visible("^Annotate$") == 1; }));
  // Only the main window still has this title, so the capture window has gone by the time the
  // picture opens.
  EXPECT_EQ(visible("^Kiv$"), 1);

  // A stroke makes the picture worth saving; the note's image keeps the
  // picture's size.
  auto found =
      run_x11_tool(display, "xdotool", {"search", "--onlyvisible", "--name", "^Annotate$"});
  ASSERT_TRUE(found) << found.error().message;
  const std::string window = found->substr(0, found->find('\n'));
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"windowfocus", "--sync", window}));
  ASSERT_TRUE(run_x11_tool(display, "xdotool",
                           {"mousemove", "--window", window, "300", "300", "mousedown", "1"}));
  for (int x = 340; x <= 420; x += 40)
    ASSERT_TRUE(run_x11_tool(display, "xdotool",
                             {"mousemove", "--window", window, std::to_string(x), "320"}));
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"mouseup", "1"}));
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"key", "--window", window, "ctrl+Return"}));

  const auto attachments = home.path() / "Documents" / "Kiv" / "attachments";
  std::vector<std::filesystem::path> pngs;
  // The file can be listed before its header is written, so a height of zero means keep waiting.
  ASSERT_TRUE(eventually([&] {
    pngs = files_ending(attachments, ".png");
    return !pngs.empty() && png_size(pngs[0]).second != 0;
  }));
  // Exactly the dragged region, not the 1280 by 800 screen.
  EXPECT_EQ(png_size(pngs[0]), (std::pair<std::uint32_t, std::uint32_t>{400, 300}));

  ASSERT_TRUE(
      kiv::testkit::send_delete_window(display, static_cast<std::uint32_t>(std::stoul(*main))));
  ASSERT_TRUE(kiv->wait_for(std::chrono::seconds(30)));
}

}  // namespace
