// The running program on a private Xvfb lists the vault's note files, and a
// press on a card's mark writes the note back as done; a note opens from its
// card and from the palette, and a typed search closes it again; a deleted
// note comes back with undo, and the shortcut sheet opens and closes.

#include <gmock/gmock.h>
#include <array>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "base/child_process.h"
#include "oskel-render/clipboard_snapshot.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::testkit::run_x11_tool;

void write_png(const std::string& name, const kiv::testkit::WindowPixels& pixels) {
  auto png = oskel::encode_png({pixels.width, pixels.height, pixels.rgba});
  ASSERT_TRUE(png);
  std::ofstream(std::string(KIV_BUILD_DIR) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// The bodies of the vault's note files that contain `text`.
int notes_containing(const std::filesystem::path& vault, const std::string& text) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(vault)) {
    if (entry.path().extension() != ".md" || entry.path().filename() == "INDEX.md" ||
        entry.path().filename() == "SKILL.md")
      continue;
    std::ifstream file(entry.path());
    std::stringstream content;
    content << file.rdbuf();
    if (content.str().find(text) != std::string::npos) ++count;
  }
  return count;
}

// The running program over a vault of the test's own making, on a private
// X server, closed as a user closes it when the test ends.
class KivNoteList : public testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    unsetenv("WAYLAND_DISPLAY");
    auto server = kiv::testkit::XvfbServer::start("1280x800x24");
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
    setenv("HOME", m_home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_home.path() / "config").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    // See kiv_window_test: the software driver's allocations outlive exit.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }

  // Starts kiv over the notes written into `m_vault` so far and waits for its
  // main window.
  void launch() {
    const auto settings =
        m_home.write("settings.json", "{\"vaultPath\":\"" + m_vault.string() + "\"}");
    setenv("KIV_SETTINGS", settings.c_str(), 1);
    auto kiv = kiv::ChildProcess::spawn(
        kiv::testkit::ending_with_this_thread({std::string(KIV_BUILD_DIR) + "/app/kiv", {}}));
    unsetenv("KIV_SETTINGS");
    ASSERT_TRUE(kiv) << kiv.error().message;
    m_kiv.emplace(std::move(*kiv));
    auto found = run_x11_tool(display(), "xdotool", {"search", "--sync", "--name", "^Kiv$"});
    ASSERT_TRUE(found) << found.error().message;
    m_window = found->substr(0, found->find('\n'));
    m_id = static_cast<uint32_t>(std::stoul(m_window));
  }

  // Closing the window ends the program, and it ends well.
  void TearDown() override {
    if (!m_kiv || m_id == 0) return;
    EXPECT_TRUE(kiv::testkit::send_delete_window(display(), m_id));
    const auto status = m_kiv->wait_for(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->success());
  }

  const std::string& display() const { return m_server->display(); }

  std::optional<kiv::testkit::XvfbServer> m_server;
  kiv::testkit::TempFolder m_home;
  const std::filesystem::path m_vault = m_home.path() / "vault";
  std::optional<kiv::ChildProcess> m_kiv;
  std::string m_window;
  uint32_t m_id = 0;
};

TEST_F(KivNoteList, ListsTheVaultAndMarksANoteDoneFromItsCard) {
  m_home.write("vault/2026-12-17-abc123.md",
               "---\nid: abc123\ncreated: \"2026-12-17T10:00:00.000Z\"\n---\nAn earlier note\n");
  // What an earlier run's write cut short left: swept once stale, away from
  // the start of the window; a write still under way is left alone.
  const auto stale = m_home.write("vault/.2026-12-17-abc123.md.0123456789abcdef.tmp", "An ear");
  std::filesystem::last_write_time(
      stale, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
  const auto fresh = m_home.write("vault/.2026-12-17-abc123.md.fedcba9876543210.tmp", "An ear");

  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(eventually([&] {
    auto shown = kiv::testkit::capture_window(display(), m_id);
    return shown && shown->width == 360 && shown->height == 600;
  }));
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(stale); }));
  EXPECT_TRUE(std::filesystem::exists(fresh));

  // The mark circle of the listed note's card: a press marks the note done
  // in its file.
  ASSERT_TRUE(run_x11_tool(display(), "xdotool",
                           {"mousemove", "--window", m_window, "30", "97", "click", "1"}));
  EXPECT_TRUE(eventually([&] { return notes_containing(m_vault, "done: true") == 1; }));
  EXPECT_EQ(notes_containing(m_vault, "An earlier note"), 1);
  // A second press takes it back: the later write lands after the first.
  ASSERT_TRUE(run_x11_tool(display(), "xdotool",
                           {"mousemove", "--window", m_window, "30", "97", "click", "1"}));
  EXPECT_TRUE(eventually([&] { return notes_containing(m_vault, "done: true") == 0; }));
  EXPECT_EQ(notes_containing(m_vault, "An earlier note"), 1);
  if (auto shown = kiv::testkit::capture_window(display(), m_id))
    write_png("kiv_note_done.png", *shown);
}

