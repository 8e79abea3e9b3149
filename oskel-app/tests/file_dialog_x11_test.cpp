// File dialogs of a real window on a private Xvfb, answered by a stand-in
// FileChooser portal on a private bus: the window's handler gets the chosen
// path and shows it; a hidden window's dialog fails without reaching the
// portal.

#include <gmock/gmock.h>

#include <cstdio>

#include "../../oskel-platform/tests/fake_service.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::capture_window;
using test::eventually;
using test::ProbeWindow;

const char* outcome_word(FileDialogOutcome outcome) {
  switch (outcome) {
    case FileDialogOutcome::chosen:
      return "chosen";
    case FileDialogOutcome::cancelled:
      return "cancelled";
    case FileDialogOutcome::failed:
      return "failed";
  }
  return "";
}

// Posts a handler's open-file request; its answer is logged and the chosen
// path becomes the card's title.
void ask_for_a_file(WindowAppHandle& app, std::shared_ptr<test::LineLog> log) {
  app.post([log](WindowFrames& frames, WindowRequests& requests) {
    auto* card = static_cast<RuntimeFrames<test::TextCard>*>(&frames);
    FileDialogCall call;
    call.request.title = "Open a note";
    call.request.kind = FileDialogKind::open;
    call.callback = [card, log](const StateAccess&, const FileDialogResult& result,
                                WindowRequests&) {
      std::string line = outcome_word(result.outcome);
      if (result.outcome == FileDialogOutcome::failed) line += " " + result.error;
      for (const std::string& path : result.paths) line += " " + path;
      log->add(line);
      if (result.outcome == FileDialogOutcome::chosen && !result.paths.empty())
        card->state().title = result.paths.front();
    };
    requests.file_dialogs.push_back(std::make_shared<std::optional<FileDialogCall>>(call));
    return true;
  });
}

class X11FileDialogs : public test::X11WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_bus.ready()) << m_bus.error();
    m_address.emplace("DBUS_SESSION_BUS_ADDRESS", m_bus.address().c_str());
    X11WindowTest::SetUp();
  }

  kiv::testkit::SecretServiceBus m_bus{kiv::testkit::SecretServiceBus::Keyring::none};
  std::optional<kiv::testkit::ScopedEnv> m_address;
};

TEST_F(X11FileDialogs, TheChosenPathReachesTheHandlerAndTheWindowShowsIt) {
  test::FakeService portal("../../../oskel-platform/tests/data/fake_file_chooser.py",
                           "uri:file:///tmp/Picked%20note.md");
  auto log = std::make_shared<test::LineLog>();
  ProbeWindow probe{.key = "dialogs", .title = "Dialogs", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  std::jthread driver([&] {
    const uint32_t id = window_id("Dialogs");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));

    ask_for_a_file(*probe.app, log);
    // The dialog belongs to the window that asked for it.
    char parent[32];
    std::snprintf(parent, sizeof parent, "x11:%x", id);
    EXPECT_THAT(portal.line(),
                ::testing::StartsWith(std::string("OpenFile ") + parent + " Open a note "));
    EXPECT_TRUE(eventually([&] { return log->copy().size() == 1; }));
    auto picked = test::text_card_frames();
    picked->state().title = "/tmp/Picked note.md";
    const test::Rgba expected = test::render_frames_offscreen(*picked, 320, 240);
    kiv::testkit::WindowPixels shown;
    EXPECT_TRUE(eventually([&] {
      auto captured = capture_window(m_server->display(), id);
      if (captured) shown = std::move(*captured);
      return captured && shown.rgba == expected.bytes;
    }));
    test::write_png("oskel_app_file_dialog_window.png", shown.width, shown.height, shown.rgba);

    // Hidden, the window cannot show a dialog: the handler hears why.
    probe.app->hide();
    ASSERT_TRUE(eventually([&] { return !viewable(id); }));
    ask_for_a_file(*probe.app, log);
    EXPECT_TRUE(eventually([&] { return log->copy().size() == 2; }));
    probe.app->close();
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_THAT(log->copy(), ::testing::ElementsAre(
                               "chosen /tmp/Picked note.md",
                               "failed cannot open a file dialog while the window is hidden"));
}

}  // namespace
}  // namespace oskel
