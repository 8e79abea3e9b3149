// The panels in the running program on a private Xvfb: a second
// `kiv --note` opens the quick note, typed text and Enter put a note into
// the vault, and a text left by Escape is still there when the panel opens
// again; a Markdown file outside the vault opens in the file window, where
// typing is saved to the file, keeping its permissions, and by a quit that
// comes before the save pause, the Markdown keys shape lists, and Ctrl+0
// widens it for the note list.

#include <gmock/gmock.h>

#include <csignal>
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

const std::string kKiv = std::string(KIV_BUILD_DIR) + "/app/kiv";

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// The texts of the vault's note files.
std::vector<std::string> note_files(const std::filesystem::path& vault) {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(vault)) {
    const std::string name = entry.path().filename();
    if (entry.path().extension() != ".md" || name == "INDEX.md" || name == "SKILL.md") continue;
    std::ifstream file(entry.path());
    std::stringstream content;
    content << file.rdbuf();
    texts.push_back(content.str());
  }
  return texts;
}

struct QuickNote {
  std::string display;

  // A second kiv hands "--note" over; the panel shows and takes the focus.
  std::string open() {
    const auto second = kiv::run_child_process(
        {.program = kKiv, .arguments = {"--note"}, .time_limit = std::chrono::seconds(60)});
    EXPECT_TRUE(second.status.exited && second.status.code == 0) << second.stderr_bytes;
    auto found = run_x11_tool(display, "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^Quick Note$"});
    EXPECT_TRUE(found);
    if (!found) return "";
    std::string id = found->substr(0, found->find('\n'));
    EXPECT_TRUE(run_x11_tool(display, "xdotool", {"windowfocus", "--sync", id}));
    return id;
  }
  bool shown() const {
    auto found =
        run_x11_tool(display, "xdotool", {"search", "--onlyvisible", "--name", "^Quick Note$"});
    return found && !found->empty();
  }
  void keys(std::initializer_list<std::string> arguments) const {
    std::vector<std::string> all(arguments);
    ASSERT_TRUE(run_x11_tool(display, "xdotool", all));
  }
};

// A home with an empty vault, its settings named by KIV_SETTINGS, and the
// software Vulkan driver.
std::filesystem::path prepare_home(const kiv::testkit::TempFolder& home) {
  kiv::testkit::use_software_gpu();
  unsetenv("WAYLAND_DISPLAY");
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  // See kiv_window_test: the software driver's allocations outlive exit.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const auto vault = home.path() / "vault";
  std::filesystem::create_directories(vault);
  const auto settings = home.write("settings.json", "{\"vaultPath\":\"" + vault.string() + "\"}");
  setenv("KIV_SETTINGS", settings.c_str(), 1);
  return vault;
}

TEST(KivQuickNote, EnterSavesTheNoteAndEscapeKeepsTheTextForNextTime) {
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  const auto vault = prepare_home(home);

  auto kiv = kiv::ChildProcess::spawn({kKiv, {}});
  ASSERT_TRUE(kiv) << kiv.error().message;
  auto main = run_x11_tool(server->display(), "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(main) << main.error().message;
  QuickNote panel{server->display()};

  // Escape closes the panel; what was typed waits for the next opening.
  panel.open();
  panel.keys({"type", "--delay", "20", "Buy milk"});
  panel.keys({"key", "Escape"});
  EXPECT_TRUE(eventually([&] { return !panel.shown(); }));
  EXPECT_TRUE(note_files(vault).empty());

  panel.open();
  panel.keys({"type", "--delay", "20", " and eggs"});
  panel.keys({"key", "Return"});
  EXPECT_TRUE(eventually([&] { return note_files(vault).size() == 1; }));
  const auto notes = note_files(vault);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], testing::HasSubstr("\nBuy milk and eggs"));
  EXPECT_THAT(notes[0], testing::HasSubstr("source: note"));
  EXPECT_TRUE(eventually([&] { return !panel.shown(); }));

  ASSERT_TRUE(kiv::testkit::send_delete_window(server->display(),
                                               static_cast<std::uint32_t>(std::stoul(*main))));
  const auto status = kiv->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
  unsetenv("KIV_SETTINGS");
}

