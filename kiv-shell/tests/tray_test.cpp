/*
 * Checks the tray from its icon pictures to a click that ends the process. The bus tests run the
 * real tray against a mock watcher and play the host: they read the menu over D-Bus, click an item
 * and look at the text the tray posts. read_tray_choice turns that text back into a command,
 * provided that its generation is still the current one. Each refresh replaces the actions and
 * moves the generation on, so a click made on an older menu is ignored.
 */
#include "kiv-shell/tray.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/channel.h"
#include "base/child_process.h"
#include "kiv-shell/autostart.h"
#include "kiv-shell/router.h"
#include "kiv-shell/tray_icon.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::shell {
namespace {

using core::TrayCommand;
using core::TrayCommandKind;
using core::TrayItem;

// Names are matched with their case, so "Pin" is no style.
TEST(TrayIcon, StylesByExactName) {
  EXPECT_EQ(tray_icon_style("pin"), TrayIconStyle::pin);
  EXPECT_EQ(tray_icon_style("drov"), TrayIconStyle::drov);
  EXPECT_EQ(tray_icon_style("fold"), TrayIconStyle::fold);
  EXPECT_EQ(tray_icon_style("Pin"), std::nullopt);
  EXPECT_EQ(tray_icon_style(""), std::nullopt);
}

TEST(TrayIcon, EveryGlyphIsWhiteWithItsShapeInAlpha) {
  // Goes through the styles by number, 0 to 5, so this bound has to grow with the enum.
  for (int style = 0; style < 6; ++style) {
    auto icon = tray_icon_image(TrayIconStyle(style));
    ASSERT_TRUE(icon) << style << ": " << icon.error().message;
    EXPECT_EQ(icon->width, 32u);
    EXPECT_EQ(icon->height, 32u);
    std::size_t clear = 0, solid = 0;
    // Four bytes a pixel, with alpha last; 32 by 32 pixels make 1024 steps.
    for (std::size_t i = 0; i < icon->rgba.size(); i += 4) {
      // The three colour bytes joined by & give 255 only if each of them is 255. This holds for
      // clear pixels too.
      EXPECT_EQ(icon->rgba[i] & icon->rgba[i + 1] & icon->rgba[i + 2], 255) << style;
      clear += icon->rgba[i + 3] == 0;
      solid += icon->rgba[i + 3] == 255;
    }
    EXPECT_GT(clear, 300u) << style;  // a transparent background
    EXPECT_GT(solid, 40u) << style;   // and a drawn glyph
  }
  // Different pictures for different styles.
  EXPECT_NE(tray_icon_image(TrayIconStyle::pin)->rgba, tray_icon_image(TrayIconStyle::dot)->rgba);
}

// Data that breaks off after eleven bytes and data of another format give the same message, so
// callers can't tell them apart.
TEST(TrayIcon, BadPngIsRefused) {
  const std::uint8_t not_png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0};
  auto got = white_icon_from_png(not_png);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "tray icon PNG");
  const std::uint8_t jpeg[] = {0xff, 0xd8, 0xff, 0xe0, 0, 0, 0, 0, 0};
  EXPECT_EQ(white_icon_from_png(jpeg).error().message, "tray icon PNG");
}

TEST(TrayChoice, OnlyTheCurrentGenerationAndListCount) {
  AppTray tray;
  tray.generation = 4;
  tray.actions = {{.kind = TrayCommandKind::show_main},
                  {.kind = TrayCommandKind::archive_note, .text = "n"}};
  struct Case {
    const char* text;
    TrayChoice::Kind kind;
  };
  // With generation 4 and two actions only the indexes 0 and 1 exist. A leading plus is accepted;
  // "4.2" is past the end, "4." has no index, "1" has no dot, the long number doesn't fit in 64
  // bits and "4.1x" has something after the number.
  const Case cases[] = {
      {"activate", TrayChoice::Kind::activate},
      {"4.1", TrayChoice::Kind::action},
      {"4.+1", TrayChoice::Kind::action},
      {"3.1", TrayChoice::Kind::none},
      {"4.2", TrayChoice::Kind::none},
      {"4.", TrayChoice::Kind::none},
      {"", TrayChoice::Kind::none},
      {"1", TrayChoice::Kind::none},
      {"4.-1", TrayChoice::Kind::none},
      {"4.99999999999999999999", TrayChoice::Kind::none},
      {"4.1x", TrayChoice::Kind::none},
  };
  for (const Case& c : cases) EXPECT_EQ(read_tray_choice(tray, c.text).kind, c.kind) << c.text;
  EXPECT_EQ(read_tray_choice(tray, "4.1").command,
            (TrayCommand{.kind = TrayCommandKind::archive_note, .text = "n"}));
}