TEST_F(KivNoteList, ClickingANoteWidensTheWindowToItsEditorAndTypingIsSaved) {
  m_home.write("vault/2026-12-17-abc123.md",
               "---\nid: abc123\ncreated: \"2026-12-17T10:00:00.000Z\"\n---\nShopping\n");

  ASSERT_NO_FATAL_FAILURE(launch());
  auto width_is = [&](std::uint32_t width) {
    return eventually([&] {
      auto shown = kiv::testkit::capture_window(display(), m_id);
      return shown && shown->width == width && shown->height == 600;
    });
  };
  ASSERT_TRUE(width_is(360));

  // A press on the card's title opens the note: the window grows by the
  // detail pane and remembers its narrow size.
  ASSERT_TRUE(run_x11_tool(display(), "xdotool",
                           {"mousemove", "--window", m_window, "200", "97", "click", "1"}));
  ASSERT_TRUE(width_is(757));
  EXPECT_EQ(kiv::testkit::read_file(m_home.path() / "config/Kiv/inbox-collapsed"), "360 600");

  // Typing into the editor (a press on its text, below the tags row) reaches
  // the note file after a pause.
  ASSERT_TRUE(run_x11_tool(display(), "xdotool",
                           {"mousemove", "--window", m_window, "420", "103", "click", "1"}));
  ASSERT_TRUE(run_x11_tool(display(), "xdotool", {"key", "ctrl+End"}));
  ASSERT_TRUE(run_x11_tool(display(), "xdotool", {"type", " and eggs"}));
  EXPECT_TRUE(eventually([&] { return notes_containing(m_vault, "Shopping and eggs") == 1; }));
  if (auto shown = kiv::testkit::capture_window(display(), m_id))
    write_png("kiv_note_editor.png", *shown);

  // Escape leaves the editor, a further Escape closes the note: the window
  // returns to its narrow size and the file is gone. (Keys wait for the next
  // frame, and on a loaded machine two presses can land in one frame and
  // both reach the editor, so Escape is pressed until the note closes.)
  ASSERT_TRUE(run_x11_tool(display(), "xdotool", {"key", "Escape"}));
  bool narrow = false;
  for (int press = 0; press < 5 && !narrow; ++press) {
    ASSERT_TRUE(run_x11_tool(display(), "xdotool", {"sleep", "0.4", "key", "Escape"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!narrow && std::chrono::steady_clock::now() < deadline) {
      auto shown = kiv::testkit::capture_window(display(), m_id);
      narrow = shown && shown->width == 360;
      if (!narrow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  EXPECT_TRUE(narrow);
  EXPECT_FALSE(std::filesystem::exists(m_home.path() / "config/Kiv/inbox-collapsed"));

  // Mod+K opens the palette; typing filters it and Enter opens the note.
  // (Without a window manager the window gets the keyboard focus, and with
  // it the modifier state, only when asked.)
  ASSERT_TRUE(run_x11_tool(display(), "xdotool", {"windowfocus", "--sync", m_window}));
  ASSERT_TRUE(run_x11_tool(display(), "xdotool",
                           {"key", "ctrl+k", "sleep", "0.5", "type", "--delay", "60", "shopping"}));
  if (auto shown = kiv::testkit::capture_window(display(), m_id))
    write_png("kiv_palette.png", *shown);
  ASSERT_TRUE(run_x11_tool(display(), "xdotool", {"sleep", "0.3", "key", "Return"}));
  EXPECT_TRUE(width_is(757));

  // Typing a search changes the list, which closes the open note.
  ASSERT_TRUE(run_x11_tool(display(), "xdotool",
                           {"key", "ctrl+f", "sleep", "0.5", "type", "--delay", "60", "shop"}));
  EXPECT_TRUE(width_is(360));
}

// A card dragged away leaves the window as a drag of its note (which no
// program here takes), not as a press: the note stays closed. A click
// afterwards still opens it.
TEST_F(KivNoteList, DraggingACardAwayDoesNotOpenItsNote) {
  m_home.write("vault/2026-12-17-abc123.md",
               "---\nid: abc123\ncreated: \"2026-12-17T10:00:00.000Z\"\n---\nShopping\n");

  ASSERT_NO_FATAL_FAILURE(launch());
  auto width_is = [&](std::uint32_t width) {
    return eventually([&] {
      auto shown = kiv::testkit::capture_window(display(), m_id);
      return shown && shown->width == width && shown->height == 600;
    });
  };
  ASSERT_TRUE(width_is(360));

  ASSERT_TRUE(run_x11_tool(display(), "xdotool",
                           {"mousemove", "--window", m_window, "200", "97", "mousedown", "1"}));
  // Along the card, so that the release lands on it again: only a drag
  // keeps it from counting as a press.
  for (int x = 210; x <= 290; x += 20) {
    ASSERT_TRUE(run_x11_tool(
        display(), "xdotool",
        {"sleep", "0.05", "mousemove", "--window", m_window, std::to_string(x), "97"}));
  }
  ASSERT_TRUE(run_x11_tool(display(), "xdotool", {"sleep", "0.1", "mouseup", "1"}));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  auto shown = kiv::testkit::capture_window(display(), m_id);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 360u);
  write_png("kiv_card_dragged.png", *shown);

  ASSERT_TRUE(run_x11_tool(display(), "xdotool",
                           {"mousemove", "--window", m_window, "200", "97", "click", "1"}));
  EXPECT_TRUE(width_is(757));
}

// Shift+click ranges from where the selection stood: after a click and an
// arrow key, two Shift+clicks mark from the note the arrow reached, and the
// archive key files exactly those notes away.
TEST_F(KivNoteList, AShiftClickAfterAnArrowRangesFromTheNoteTheArrowReached) {
  // Listed newest first: Note 4 at the top, Note 1 at the bottom.
  for (int n = 1; n <= 4; ++n) {
    const std::string day = std::to_string(10 + n);
    m_home.write("vault/2026-12-" + day + "-note0" + std::to_string(n) + ".md",
                 "---\nid: note0" + std::to_string(n) + "\ncreated: \"2026-12-" + day +
                     "T10:00:00.000Z\"\n---\nNote " + std::to_string(n) + "\n");
  }

  ASSERT_NO_FATAL_FAILURE(launch());
  auto width_is = [&](std::uint32_t width) {
    return eventually([&] {
      auto shown = kiv::testkit::capture_window(display(), m_id);
      return shown && shown->width == width;
    });
  };
  auto xdotool = [&](std::vector<std::string> arguments) {
    return run_x11_tool(display(), "xdotool", arguments).has_value();
  };
  auto archived = [&](int n) {
    std::ifstream file(
        m_vault / ("2026-12-" + std::to_string(10 + n) + "-note0" + std::to_string(n) + ".md"));
    std::stringstream content;
    content << file.rdbuf();
    return content.str().find("archived: true") != std::string::npos;
  };
  ASSERT_TRUE(width_is(360));

  // Rows 41 high, 47 apart, the first centred at y 104.
  auto row_y = [](int row) { return std::to_string(104 + 47 * row); };
  ASSERT_TRUE(xdotool({"mousemove", "--window", m_window, "200", row_y(0), "click", "1"}));
  ASSERT_TRUE(width_is(757));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", m_window}));
  ASSERT_TRUE(xdotool({"sleep", "0.4", "key", "Down", "sleep", "0.4"}));
  for (const int row : {3, 2}) {
    ASSERT_TRUE(xdotool({"mousemove", "--window", m_window, "200", row_y(row), "keydown", "shift",
                         "click", "1", "keyup", "shift", "sleep", "0.4"}));
  }
  // Note 3 (the arrow's) and Note 2 (the last Shift+click) are marked.
  ASSERT_TRUE(xdotool({"key", "e"}));
  EXPECT_TRUE(eventually([&] { return archived(3) && archived(2); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(archived(4));
  EXPECT_FALSE(archived(1));
  if (auto shown = kiv::testkit::capture_window(display(), m_id))
    write_png("kiv_shift_click_range.png", *shown);
}

}  // namespace

namespace {

// Pixels of two captures of one size that differ.
std::size_t pixels_apart(const kiv::testkit::WindowPixels& a, const kiv::testkit::WindowPixels& b) {
  if (a.width != b.width || a.height != b.height) return a.rgba.size() / 4;
  std::size_t apart = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
    apart +=
        a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
  return apart;
}

}  // namespace

TEST_F(KivNoteList, ADeletedNoteComesBackWithUndoAndTheShortcutSheetOpensAndCloses) {
  m_home.write("vault/2026-12-11-note01.md",
               "---\nid: note01\ncreated: \"2026-12-11T10:00:00.000Z\"\n---\nOlder note\n");
  m_home.write("vault/2026-12-12-note02.md",
               "---\nid: note02\ncreated: \"2026-12-12T10:00:00.000Z\"\n---\nShopping list\n");

  ASSERT_NO_FATAL_FAILURE(launch());
  auto xdotool = [&](std::vector<std::string> arguments) {
    return run_x11_tool(display(), "xdotool", arguments).has_value();
  };
  auto capture = [&] { return kiv::testkit::capture_window(display(), m_id); };
  ASSERT_TRUE(eventually([&] {
    auto shown = capture();
    return shown && shown->width == 360;
  }));
  ASSERT_TRUE(eventually([&] { return notes_containing(m_vault, "Shopping list") == 1; }));

  // The sheet covers the list, and Escape gives the list back as it was.
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", m_window}));
  ASSERT_TRUE(xdotool({"mousemove", "--window", m_window, "200", "104", "sleep", "0.6"}));
  auto before = capture();
  ASSERT_TRUE(before);
  ASSERT_TRUE(xdotool({"key", "question"}));
  EXPECT_TRUE(eventually([&] {
    auto shown = capture();
    return shown && pixels_apart(*shown, *before) > 20'000;
  }));
  if (auto shown = capture()) write_png("kiv_shortcut_sheet.png", *shown);
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  // The caret of a focused field may blink meanwhile: a few pixels at most.
  EXPECT_TRUE(eventually([&] {
    auto shown = capture();
    return shown && pixels_apart(*shown, *before) < 400;
  }));

  // Chosen on its card, the newest note goes with Mod+Backspace and its file
  // leaves the vault; Mod+Z puts the same file back.
  const auto file = m_vault / "2026-12-12-note02.md";
  ASSERT_TRUE(xdotool({"mousemove", "--window", m_window, "200", "104", "click", "1"}));
  ASSERT_TRUE(eventually([&] {
    auto shown = capture();
    return shown && shown->width == 757;
  }));
  ASSERT_TRUE(xdotool({"sleep", "0.4", "key", "ctrl+BackSpace"}));
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(file); }));
  EXPECT_EQ(notes_containing(m_vault, "Older note"), 1);
  ASSERT_TRUE(xdotool({"sleep", "0.4", "key", "ctrl+z"}));
  EXPECT_TRUE(eventually([&] { return notes_containing(m_vault, "Shopping list") == 1; }));
  EXPECT_TRUE(std::filesystem::exists(file));

  // Open again, the note is pinned by its toolbar's pin and filed by the
  // section chip's picker into a section typed there.
  const auto on_disk = [&] {
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  };
  ASSERT_TRUE(eventually([&] {
    auto shown = capture();
    return shown && shown->width == 360;
  }));
  ASSERT_TRUE(xdotool({"mousemove", "--window", m_window, "200", "104", "click", "1"}));
  ASSERT_TRUE(eventually([&] {
    auto shown = capture();
    return shown && shown->width == 757;
  }));
  ASSERT_TRUE(
      xdotool({"sleep", "0.4", "mousemove", "--window", m_window, "404", "26", "click", "1"}));
  EXPECT_TRUE(eventually([&] { return on_disk().find("pin: true") != std::string::npos; }));
  ASSERT_TRUE(xdotool({"sleep", "0.4", "mousemove", "--window", m_window, "473", "64", "click", "1",
                       "sleep", "0.6"}));
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "Groceries"}));
  ASSERT_TRUE(xdotool({"sleep", "0.3", "key", "Return"}));
  EXPECT_TRUE(eventually([&] {
    const std::string text = on_disk();
    const auto at = text.find("section: ");
    return at != std::string::npos && text.find("roceries", at) != std::string::npos;
  })) << on_disk();
  // Filing closes the picker: where its list stood, the pane's plain
  // background shows again.
  EXPECT_TRUE(eventually([&] {
    auto shown = capture();
    if (!shown || shown->width != 757) return false;
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
      const std::size_t i = (static_cast<std::size_t>(y) * shown->width + x) * 4;
      return std::array{shown->rgba[i], shown->rgba[i + 1], shown->rgba[i + 2]};
    };
    return at(600, 120) == at(600, 300) && at(600, 94) == at(600, 300);
  }));
  if (auto shown = capture()) write_png("kiv_pinned_and_filed.png", *shown);
}
