/*
 * Captures the primary selection, together with the window it came from, on a private Xvfb server.
 * The fixture starts the server, opens a connection for writing window properties, and keeps a
 * clipboard object alive as the selection's owner. Tests first describe the active window, then
 * select something, then call the capture and look at which kind of outcome it holds. A global
 * flag marks a capture in progress, and the last test raises it by hand to see other reads
 * refused. Title cleaning is tested on its own at the top, without a server.
 */
#include "kiv-os/selection_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "base/child_process.h"
#include "kiv-os/display_session.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "window/clipboard.h"
#include "x11_testkit/xvfb.h"

namespace kiv::os {
namespace {

TEST(ActiveWindow, CleansTitles) {
  struct Case {
    const char* title;
    const char* app;
    const char* clean;
  };
  // Runs of blanks shrink to one space, and the memory note goes before the application's name is
  // looked for. The name must match in case: "editor" leaves "Editor" in place. A repeated hyphen
  // suffix goes once, "a - B - B" to "a - B", while an en dash suffix in front of a hyphen one
  // goes too, leaving "x".
  const Case cases[] = {
      {"Inbox  (3)\t- Mail - High memory usage", "Mail", "Inbox (3)"},
      {"notes.txt \u2014 Editor", "Editor", "notes.txt"},
      {"notes.txt \u2014 Editor", "editor", "notes.txt \u2014 Editor"},
      {"a - B - B", "B", "a - B"},
      {"x \u2013 B - B", "B", "x"},
      {"   ", "B", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_window_title(c.title, c.app), c.clean) << c.title;
}

// Holds everything a capture needs around it: a server, a window with properties and a live
// selection owner.
class SelectionCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
    // The connection can be opened only once the server runs; a failed assertion in SetUp keeps
    // the test body from running.
    m_x = open_x11_display();
    ASSERT_TRUE(m_x);
  }

  // The root window stands in for an application's window (Xvfb has no
  // window manager to keep _NET_ACTIVE_WINDOW).
  void set_property(const char* name, xcb_atom_t type, int format, std::string_view value) {
    const window::XcbCore& x = m_x->libraries().core;
    // The 0 asks the server to create the atom if it does not exist yet, as on a fresh server
    // where no one has used the name.
    window::XcbReply<xcb_intern_atom_reply_t> atom(x.xcb_intern_atom_reply(
        m_x->get(), x.xcb_intern_atom(m_x->get(), 0, std::strlen(name), name), nullptr));
    ASSERT_TRUE(atom);
    // X counts the length in elements, not bytes: 4 bytes at format 32 are 4 / (32 / 8) = 1
    // element, while at format 8 the two counts agree.
    x.xcb_change_property(m_x->get(), XCB_PROP_MODE_REPLACE, m_x->root(), atom->atom, type, format,
                          value.size() / (format / 8), value.data());
    // Requests wait in a local buffer; without the flush, code reading over another connection
    // might not see the property.
    x.xcb_flush(m_x->get());
  }
  void make_root_active(std::string_view wm_class, std::string_view title) {
    const xcb_window_t root = m_x->root();
    // The property's value is the root's own id, so a reader that follows it comes back to the
    // root and finds the class, pid and title set below.
    set_property("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 32,
                 std::string_view(reinterpret_cast<const char*>(&root), 4));
    set_property("WM_CLASS", XCB_ATOM_STRING, 8, wm_class);
    const std::uint32_t pid = 4242;
    set_property("_NET_WM_PID", XCB_ATOM_CARDINAL, 32,
                 std::string_view(reinterpret_cast<const char*>(&pid), 4));
    set_property("WM_NAME", XCB_ATOM_STRING, 8, title);
  }
  // Makes a new owner for the primary selection. A format given as nullopt is left out of the
  // offer.
  void select(std::optional<std::string> text, std::optional<std::string> html) {
    auto clipboard = window::SystemClipboard::open();
    ASSERT_TRUE(clipboard) << clipboard.error().message;
    window::ClipboardOffer offer;
    offer.text = std::move(text);
    offer.html = std::move(html);
    ASSERT_TRUE((*clipboard)->write(std::move(offer), window::Selection::primary));
    // An X selection lasts only as long as its owner, so the clipboard must outlive this function.
    // The previous owner is replaced only after the new one has written.
    m_owner = std::move(*clipboard);
  }