// The tray against a dbusmock StatusNotifierWatcher on a private bus, with
// this test as the tray host.
class TrayOnBus : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << bus.error();
    // Set before anything is started or connected, since the mock, gdbus, the tray and the test's
    // own connection all find the bus through it.
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    auto child =
        ChildProcess::spawn({"/usr/bin/python3",
                             {"-m", "dbusmock", "--template",
                              std::string(KIV_DBUS_TEST_DATA) + "/status_notifier_watcher.py"},
                             StdioMode::null,
                             StdioMode::null,
                             StdioMode::null});
    ASSERT_TRUE(child) << child.error().message;
    watcher.emplace(std::move(*child));
    // The tray registers with the watcher when it is created, so the watcher must own its name
    // before a test begins.
    auto wait = ChildProcess::spawn(
        {"gdbus",
         {"wait", "--session", "--timeout", "30", "org.kde.StatusNotifierWatcher"},
         StdioMode::null,
         StdioMode::null,
         StdioMode::null});
    ASSERT_TRUE(wait && wait->wait().success());
    host = sdbus::createSessionBusConnection();
  }
  void TearDown() override {
    // Drops the tray while the bus and the watcher still run. It must also go before the members
    // do: `mutex` and `queue` are declared after `tray` and so destroyed first, and a late post
    // would use them.
    tray = {};
    if (watcher) watcher->kill_and_wait();
  }
  using Properties = std::map<std::string, sdbus::Variant>;
  using Layout = sdbus::Struct<std::int32_t, Properties, std::vector<sdbus::Variant>>;
  // Asks for the whole menu: parent 0 is the root, a depth of -1 means all levels and an empty
  // list means all properties. It needs tray.handle to be set.
  std::pair<std::uint32_t, Layout> layout() {
    std::uint32_t revision = 0;
    Layout root;
    sdbus::createProxy(*host, tray.handle->icon->bus_name(), "/MenuBar")
        ->callMethod("GetLayout")
        .onInterface("com.canonical.dbusmenu")
        .withArguments(std::int32_t{0}, std::int32_t{-1}, std::vector<std::string>{})
        .storeResultsTo(revision, root);
    return {revision, root};
  }
  // The call waits for the tray's reply. Tests read posted() right after it, so the tray has to
  // post the choice before it answers.
  void click(std::int32_t id) {
    sdbus::createProxy(*host, tray.handle->icon->bus_name(), "/MenuBar")
        ->callMethod("Event")
        .onInterface("com.canonical.dbusmenu")
        .withArguments(id, std::string("clicked"), sdbus::Variant(std::string()), std::uint32_t{0});
  }
  // Stands in for the UI thread's queue.
  std::vector<std::string> posted() {
    // Hands out a copy under the lock, as posts may come from a thread other than the test's.
    std::lock_guard lock(mutex);
    return queue;
  }
  TrayPost post = [this](std::string text) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(text));
  };

  testkit::SecretServiceBus bus{testkit::SecretServiceBus::Keyring::none};
  std::optional<testkit::ScopedEnv> address;
  std::optional<ChildProcess> watcher;
  std::unique_ptr<sdbus::IConnection> host;
  AppTray tray;
  std::mutex mutex;
  std::vector<std::string> queue;
};

// A menu item on the bus is an id, its properties and its children. at() throws for an item
// without a label, so use this only on labelled ones.
std::string label_of(const sdbus::Variant& v) {
  return v
      .get<sdbus::Struct<std::int32_t, std::map<std::string, sdbus::Variant>,
                         std::vector<sdbus::Variant>>>()
      .get<1>()
      .at("label")
      .get<std::string>();
}

// This is the number the bus knows the item by, which click() sends; the tray answers with a
// choice text of its own.
std::int32_t id_of(const sdbus::Variant& v) {
  return v
      .get<sdbus::Struct<std::int32_t, std::map<std::string, sdbus::Variant>,
                         std::vector<sdbus::Variant>>>()
      .get<0>();
}