// The main window and the file window carry the same title; the file window
// is the one 747 points wide.
std::string file_window(const std::string& display) {
  auto found = run_x11_tool(display, "xdotool", {"search", "--onlyvisible", "--name", "^Kiv$"});
  if (!found) return "";
  std::istringstream ids(*found);
  for (std::string id; std::getline(ids, id);) {
    auto shown = kiv::testkit::capture_window(display, static_cast<std::uint32_t>(std::stoul(id)));
    if (shown && shown->width == 747) return id;
  }
  return "";
}

TEST(KivFileWindow, AFileGivenWithALaunchFlagOpensBesideWhatTheFlagOpens) {
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  prepare_home(home);
  const auto file = home.write("docs/plan.md", "# Plan\n");

  auto kiv = kiv::ChildProcess::spawn({kKiv, {"--note", file.string()}});
  ASSERT_TRUE(kiv) << kiv.error().message;
  const QuickNote panel{server->display()};
  EXPECT_TRUE(eventually([&] { return panel.shown(); }));
  EXPECT_TRUE(eventually([&] { return !file_window(server->display()).empty(); }));
  kiv->kill_and_wait();
  unsetenv("KIV_SETTINGS");
}

TEST(KivFileWindow, TypingIsSavedToTheFileKeepingItsPermissions) {
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  prepare_home(home);
  const auto file = home.write("docs/plan.md", "# Plan\n", 0600);

  auto kiv = kiv::ChildProcess::spawn({kKiv, {file.string()}});
  ASSERT_TRUE(kiv) << kiv.error().message;
  std::string window;
  ASSERT_TRUE(eventually([&] { return !(window = file_window(server->display())).empty(); }));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"windowfocus", "--sync", window}));
  // A press below the text puts the caret in the editor.
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool",
                           {"mousemove", "--window", window, "300", "400", "click", "1"}));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"type", "--delay", "20", "Pack light"}));
  EXPECT_TRUE(eventually([&] {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str() == "# Plan\nPack light";
  }));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  kiv->kill_and_wait();
  unsetenv("KIV_SETTINGS");
}

// Quitting (SIGTERM runs the quit action) well before the file window's own
// save pause has passed still writes what was typed into the file.
TEST(KivFileWindow, QuittingRightAfterTypingSavesTheFile) {
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  prepare_home(home);
  const auto file = home.write("docs/plan.md", "# Plan\n");

  auto kiv = kiv::ChildProcess::spawn({kKiv, {file.string()}});
  ASSERT_TRUE(kiv) << kiv.error().message;
  std::string window;
  ASSERT_TRUE(eventually([&] { return !(window = file_window(server->display())).empty(); }));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"windowfocus", "--sync", window}));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool",
                           {"mousemove", "--window", window, "300", "400", "click", "1"}));
  // Let the click place the caret first, so the keys land in the editor.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"type", "--delay", "20", "Pack"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ::kill(kiv->pid(), SIGTERM);
  const auto ended = kiv->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->exited && ended->code == 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // Keys still on their way when the quit came may be missing; the first is
  // the editor's by then.
  EXPECT_THAT(text.str(), ::testing::StartsWith("# Plan\nP"));
  unsetenv("KIV_SETTINGS");
}

