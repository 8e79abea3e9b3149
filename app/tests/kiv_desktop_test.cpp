// The kiv program wired to the desktop, on a private Xvfb and a private
// session bus: its tray icon (a dbusmock StatusNotifierWatcher stands in
// for the panel, this test for the tray host), the note list following
// outside edits of the vault, the global capture keys turning the
// selection into a note, and a held dictation key typing what the test
// microphone said into the focused window.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "base/child_process.h"
#include "base/run_child_process.h"
#include "kiv-core/vault.h"
#include "kiv-core/vault_updates.h"
#include "kiv-speech/catalog_state/credential_store.h"
#include "pasting_window.h"
#include "testkit/http_server.h"
#include "testkit_alsa/alsa_test_config.h"
#include "testkit_secret_service/secret_service_bus.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::ChildProcess;
using kiv::StdioMode;
using kiv::testkit::run_x11_tool;

const std::string kKiv = std::string(KIV_BUILD_DIR) + "/app/kiv";

bool eventually(const std::function<bool()>& condition,
                std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

ChildProcess spawn_quiet(std::string program, std::vector<std::string> arguments) {
  auto child = ChildProcess::spawn({std::move(program), std::move(arguments), StdioMode::null,
                                    StdioMode::null, StdioMode::null});
  EXPECT_TRUE(child) << child.error().message;
  return std::move(*child);
}

// A home with settings naming the vault, a private X server and bus.
class KivDesktop : public testing::Test {
 protected:
  using Keyring = kiv::testkit::SecretServiceBus::Keyring;
  explicit KivDesktop(Keyring keyring = Keyring::none) : bus{keyring} {}

  void SetUp() override {
    kiv::testkit::use_software_gpu();
    unsetenv("WAYLAND_DISPLAY");
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    auto started = kiv::testkit::XvfbServer::start("1280x800x24");
    ASSERT_TRUE(started) << started.error().message;
    server.emplace(std::move(*started));
    ASSERT_TRUE(bus.ready()) << bus.error();
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    vault = home.path() / "notes";
    std::filesystem::create_directories(vault);
    home.write("config/Kiv/settings.json",
               R"({"vaultPath":")" + vault.string() + R"(","onboardedBuild":"1"})");
  }
  void TearDown() override {
    if (kiv && !kiv->reaped()) kiv->kill_and_wait();
    if (watcher) watcher->kill_and_wait();
  }

  void start_watcher() {
    watcher.emplace(spawn_quiet("/usr/bin/python3",
                                {"-m", "dbusmock", "--template",
                                 std::string(KIV_DBUS_TEST_DATA) + "/status_notifier_watcher.py"}));
    const auto waited = kiv::run_child_process(
        {.program = "gdbus",
         .arguments = {"wait", "--session", "--timeout", "30", "org.kde.StatusNotifierWatcher"}});
    ASSERT_TRUE(waited.status.exited && waited.status.code == 0);
  }

  void start_kiv() {
    auto child = ChildProcess::spawn(kiv::testkit::ending_with_this_thread({kKiv, {}}));
    ASSERT_TRUE(child) << child.error().message;
    kiv.emplace(std::move(*child));
    auto found =
        run_x11_tool(server->display(), "xdotool", {"search", "--sync", "--name", "^Kiv$"});
    ASSERT_TRUE(found) << found.error().message;
  }

  std::string gdbus(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"call", "--session"});
    const auto run = kiv::run_child_process(
        {.program = "gdbus", .arguments = arguments, .time_limit = std::chrono::seconds(30)});
    return run.status.exited && run.status.code == 0 ? run.stdout_bytes : "";
  }

  // The tray's bus name, once Kiv has taken it.
  std::string tray_name() {
    const std::string names =
        gdbus({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
               "--method", "org.freedesktop.DBus.ListNames"});
    std::smatch match;
    const std::regex pattern("org\\.kde\\.StatusNotifierItem-" + std::to_string(kiv->pid()) +
                             "-[0-9]+");
    return std::regex_search(names, match, pattern) ? match.str() : "";
  }

  // The menu as gdbus prints it.
  std::string layout(const std::string& name) {
    return gdbus({"--dest", name, "--object-path", "/MenuBar", "--method",
                  "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
  }

  // The id of the item labelled `label`, from gdbus's text of the layout:
  // "(ID, {... 'label': <'LABEL'> ...".
  static std::optional<int> item_id(const std::string& menu, const std::string& label) {
    const auto at = menu.find("'label': <'" + label + "'>");
    if (at == std::string::npos) return std::nullopt;
    const auto open = menu.rfind("<(", at);
    if (open == std::string::npos) return std::nullopt;
    return std::stoi(menu.substr(open + 2));
  }

  kiv::testkit::TempFolder home;
  std::filesystem::path vault;
  std::optional<kiv::testkit::XvfbServer> server;
  kiv::testkit::SecretServiceBus bus;
  std::optional<ChildProcess> watcher;
  std::optional<ChildProcess> kiv;
};

TEST_F(KivDesktop, TheTrayListsOutsideEditsAndItsQuitEndsKivWithStatusZero) {
  start_watcher();
  start_kiv();
  std::string name;
  ASSERT_TRUE(eventually([&] { return !(name = tray_name()).empty(); }));

  // A note written by another program reaches the tray's recent notes.
  auto outside = kiv::core::open_vault(vault);
  ASSERT_TRUE(outside) << outside.error().message;
  ASSERT_TRUE(kiv::core::create_text_note(*outside, "Call the plumber", ""));
  std::string menu;
  ASSERT_TRUE(eventually([&] {
    menu = layout(name);
    return menu.find("Call the plumber") != std::string::npos;
  })) << menu;

  // Each new menu numbers its items afresh, and the recent notes may bring
  // one more between the read and the click: a click on a gone id is
  // refused, and a tray host reads the menu again, as this does.
  ASSERT_TRUE(eventually([&] {
    menu = layout(name);
    const auto quit = item_id(menu, "Quit Kiv");
    return quit && !gdbus({"--dest", name, "--object-path", "/MenuBar", "--method",
                           "com.canonical.dbusmenu.Event", "--", std::to_string(*quit), "clicked",
                           "<''>", "0"})
                        .empty();
  })) << menu;
  const auto ended = kiv->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->success()) << ended->code << " " << ended->signal;
  // It ended through its event loop, not the quit fallback: the launch
  // socket left with the program.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "config" / "Kiv" / "kiv.sock"));
}