TEST_F(TrayOnBus, AChoiceComesBackAsItsActionAndStaleOnesDoNothing) {
  std::ostringstream errors;
  const std::vector<TrayItem> menu = {
      {.label = "Archive", .command = {.kind = TrayCommandKind::archive_note, .text = "a"}},
      {.label = "Quit Kiv", .accelerator = "Command+Q", .command = {.kind = TrayCommandKind::quit}},
  };
  // The first refresh creates the tray, which takes the prefix "tray0:" from a counter that starts
  // at 0.
  tray_refresh_with(tray, menu, {"2", "Two open notes"}, "pin", post, errors);
  ASSERT_TRUE(tray.handle) << errors.str();
  EXPECT_EQ(tray.handle->route_prefix, "tray0:");
  EXPECT_EQ(errors.str(), "");

  auto [revision, root] = layout();
  ASSERT_EQ(root.get<2>().size(), 2u);
  EXPECT_EQ(label_of(root.get<2>()[1]), "Quit Kiv");
  click(id_of(root.get<2>()[1]));
  ASSERT_EQ(posted().size(), 1u);
  // The posted text has lost its route prefix by now and can be read directly.
  TrayChoice choice = read_tray_choice(tray, posted()[0]);
  EXPECT_EQ(choice.kind, TrayChoice::Kind::action);
  EXPECT_EQ(choice.command.kind, TrayCommandKind::quit);

  // The menu changes before the posted click is handled: the click must not
  // run what now stands at its place.
  const std::vector<TrayItem> shorter = {
      {.label = "Quit Kiv", .command = {.kind = TrayCommandKind::quit}},
      {.label = "Archive", .command = {.kind = TrayCommandKind::archive_note, .text = "b"}},
  };
  click(id_of(root.get<2>()[0]));  // "Archive" of the first menu
  // The earlier click on "Archive" stands for index 0 of the first menu. In the new menu index 0
  // is "Quit Kiv", so without the generation in its text the old click would quit the application.
  tray_refresh_with(tray, shorter, {"1", "One open note"}, "pin", post, errors);
  EXPECT_EQ(read_tray_choice(tray, posted()[1]).kind, TrayChoice::Kind::none);
  EXPECT_EQ(tray.handle->route_prefix, "tray0:");  // refreshed in place

  // A click on the icon itself, not on the menu; the two zeros are the screen position.
  sdbus::createProxy(*host, tray.handle->icon->bus_name(), "/StatusNotifierItem")
      ->callMethod("Activate")
      .onInterface("org.kde.StatusNotifierItem")
      .withArguments(0, 0);
  EXPECT_EQ(posted().back(), "activate");

  // The menu's route lives as long as the handle.
  route_menu_event("tray0:2.0");
  EXPECT_EQ(posted().back(), "2.0");
  // Dropping the handle takes its route away, so the next event reaches nobody and "2.0" stays the
  // last entry.
  tray.handle.reset();
  route_menu_event("tray0:2.1");
  EXPECT_EQ(posted().back(), "2.0");
}