  testkit::ScopedEnv m_no_type{"XDG_SESSION_TYPE", nullptr};
  testkit::ScopedEnv m_no_wayland{"WAYLAND_DISPLAY", nullptr};
  // Declared before the connection and the owner, so both are closed while the server is still
  // there.
  std::optional<testkit::XvfbServer> m_server;
  std::optional<window::XcbConnection> m_x;
  std::unique_ptr<window::SystemClipboard> m_owner;
};

TEST_F(SelectionCaptureTest, TakesThePrimarySelectionWithItsWindowAndPictures) {
  using namespace std::string_literals;
  // WM_CLASS is two NUL-ended strings, the instance and then the class. The s suffix keeps those
  // NULs, where a plain literal would be cut at the first.
  make_root_active("term\0Term\0"s, "notes.txt - Term");
  select("  Hello world \n",
         "<p>Hello<img src='data:image/png;base64,iVBORw0KGgoAAAANSUhEUg'> world</p>");
  EXPECT_EQ(active_window_identity(), (WindowIdentity{"Term", "Term", m_x->root(), 4242}));

  testkit::TempFolder folder;
  CaptureOutcome outcome = capture_selection({"Electron", "Kiv"}, folder.path() / "inbox");
  ASSERT_TRUE(std::holds_alternative<SelectionCapture>(outcome));
  const auto& capture = std::get<SelectionCapture>(outcome);
  // The title has lost " - Term", the active application's own suffix, and the text below has lost
  // its outer blanks; the HTML is passed on unchanged.
  EXPECT_EQ(capture.context, (CaptureContext{"Term", "notes.txt", ""}));
  EXPECT_EQ(capture.text, "Hello world");
  EXPECT_EQ(capture.html,
            "<p>Hello<img src='data:image/png;base64,iVBORw0KGgoAAAANSUhEUg'> world</p>");
  ASSERT_EQ(capture.image_paths.size(), 1u);
  // The picture follows "Hello", so its anchor is 5, counted in the trimmed text and not in the
  // raw selection with its two leading spaces.
  EXPECT_EQ(capture.image_anchors, (std::vector<std::optional<std::size_t>>{5}));
  // The flag has to be down again after a capture, or the next one would be answered as busy.
  EXPECT_FALSE(selection_capture_active);

  // An excluded application gives the empty context; no folder, no pictures.
  outcome = capture_selection({"Term"}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<SelectionCapture>(outcome));
  EXPECT_EQ(std::get<SelectionCapture>(outcome).context, CaptureContext{});
  EXPECT_TRUE(std::get<SelectionCapture>(outcome).image_paths.empty());
}

// Another program owns the selection: xclip serving plain text only.
TEST_F(SelectionCaptureTest, ReadsWhatAnotherProgramSelected) {
  testkit::TempFolder folder;
  const auto file = folder.path() / "selected.txt";
  std::ofstream(file) << "\n  Gr\u00fc\u00dfe aus xclip  \n";
  // With -quiet xclip stays in the foreground, so the process started here is the one that owns
  // the selection.
  SpawnOptions options{
      "xclip", {"-quiet", "-selection", "primary", "-t", "UTF8_STRING", "-i", file.string()}};
  options.stdout_mode = StdioMode::null;
  options.stderr_mode = StdioMode::null;
  auto xclip = ChildProcess::spawn(options);
  ASSERT_TRUE(xclip) << xclip.error().message;
  // xclip owns the selection a moment after it starts.
  bool owned = false;
  // Asking for TARGETS fails while the selection has no owner, so the first success means xclip is
  // serving.
  for (int attempt = 0; attempt < 200 && !owned; ++attempt)
    owned = testkit::run_x11_tool(m_server->display(), "xclip",
                                  {"-o", "-selection", "primary", "-t", "TARGETS"})
                .has_value();
  ASSERT_TRUE(owned);
  EXPECT_EQ(read_selected_text(), "Gr\u00fc\u00dfe aus xclip");
  CaptureOutcome outcome = capture_selection({}, folder.path() / "inbox");
  ASSERT_TRUE(std::holds_alternative<SelectionCapture>(outcome));
  // xclip answers every target with its bytes, text/html too: no pictures in them.
  EXPECT_EQ(std::get<SelectionCapture>(outcome).text, "Gr\u00fc\u00dfe aus xclip");
  EXPECT_TRUE(std::get<SelectionCapture>(outcome).image_paths.empty());
}

TEST_F(SelectionCaptureTest, BlankOrBusyCapturesReadNothing) {
  using namespace std::string_literals;
  make_root_active("term\0\0"s, "");
  // The class half of WM_CLASS is empty here, so the name falls back to the instance half, "term".
  EXPECT_EQ(active_window_identity().name, "term");
  // Blanks alone count as no selection, although the primary selection does have an owner.
  select(" \n\t", std::nullopt);
  EXPECT_TRUE(std::holds_alternative<NothingSelected>(capture_selection({}, std::nullopt)));
  select("words", std::nullopt);
  // Stands for a capture already under way; both ways of reading must refuse without waiting.
  selection_capture_active = true;
  EXPECT_TRUE(std::holds_alternative<CaptureBusy>(capture_selection({}, std::nullopt)));
  EXPECT_FALSE(read_selected_text());
  // The flag is global, so left raised it would block captures in later tests. The read after it
  // also shows that the flag, not a lost selection, caused the refusals.
  selection_capture_active = false;
  EXPECT_EQ(read_selected_text(), "words");
}

}  // namespace
}  // namespace kiv::os
