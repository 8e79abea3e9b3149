/*
 * Puts dictated text into the focused window and gives the clipboard back afterwards. On X11 the
 * text goes through the clipboard and a synthetic Ctrl+V, watched by a window that logs its keys,
 * and the old contents return later. Under Wayland the text is piped to wtype, tried first with a
 * recording script and then with the real program on a private sway. Where no paste takes place,
 * the text is left on the clipboard. The fixture keeps a second clipboard object to act as another
 * program, and checks with xclip what others would read.
 */
#include "kiv-os/text_insertion.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "kiv-os/clipboard_paste.h"
#include "kiv-os/display_session.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "wayland_testkit/sway.h"
#include "window/clipboard.h"
#include "x11_testkit/xvfb.h"

namespace kiv::os {
namespace {

using std::chrono::milliseconds;

// A focused window on its own connection that records the key events it
// gets as "press Control_L", "release v" and so on.
class KeyLogWindow {
 public:
  // A null display name means $DISPLAY, so the server must be running before a window is made.
  KeyLogWindow() {
    m_connection = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    xcb_map_window(m_connection, m_window);
    // The focus is set by hand, since Xvfb runs no window manager that would give it to a new
    // window.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    // The reply is not used; waiting for it proves that the server has handled the map and focus
    // requests before it, so keys sent over another connection find the window focused.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  }
  ~KeyLogWindow() { xcb_disconnect(m_connection); }
  // A copy would share the connection and close it a second time.
  KeyLogWindow(const KeyLogWindow&) = delete;
  KeyLogWindow& operator=(const KeyLogWindow&) = delete;

  // The key events that arrived, waiting up to 10 s for `count` of them.
  std::vector<std::string> keys(std::size_t count) {
    // At the deadline it returns what has arrived so far, so missing keys appear as a failed
    // comparison instead of a hang.
    std::vector<std::string> logged;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (logged.size() < count && std::chrono::steady_clock::now() < deadline) {
      xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
      if (!event) {
        // Sleeps on the socket for at most 100 ms at a time, so the deadline is looked at again
        // even when nothing arrives.
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, 100);
        continue;
      }
      // The top bit marks events made with SendEvent; masking it off lets those count like real
      // ones.
      const std::uint8_t type = event->response_type & 0x7F;
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        // Press and release events have the same layout, so one cast serves both.
        const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        logged.push_back(std::string(type == XCB_KEY_PRESS ? "press " : "release ") +
                         keysym_name(key->detail));
      }
      // xcb hands over events allocated with malloc, and the receiver has to free them.
      std::free(event);
    }
    return logged;
  }

 private:
  // Keycodes depend on the keyboard layout, so the server's current mapping is asked for the key's
  // first symbol. Other keys are logged by number, and 0 also stands for a failed request.
  std::string keysym_name(xcb_keycode_t keycode) {
    auto* reply = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, keycode, 1), nullptr);
    const xcb_keysym_t keysym = reply ? xcb_get_keyboard_mapping_keysyms(reply)[0] : 0;
    std::free(reply);
    if (keysym == 0xffe3) return "Control_L";
    if (keysym == 0x76) return "v";
    return std::to_string(keysym);
  }

  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_window = 0;
};

class TextInsertionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
    auto clipboard = window::SystemClipboard::open();
    ASSERT_TRUE(clipboard) << clipboard.error().message;
    m_user = std::move(*clipboard);
  }
  // The quiet time is global; reset here, a value set by one test cannot satisfy or disturb the
  // next.
  void TearDown() override { synthetic_key_quiet_until_ms = 0; }

  // What another program reads from the clipboard now.
  std::string xclip_text() {
    // A separate process does the reading, so the text must really be served through the X server.
    // A failure comes back in angle brackets and thus never passes for an empty clipboard.
    auto text =
        testkit::run_x11_tool(m_server->display(), "xclip", {"-selection", "clipboard", "-o"});
    return text ? *text : "<" + text.error().message + ">";
  }
  // Waits (up to 10 s) until another program reads `expected`.
  std::string xclip_text_when(const std::string& expected) {
    // The restore happens some time after the paste, so a single read could come too early. The
    // last text read is returned, which makes a failure show what was there instead.
    std::string text;
    for (int attempt = 0; attempt < 100; ++attempt) {
      text = xclip_text();
      if (text == expected) break;
      std::this_thread::sleep_for(milliseconds(100));
    }
    return text;
  }
  // Copies as the user would, from a program of its own.
  void user_copies(std::string text) {
    window::ClipboardOffer offer;
    offer.text = std::move(text);
    ASSERT_TRUE(m_user->write(std::move(offer)));
  }

  testkit::ScopedEnv m_wayland{"WAYLAND_DISPLAY", nullptr};
  testkit::ScopedEnv m_session{"XDG_SESSION_TYPE", "x11"};
  // Declared before m_user, so the clipboard object is gone before its server stops.
  std::optional<testkit::XvfbServer> m_server;
  std::unique_ptr<window::SystemClipboard> m_user;
};