// A text file that lies beside the notes but is not one of them is still a
// file to edit.
TEST(KivFileWindow, AFileBesideTheNotesThatIsNoNoteOpensInTheFileWindow) {
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  const auto vault = prepare_home(home);
  const auto file = home.write("vault/README.md", "# Read me\n", 0600);

  auto kiv = kiv::ChildProcess::spawn({kKiv, {file.string()}});
  ASSERT_TRUE(kiv) << kiv.error().message;
  std::string window;
  ASSERT_TRUE(eventually([&] { return !(window = file_window(server->display())).empty(); }));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"windowfocus", "--sync", window}));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool",
                           {"mousemove", "--window", window, "300", "400", "click", "1"}));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"type", "--delay", "20", "Be kind"}));
  EXPECT_TRUE(eventually([&] {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str() == "# Read me\nBe kind";
  }));
  EXPECT_EQ(note_files(vault).size(), 1u);  // the file itself: no note was made of it

  kiv->kill_and_wait();
  unsetenv("KIV_SETTINGS");
}

// The Markdown keys in the file window, read back from disk: Enter goes on
// with the list, Tab indents the item, Shift+Tab takes it back, and Tab on
// a line with nothing to indent keeps the keyboard in the editor, so the
// next letters land in the file.
TEST(KivFileWindow, EnterAndTabShapeTheListAndTheKeyboardStaysInTheEditor) {
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  prepare_home(home);
  const auto file = home.write("docs/list.md", "- milk", 0600);

  auto kiv = kiv::ChildProcess::spawn({kKiv, {file.string()}});
  ASSERT_TRUE(kiv) << kiv.error().message;
  std::string window;
  ASSERT_TRUE(eventually([&] { return !(window = file_window(server->display())).empty(); }));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"windowfocus", "--sync", window}));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool",
                           {"mousemove", "--window", window, "300", "400", "click", "1"}));
  const auto read = [&] {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const auto keys = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"key", "--delay", "60"});
    ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", arguments));
  };
  ASSERT_NO_FATAL_FAILURE(keys({"ctrl+End", "Return"}));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"type", "--delay", "40", "eggs"}));
  ASSERT_NO_FATAL_FAILURE(keys({"Tab"}));
  EXPECT_TRUE(eventually([&] { return read() == "- milk\n    - eggs"; })) << read();
  ASSERT_NO_FATAL_FAILURE(keys({"shift+Tab", "Return", "Return"}));
  // The empty item has ended the list; a Shift+Tab on the bare line below
  // has nothing to take back and changes nothing.
  ASSERT_NO_FATAL_FAILURE(keys({"shift+Tab"}));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"type", "--delay", "40", "bread"}));
  EXPECT_TRUE(eventually([&] { return read() == "- milk\n- eggs\nbread"; })) << read();

  kiv->kill_and_wait();
  unsetenv("KIV_SETTINGS");
}

// Ctrl+0 brings the note list in beside the editor: the window widens by
// the list's 300 points and its 7-point divider, and narrows back when the
// list goes again.
TEST(KivFileWindow, CtrlZeroWidensTheWindowByTheNoteListAndBack) {
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  prepare_home(home);
  const auto file = home.write("docs/plan.md", "# Plan\n");

  auto kiv = kiv::ChildProcess::spawn({kKiv, {file.string()}});
  ASSERT_TRUE(kiv) << kiv.error().message;
  std::string window;
  ASSERT_TRUE(eventually([&] { return !(window = file_window(server->display())).empty(); }));
  const auto id = static_cast<std::uint32_t>(std::stoul(window));
  auto hints = run_x11_tool(server->display(), "xprop", {"-id", window, "WM_NORMAL_HINTS"});
  ASSERT_TRUE(hints);
  EXPECT_THAT(*hints, ::testing::HasSubstr("minimum size: 320 by 320"));
  const auto width_is = [&](std::uint32_t wanted) {
    return eventually([&] {
      auto shown = kiv::testkit::capture_window(server->display(), id);
      return shown && shown->width == wanted;
    });
  };
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"windowfocus", "--sync", window}));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"key", "ctrl+0"}));
  EXPECT_TRUE(width_is(747 + 7 + 300));
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"key", "ctrl+0"}));
  EXPECT_TRUE(width_is(747));

  kiv->kill_and_wait();
  unsetenv("KIV_SETTINGS");
}

}  // namespace