TEST_F(TrayOnBus, QuitKivEndsTheProcessWithStatusZero) {
  // This test program again, running only the stand-in application below.
  testkit::ScopedEnv child_mode("KIV_TRAY_QUIT_CHILD", "1");
  // The child inherits the private bus address and the variable set above, so its tray registers
  // with this test's watcher. Its error output is passed through to show why it failed.
  auto child = ChildProcess::spawn({"/proc/self/exe",
                                    {"--gtest_filter=TrayQuitChild.*"},
                                    StdioMode::null,
                                    StdioMode::null,
                                    StdioMode::inherit});
  ASSERT_TRUE(child) << child.error().message;
  std::string item;
  // Waits at least 30 seconds in 10 ms steps before giving up.
  for (int i = 0; i < 3000 && item.empty(); ++i) {  // until the child's tray registered
    using Call = sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>;
    std::vector<Call> calls;
    sdbus::createProxy(*host, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        ->callMethod("GetCalls")
        .onInterface("org.freedesktop.DBus.Mock")
        .storeResultsTo(calls);
    for (const Call& c : calls)
      if (c.get<1>() == "RegisterStatusNotifierItem") item = c.get<2>()[0].get<std::string>();
    if (item.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(item.empty());
  // The name the child registered with is also the bus name under which its menu is found.
  auto menu = sdbus::createProxy(*host, item, "/MenuBar");
  std::uint32_t revision = 0;
  Layout root;
  menu->callMethod("GetLayout")
      .onInterface("com.canonical.dbusmenu")
      .withArguments(std::int32_t{0}, std::int32_t{-1}, std::vector<std::string>{})
      .storeResultsTo(revision, root);
  // Found by label, as the ids on the bus are the child's own business.
  std::optional<std::int32_t> quit;
  for (const auto& entry : root.get<2>())
    if (label_of(entry) == "Quit Kiv") quit = id_of(entry);
  ASSERT_TRUE(quit);
  menu->callMethod("Event")
      .onInterface("com.canonical.dbusmenu")
      .withArguments(*quit, std::string("clicked"), sdbus::Variant(std::string()),
                     std::uint32_t{0});
  // The child leaves by returning from its test, so a status of zero also means that taking down
  // its tray and the test program went well.
  const ExitStatus status = child->wait();
  EXPECT_TRUE(status.success()) << status.code << " " << status.signal;
}

// The stand-in application for the test above: its UI loop carries out
// tray choices until "Quit Kiv" ends it.
TEST(TrayQuitChild, RunsUntilQuitIsChosen) {
  // In an ordinary run nobody clicks, and the loop below would wait for ever.
  if (!std::getenv("KIV_TRAY_QUIT_CHILD")) GTEST_SKIP() << "run by QuitKivEndsTheProcess";
  auto channel = make_channel<std::string>();
  Sender<std::string> sender = std::move(channel.first);
  Receiver<std::string> receiver = std::move(channel.second);
  AppTray tray;
  const std::vector<TrayItem> menu = {
      {.label = "Open Kiv", .command = {.kind = TrayCommandKind::show_main}},
      {.label = "Quit Kiv", .command = {.kind = TrayCommandKind::quit}},
  };
  // The callback has its own copy of the sender, so a click can be posted from another thread
  // while this one waits in recv.
  tray_refresh_with(
      tray, menu, {}, "drov", [sender](std::string text) { sender.send(text); }, std::cerr);
  ASSERT_TRUE(tray.handle);
  // Blocks until a choice arrives; anything but quit is read and passed over.
  while (auto text = receiver.recv()) {
    const TrayChoice choice = read_tray_choice(tray, *text);
    if (choice.kind == TrayChoice::Kind::action && choice.command.kind == TrayCommandKind::quit)
      return;
  }
  FAIL() << "the tray went away";
}

TEST(TrayModelInput, ReadsTheSettingsAndTheAutostartEntry) {
  testkit::TempFolder folder;
  // The autostart entry is looked up below this folder, so the result doesn't depend on the user's
  // own setup.
  testkit::ScopedEnv config("XDG_CONFIG_HOME", folder.path().c_str());
  core::Settings settings;
  settings.capture = {"Control+Shift+K"};
  settings.annotate_out = {"Control+Shift+A"};
  auto input = tray_model_input(settings, {}, {"said"}, i18n::kEnglish, 7);
  EXPECT_EQ(input.product, "Kiv");
  EXPECT_EQ(input.capture.capture, settings.capture);
  EXPECT_EQ(input.capture.annotate, settings.annotate_out);
  EXPECT_EQ(input.dictations, std::vector<std::string>{"said"});
  EXPECT_EQ(input.capture_status, core::CaptureStatus::starting);
  // With no entry in the new folder the value is 2; once set_autostart_for has turned it on below,
  // it is 1.
  EXPECT_EQ(input.autostart, 2);
  ASSERT_EQ(set_autostart_for("/usr/bin/kiv", true), AutostartState::on);
  EXPECT_EQ(tray_model_input(settings, {}, {}, i18n::kEnglish, 1).autostart, 1);
  // The last argument decides the status: 7 gave `starting` above and 1 gives `live`.
  EXPECT_EQ(tray_model_input(settings, {}, {}, i18n::kEnglish, 1).capture_status,
            core::CaptureStatus::live);
}

TEST(TrayWithoutBus, EachFailedCreationSaysSo) {
  // Nothing listens at this address, so each creation fails and tray.handle stays empty.
  testkit::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  AppTray tray;
  std::ostringstream errors;
  const std::vector<TrayItem> menu = {
      {.label = "Quit", .command = {.kind = TrayCommandKind::quit}}};
  tray_refresh_with(
      tray, menu, {}, "", [](std::string) {}, errors);
  tray_refresh_with(
      tray, menu, {}, "", [](std::string) {}, errors);
  EXPECT_FALSE(tray.handle);
  // The first attempt used up counter 0 and the second counter 1, so a failed tray's prefix isn't
  // given out again.
  EXPECT_EQ(tray.next_counter, 2u);  // each attempt takes the next prefix
  const std::string text = errors.str();
  EXPECT_TRUE(text.starts_with("kiv: no tray: ")) << text;
  // One line for each of the two attempts: a repeated failure is reported again.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

}  // namespace
}  // namespace kiv::shell