TEST_F(TextInsertionTest, XtestPastesIntoTheFocusedWindowAndRestoresTheClipboard) {
  // Made before the insertion so that it already holds the focus when the keys are sent.
  KeyLogWindow window;
  user_copies("previous text");
  ASSERT_TRUE(text_insertion_backend());

  auto outcome = spawn_text_insertion("dictated words", true);
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_EQ(*outcome, InsertOutcome::Pasted);
  // Control has to enclose the whole stroke of v; if it were released first, the window could see
  // a plain v.
  EXPECT_EQ(window.keys(4), (std::vector<std::string>{"press Control_L", "press v", "release v",
                                                      "release Control_L"}));
  // The insertion leaves a time until which its own key events are to be disregarded; 0 would mean
  // that none was set.
  EXPECT_GT(synthetic_key_quiet_until_ms.load(), 0u);
  EXPECT_EQ(xclip_text_when("previous text"), "previous text");
}

TEST_F(TextInsertionTest, BlankTextLeavesTheClipboardAlone) {
  user_copies("kept");
  // The ideographic space U+3000 counts as blank too, so nothing is written and the user's copy
  // survives.
  auto outcome = spawn_text_insertion(" \n\t\u3000 ", true);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, InsertOutcome::Empty);
  EXPECT_EQ(xclip_text(), "kept");
}

TEST_F(TextInsertionTest, WithoutAPasteTheTextStaysCopied) {
  user_copies("old");
  auto outcome = spawn_text_insertion("  only copied ", false);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, InsertOutcome::Copied);
  // The blanks at both ends are kept: blankness decides only whether to insert, and does not trim
  // the text.
  EXPECT_EQ(xclip_text(), "  only copied ");
}

TEST_F(TextInsertionTest, RestoreKeepsACopyMadeMeanwhile) {
  user_copies("before");
  ClipboardSnapshot snapshot = clipboard_save();
  ASSERT_TRUE(clipboard_set_text("dictated"));
  // Taken after the write, it identifies the text that the restore may replace. Any other
  // fingerprint at restore time means that someone has copied since.
  const std::uint64_t fingerprint = clipboard_text_fingerprint();
  EXPECT_EQ(fingerprint, clipboard_fingerprint_of("dictated"));
  user_copies("copied by the user");
  // The clipboard no longer matches the fingerprint, so the snapshot is not written and the user's
  // newer copy stays.
  restore_clipboard_later(snapshot, fingerprint, milliseconds(0));
  EXPECT_EQ(xclip_text(), "copied by the user");

  // The same text copied again counts as unchanged: the old contents return.
  user_copies("dictated");
  restore_clipboard_later(snapshot, fingerprint, milliseconds(0));
  EXPECT_EQ(xclip_text(), "before");
}

TEST_F(TextInsertionTest, RestoreBringsBackCopiedFilesAndHtml) {
  testkit::TempFolder folder;
  const std::string file = folder.write("copied.txt", "x").string();
  window::ClipboardOffer offer;
  offer.text = "plain";
  offer.html = "<b>bold</b>";
  offer.files = {file};
  ASSERT_TRUE(m_user->write(std::move(offer)));
  ClipboardSnapshot snapshot = clipboard_save();
  // All three formats were saved; the flag would tell that something could not be kept.
  EXPECT_FALSE(snapshot.incomplete);
  ASSERT_TRUE(clipboard_set_text("dictated"));
  restore_clipboard_later(snapshot, clipboard_text_fingerprint(), milliseconds(0));

  auto files = m_user->read_files();
  ASSERT_TRUE(files) << files.error().message;
  EXPECT_EQ(*files, std::vector<std::string>{file});
  auto html = m_user->read_html();
  ASSERT_TRUE(html);
  // Looks for the fragment inside the result, as the HTML may come back with other markup around
  // it.
  EXPECT_NE(html->find("<b>bold</b>"), std::string::npos);
  EXPECT_EQ(xclip_text(), "plain");
}