// Each launch flag forwarded to the running Kiv opens its own window: the
// drawing (titled "Draw"), the region window with a screenshot of this X server, the voice
// panel (titled "Voice").
TEST_F(KivDesktop, LaunchFlagsOpenTheirWindows) {
  start_kiv();
  const auto shown = [&] {
    auto found = run_x11_tool(server->display(), "xdotool",
                              {"search", "--onlyvisible", "--name", "^(Kiv|Draw|Annotate|Voice)$"});
    return found ? std::count(found->begin(), found->end(), '\n') : 0;
  };
  ASSERT_TRUE(eventually([&] { return shown() == 1; }));
  long expected = 1;
  for (const char* flag : {"--draw", "--annotate", "--voice"}) {
    const auto forwarded = kiv::run_child_process(
        {.program = kKiv, .arguments = {flag}, .time_limit = std::chrono::seconds(60)});
    ASSERT_TRUE(forwarded.status.exited && forwarded.status.code == 0) << flag;
    ++expected;
    EXPECT_TRUE(eventually([&] { return shown() == expected; })) << flag << ": " << shown();
  }
}

std::vector<std::string> note_bodies(const std::filesystem::path& vault) {
  std::vector<std::string> bodies;
  auto opened = kiv::core::open_vault(vault);
  if (!opened) return bodies;
  auto notes = kiv::core::vault_list_notes(*opened);
  if (!notes) return bodies;
  for (const auto& note : *notes)
    if (note) bodies.push_back(note->body);
  return bodies;
}

TEST_F(KivDesktop, AShiftDoubleTapCapturesTheSelectionAsAnInboxNote) {
  start_kiv();
  const auto selected = home.path() / "selected.txt";
  std::ofstream(selected) << "Buy oat milk on the way home\n";
  ChildProcess xclip = spawn_quiet(
      "xclip", {"-quiet", "-selection", "primary", "-t", "UTF8_STRING", "-i", selected.string()});
  ASSERT_TRUE(eventually([&] {
    return run_x11_tool(server->display(), "xclip",
                        {"-o", "-selection", "primary", "-t", "TARGETS"})
        .has_value();
  }));

  // The key watch starts beside the window: tap again until a capture lands.
  const auto captured = [&] {
    for (const auto& body : note_bodies(vault))
      if (body.find("Buy oat milk on the way home") != std::string::npos) return true;
    return false;
  };
  bool found = false;
  for (int attempt = 0; attempt < 10 && !found; ++attempt) {
    ASSERT_TRUE(
        run_x11_tool(server->display(), "xdotool",
                     {"keydown", "shift", "keyup", "shift", "keydown", "shift", "keyup", "shift"}));
    found = eventually(captured, std::chrono::seconds(3));
  }
  EXPECT_TRUE(found);
  xclip.kill_and_wait();
}