TEST_F(TextInsertionTest, AnEmptyClipboardIsClearedAgainAndTrailingNulsDrop) {
  // A new server's clipboard has no owner, so the snapshot has no items. Restoring that must
  // remove the dictated text, not leave it because there is nothing to write.
  ClipboardSnapshot empty = clipboard_save();
  EXPECT_TRUE(empty.items.empty());
  ASSERT_TRUE(clipboard_set_text("dictated"));
  restore_clipboard_later(empty, clipboard_text_fingerprint(), milliseconds(0));
  EXPECT_FALSE(m_user->read_text());

  ClipboardSnapshot with_nuls;
  // The explicit length keeps both NULs in the string; without it the literal would end at "text"
  // and the trimming would go untested.
  with_nuls.items.push_back({{kClipboardText, std::string("text\0\0", 6)}});
  ASSERT_TRUE(clipboard_write_snapshot(with_nuls));
  EXPECT_EQ(xclip_text(), "text");
}

TEST_F(TextInsertionTest, PicturesMustDecode) {
  auto refused = copy_image_to_clipboard({1, 2, 3});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "couldn't read the picture");
  user_copies("still here");
  // No bytes at all is not a decoding error: the call succeeds and clears the clipboard, so the
  // text copied just before is gone.
  EXPECT_TRUE(copy_image_to_clipboard({}));
  EXPECT_FALSE(m_user->read_text());
}

// A stand-in wtype that records its arguments and input.
class WtypeTest : public TextInsertionTest {
 protected:
  // Writes a script that logs each argument followed by "|", then its input, and exits with the
  // given status. Its folder goes first in PATH to be found ahead of an installed wtype, so this
  // must run before the insertion. Returns the stem of the two log names.
  std::filesystem::path fake_wtype(int status) {
    const auto log = m_folder.path() / "log";
    m_folder.write("bin/wtype",
                   "#!/bin/sh\nprintf '%s|' \"$@\" > '" + log.string() + ".args'\ncat > '" +
                       log.string() + ".input'\nexit " + std::to_string(status) + "\n",
                   0755);
    const char* old = std::getenv("PATH");
    const std::string path = (m_folder.path() / "bin").string() + ":" + (old ? old : "/usr/bin");
    m_path.emplace("PATH", path.c_str());
    return log;
  }
  testkit::TempFolder m_folder;
  // Built after the base class's m_wayland, so this value is the one in force; it is also undone
  // first, so the settings unwind in order.
  testkit::ScopedEnv m_wayland_set{"WAYLAND_DISPLAY", ""};
  // No portal answers, so wtype is the route.
  testkit::ScopedEnv m_no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
  std::optional<testkit::ScopedEnv> m_path;
};

TEST_F(WtypeTest, TheTextGoesOnStandardInputNeverOnTheCommandLine) {
  const auto log = fake_wtype(0);
  ASSERT_TRUE(is_wayland_session());
  ASSERT_TRUE(text_insertion_backend());
  // The text begins like an option on purpose: as an argument, "-n" could be taken for a switch,
  // and other users could see the words in the process list.
  auto outcome = spawn_text_insertion("-n my secret", true);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, InsertOutcome::Pasted);
  // The single argument "-" tells wtype to read what it types from standard input.
  EXPECT_EQ(testkit::read_file(log.string() + ".args"), "-|");
  EXPECT_EQ(testkit::read_file(log.string() + ".input"), "-n my secret");
}

TEST_F(WtypeTest, AFailingWtypeLeavesTheTextCopied) {
  fake_wtype(1);
  auto outcome = spawn_text_insertion("words", true);
  ASSERT_TRUE(outcome);
  // The exit status 1 turns the paste into a plain copy, and the old contents are not put back, so
  // the user can still paste the words by hand.
  EXPECT_EQ(*outcome, InsertOutcome::Copied);
  EXPECT_EQ(xclip_text(), "words");
}

// A focused Wayland window under a private sway: wev, whose log of the
// keys it gets is read back as the characters typed.
class WevWindow {
 public:
  // The exec replaces the shell, and stdbuf in turn becomes wev, so killing this process reaches
  // wev itself.
  explicit WevWindow(std::filesystem::path log) : m_log(std::move(log)) {
    // Line-buffered, so the log grows as keys arrive.
    auto child = ChildProcess::spawn({"sh",
                                      {"-c", "exec stdbuf -oL wev > '" + m_log.string() + "'"},
                                      StdioMode::null,
                                      StdioMode::null,
                                      StdioMode::null});
    // A constructor cannot use ASSERT, which returns from the function; so a failed start is
    // recorded here and m_process stays empty.
    EXPECT_TRUE(child) << child.error().message;
    if (child) m_process.emplace(std::move(*child));
  }
  ~WevWindow() {
    if (m_process) m_process->kill_and_wait();
  }
  WevWindow(const WevWindow&) = delete;
  WevWindow& operator=(const WevWindow&) = delete;

  // True once the window is on screen (wev logs its surface's configure).
  bool shown() { return read().find("configure") != std::string::npos; }

  // True once the keyboard has entered the window: keys sent before that
  // go nowhere, and a loaded machine can map the window well before it.
  bool focused() {
    std::istringstream lines(read());
    std::string line;
    while (std::getline(lines, line)) {
      // Both words must be on the same line, because wev also logs enter events for the pointer.
      if (line.find("wl_keyboard") != std::string::npos && line.find("enter") != std::string::npos)
        return true;
    }
    return false;
  }

  // The characters of the pressed keys: wev writes a "(pressed)" line, then
  // one "utf8: 'X'" line per key symbol.
  std::string typed() {
    std::istringstream lines(read());
    std::string line;
    std::string out;
    bool pressed = false;
    while (std::getline(lines, line)) {
      if (line.find("(pressed)") != std::string::npos) {
        pressed = true;
        continue;
      }
      const auto at = line.find("utf8: '");
      // Only the first utf8 line after a press is taken; clearing the flag below keeps the lines
      // of key releases out.
      if (!pressed || at == std::string::npos) continue;
      // Skips the 7 characters of "utf8: '". Cutting at the last quote turns "h'" into "h", and
      // would keep an apostrophe that was itself typed.
      const std::string rest = line.substr(at + 7);
      out += rest.substr(0, rest.rfind('\''));
      pressed = false;
    }
    return out;
  }

  std::string log_text() { return read(); }

 private:
  // Reads the whole log anew on each call; before wev has created it the result is empty, so the
  // checks above simply say no.
  std::string read() {
    std::ifstream file(m_log);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  std::filesystem::path m_log;
  std::optional<ChildProcess> m_process;
};

// The real wtype on a compositor without a remote-desktop portal.
TEST(WtypeOnSway, TypesTheTextIntoTheFocusedWindow) {
  // Declared before the compositor, so the old environment comes back only after sway has gone.
  testkit::ScopedEnv no_x11{"DISPLAY", nullptr};
  testkit::ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
  testkit::ScopedEnv session{"XDG_SESSION_TYPE", "wayland"};
  testkit::ScopedEnv no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
  auto sway = testkit::SwayServer::start();
  ASSERT_TRUE(sway) << sway.error().message;
  testkit::TempFolder folder;
  // A headless compositor has no keyboard until a virtual one joins the
  // seat, and keys typed while the window is still being given the
  // keyboard are lost; an idle wtype holds one there for the whole test.
  auto keyboard = ChildProcess::spawn(
      {"wtype", {"-s", "60000"}, StdioMode::null, StdioMode::null, StdioMode::null});
  // Its 60000 ms of sleep outlast the 20 s allowed for the window and the 5 s of polling at the
  // end.
  ASSERT_TRUE(keyboard) << keyboard.error().message;
  WevWindow window(folder.path() / "wev.log");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(window.shown() && window.focused()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(20));
  // Checked apart from the focus, so a failure tells whether the window never appeared or never
  // got the keyboard.
  ASSERT_TRUE(window.shown());
  ASSERT_TRUE(window.focused()) << window.log_text();

  ASSERT_TRUE(is_wayland_session());
  ASSERT_TRUE(text_insertion_backend());
  // The accented letters show that characters beyond ASCII arrive whole.
  auto outcome = spawn_text_insertion("h\u00e9llo w\u00f6rld", true);
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_EQ(*outcome, InsertOutcome::Pasted);
  std::string typed;
  // The log trails behind the typing, so it is read again every 50 ms until the text is complete,
  // at most 100 times.
  for (int attempt = 0; attempt < 100 && typed != "h\u00e9llo w\u00f6rld"; ++attempt) {
    typed = window.typed();
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_EQ(typed, "h\u00e9llo w\u00f6rld");
  // The idle wtype would otherwise sleep on for the rest of its minute.
  keyboard->kill_and_wait();
}

}  // namespace
}  // namespace kiv::os