// The user's own transcription server (the OpenAI-compatible provider, its
// address and key in the keyring) at a loopback server, and the test
// microphone saying one sentence.
class KivDictation : public KivDesktop {
 protected:
  KivDictation() : KivDesktop(Keyring::unlocked) {}

  void SetUp() override {
    KivDesktop::SetUp();
    if (HasFatalFailure()) return;
    auto speech = kiv::testkit::make_speech_raw(home.path(), "speech", kSentence);
    ASSERT_TRUE(speech) << speech.error().message;
    alsa.emplace(home.path(),
                 std::vector<kiv::testkit::TestPcm>{
                     {"default", "Test Microphone", kiv::testkit::TestPcm::Kind::file, *speech}});
    home.write("config/Kiv/settings.json",
               R"({"vaultPath":")" + vault.string() +
                   R"(","onboardedBuild":"1","transcribeProvider":"custom",)"
                   R"("speechModels":{"transcribe:custom":"whisper-1"},"cleanTranscripts":false})");
    const kiv::speech::CredentialStore store{.base_folder = home.path() / "config" / "Kiv",
                                             .service_name = "app.kiv.notes.key",
                                             .bus_address = bus.address()};
    std::string base = provider.url("/v1");
    ASSERT_TRUE(kiv::speech::save_credentials(
        store, "custom",
        {{"baseUrl", kiv::SecretString(std::move(base))},
         {"apiKey", kiv::SecretString(std::string("sk-test-1234"))}}));
  }

  bool voice_panel_shown() {
    return run_x11_tool(server->display(), "xdotool",
                        {"search", "--onlyvisible", "--name", "^Voice$"})
        .has_value();
  }

  static constexpr const char* kSentence = "buy milk and eggs tomorrow";
  std::optional<kiv::testkit::AlsaTestConfig> alsa;
  kiv::testkit::HttpServer provider{[](const kiv::testkit::RecordedRequest& request) {
    if (request.target.starts_with("/v1/audio/transcriptions"))
      return kiv::testkit::ScriptedReply{200,
                                         {{"Content-Type", "application/json"}},
                                         R"({"text":")" + std::string(kSentence) + R"("})"};
    return kiv::testkit::ScriptedReply{404, {}, "no route"};
  }};
};

TEST_F(KivDictation, HoldingControlSuperTypesWhatWasSaidIntoTheFocusedWindow) {
  start_kiv();
  kiv::testkit::PastingWindow window;
  // The key watch starts beside the window: press again until the panel
  // answers the held keys (given time enough that a slow panel is not
  // taken for a watch that did not hear them).
  bool recording = false;
  for (int attempt = 0; attempt < 10 && !recording; ++attempt) {
    window.focus();
    ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"keydown", "ctrl+super"}));
    recording = eventually([&] { return voice_panel_shown(); }, std::chrono::seconds(8));
    if (!recording) {
      ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"keyup", "ctrl+super"}));
    }
  }
  ASSERT_TRUE(recording);
  // Held while the microphone speaks, then let go. The test microphone
  // ends by itself once its speech is read, and the text may then arrive
  // while the keys are still down: the window reads its paste at once,
  // before the clipboard is given back 0.5 s later.
  const auto hold_until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < hold_until) {
    window.poll(server->display());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"keyup", "ctrl+super"}));

  EXPECT_TRUE(eventually(
      [&] {
        window.poll(server->display());
        return !window.text.empty();
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(window.text, kSentence);
  // The settings window, built hidden at start, also asks the provider for
  // its models; one hold sends one recording.
  auto requests = provider.requests();
  std::erase_if(requests, [](const kiv::testkit::RecordedRequest& request) {
    return !request.target.starts_with("/v1/audio/transcriptions");
  });
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("RIFF"), std::string::npos);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer sk-test-1234");
}

}  // namespace
