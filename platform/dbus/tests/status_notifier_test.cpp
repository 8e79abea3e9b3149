/*
 * Checks the native menu helpers on plain values, then drives the tray item over a real private
 * session bus. The fixture points the session bus address at that bus, starts a mock watcher
 * process and opens a host connection. Tests create the item, wait for the watcher to log its
 * registration, read its layout and properties, and send clicks back by numeric id. The item's
 * callbacks append to a shared list that the tests read under a lock. Two last tests run without
 * the fixture: one with a bus but no watcher, one with no bus at all.
 */
#include "dbus/status_notifier.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <thread>

#include "base/child_process.h"
#include "dbus/native_menu.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"

namespace kiv::dbus {
namespace {

using Properties = std::map<std::string, sdbus::Variant>;
using Layout = sdbus::Struct<std::int32_t, Properties, std::vector<sdbus::Variant>>;
using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
using Call = sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>;

// The names are case-sensitive: "Control" parses and "control" does not. "CmdOrCtrl" comes out as
// "Control", F12 is accepted while F25 is not, and a trailing "+" with no key after it rejects the
// whole text.
TEST(NativeMenu, ParsesAccelerators) {
  struct Case {
    const char* text;
    std::optional<std::vector<std::string>> keys;
  };
  const Case cases[] = {
      {"CmdOrCtrl+Shift+K", std::vector<std::string>{"Control", "Shift", "K"}},
      {"Control+Alt+V", std::vector<std::string>{"Control", "Alt", "V"}},
      {"Super+F12", std::vector<std::string>{"Super", "F12"}},
      {"Escape", std::vector<std::string>{"Escape"}},
      {"Control+Equal", std::vector<std::string>{"Control", "Equal"}},
      {"Control+F25", std::nullopt},
      {"Hyper+K", std::nullopt},
      {"control+K", std::nullopt},
      {"Control+", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = parse_accelerator(c.text);
    // Stops on a mismatch, so the dereference of c.keys below is reached only when both sides hold
    // a value.
    ASSERT_EQ(got.has_value(), c.keys.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->keys, *c.keys) << c.text;
    }
  }
}

// Input is RGBA and output is ARGB, so alpha moves to the front of each pixel: 10 20 30 40 becomes
// 40 10 20 30.
TEST(NativeMenu, IconPixelsBecomeBigEndianArgb) {
  auto icon = make_icon_image({0x10, 0x20, 0x30, 0x40, 0xff, 0xff, 0xff, 0x00}, 2, 1);
  ASSERT_TRUE(icon);
  EXPECT_EQ(argb32_big_endian(*icon),
            (std::vector<std::uint8_t>{0x40, 0x10, 0x20, 0x30, 0x00, 0xff, 0xff, 0xff}));
  // One pixel needs four bytes, so three are refused.
  EXPECT_FALSE(make_icon_image({1, 2, 3}, 1, 1));
}

// "&" marks the mnemonic on the native side and "_" on the dbusmenu side, so a literal "_" must be
// doubled and "&&" becomes a plain "&". In "&&&x" the first two give the literal "&" and the third
// marks x, hence "&_x". A lone "&" at the end marks nothing and is dropped.
TEST(NativeMenu, LabelsTakeDbusmenusMnemonicMark) {
  const struct {
    std::string_view native, shown;
  } cases[] = {
      {"Save_as", "Save__as"},   {"Save && Quit", "Save & Quit"}, {"&Open", "_Open"},
      {"a && b__", "a & b____"}, {"trailing &", "trailing "},     {"&&&x", "&_x"},
  };
  for (const auto& c : cases) EXPECT_EQ(dbusmenu_label(c.native), c.shown) << c.native;
}

// A private bus with a dbusmock StatusNotifierWatcher, and a test host on
// its own connection that reads the item and clicks its menu.
class Tray : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << bus.error();
    // Set before the watcher starts and the host connects, since session bus clients find their
    // bus through this variable.
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    start_watcher();
    host = sdbus::createSessionBusConnection();
  }
  void TearDown() override {
    if (watcher) watcher->kill_and_wait();
  }
  void start_watcher() {
    // The old watcher must be gone first; otherwise the wait below could succeed on the name it
    // still owns.
    if (watcher) watcher->kill_and_wait();
    auto child = ChildProcess::spawn({"/usr/bin/python3",
                                      {"-m", "dbusmock", "--template",
                                       std::string(KIV_TEST_DATA) + "/status_notifier_watcher.py"},
                                      StdioMode::null,
                                      StdioMode::null,
                                      StdioMode::null});
    ASSERT_TRUE(child) << child.error().message;
    watcher.emplace(std::move(*child));
    // Blocks until the watcher's name has an owner, for up to 30 seconds, because a spawned
    // process has not necessarily claimed it yet.
    auto wait = ChildProcess::spawn(
        {"gdbus",
         {"wait", "--session", "--timeout", "30", "org.kde.StatusNotifierWatcher"},
         StdioMode::null,
         StdioMode::null,
         StdioMode::null});
    ASSERT_TRUE(wait && wait->wait().success());
  }
  // The names the watcher was asked to show, in order.
  std::vector<std::string> registrations() {
    auto proxy =
        sdbus::createProxy(*host, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher");
    std::vector<Call> calls;
    // The log lives in the mock process, so a restarted watcher begins with an empty one. Each
    // entry is a timestamp, the method name and its arguments.
    proxy->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
    std::vector<std::string> names;
    for (const Call& c : calls)
      if (c.get<1>() == "RegisterStatusNotifierItem")
        names.push_back(c.get<2>()[0].get<std::string>());
    return names;
  }
  // Asks again until `done` holds; the item works on its own thread.
  template <class F>
  bool eventually(F done) {
    // 3000 rounds of 10 ms give about 30 seconds, plus whatever `done` itself takes.
    for (int i = 0; i < 3000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::unique_ptr<sdbus::IProxy> item_proxy(const std::string& path) {
    return sdbus::createProxy(*host, notifier->bus_name(), path);
  }
  std::pair<std::uint32_t, Layout> layout() {
    std::uint32_t revision = 0;
    Layout root;
    // Asks for the tree from the root (id 0) to unlimited depth (-1), with an empty name list
    // meaning every property.
    item_proxy("/MenuBar")
        ->callMethod("GetLayout")
        .onInterface("com.canonical.dbusmenu")
        .withArguments(std::int32_t{0}, std::int32_t{-1}, std::vector<std::string>{})
        .storeResultsTo(revision, root);
    return {revision, root};
  }
  void click(std::int32_t id) {
    // Waits for the reply, and an error reply is thrown as sdbus::Error, which the check for stale
    // ids relies on.
    item_proxy("/MenuBar")
        ->callMethod("Event")
        .onInterface("com.canonical.dbusmenu")
        .withArguments(id, std::string("clicked"), sdbus::Variant(std::string()), std::uint32_t{0});
  }
  void create(std::vector<NativeMenuItem> menu) {
    auto icon = make_icon_image(std::vector<std::uint8_t>(32 * 32 * 4, 0), 32, 32);
    // Four different values in the first pixel make a wrong channel order visible when the pixmap
    // is read back.
    icon->rgba[0] = 1, icon->rgba[1] = 2, icon->rgba[2] = 3, icon->rgba[3] = 4;
    auto made = StatusNotifier::create({"kiv", "2", "Two notes", *icon, std::move(menu)},
                                       {[this](const std::string& id) {
                                          // The callbacks can run on the item's thread while the
                                          // test reads the list.
                                          std::lock_guard lock(mutex);
                                          chosen.push_back(id);
                                        },
                                        [this] {
                                          std::lock_guard lock(mutex);
                                          chosen.push_back("activate");
                                        }});
    ASSERT_TRUE(made) << made.error().message;
    notifier = std::move(*made);
  }
  std::vector<std::string> choices() {
    std::lock_guard lock(mutex);
    return chosen;
  }

  testkit::SecretServiceBus bus{testkit::SecretServiceBus::Keyring::none};
  std::optional<testkit::ScopedEnv> address;
  std::optional<ChildProcess> watcher;
  std::unique_ptr<sdbus::IConnection> host;
  std::unique_ptr<StatusNotifier> notifier;
  // Guards `chosen`.
  std::mutex mutex;
  std::vector<std::string> chosen;
};

NativeMenuItem leaf(std::string id, std::string label) {
  return {.kind = NativeItemKind::item, .id = std::move(id), .label = std::move(label)};
}

// The reference returned points into `holder`, so the holder must outlive it and must not be
// reused while it is in use. That is why the test keeps a separate Layout for each entry.
const Properties& props(const sdbus::Variant& v, Layout& holder) {
  holder = v.get<Layout>();
  return holder.get<1>();
}

TEST_F(Tray, ShowsItsMenuAndReportsChoices) {
  NativeMenuItem check{
      .kind = NativeItemKind::check, .id = "tray0:2", .label = "Start at login", .checked = true};
  NativeMenuItem sub{.kind = NativeItemKind::submenu, .label = "More"};
  sub.children = {leaf("tray0:1", "Copy_it && go"), {.kind = NativeItemKind::separator}};
  NativeMenuItem quit = leaf("tray0:3", "Quit Kiv");
  quit.accelerator = parse_accelerator("CmdOrCtrl+Q");
  NativeMenuItem off = leaf("tray0:4", "Off");
  off.enabled = false;
  create({leaf("tray0:0", "Open"), sub, check, quit, off});

  std::string expected_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-";
  // rfind with position 0 matches only at the start, making this a prefix check; whatever follows
  // the process id is left open.
  EXPECT_EQ(notifier->bus_name().rfind(expected_name, 0), 0u) << notifier->bus_name();
  ASSERT_TRUE(eventually([&] { return !registrations().empty(); }));
  EXPECT_EQ(registrations(), std::vector<std::string>{notifier->bus_name()});
  // Polled separately: the watcher can log the call before the item has handled the reply.
  EXPECT_TRUE(eventually([&] { return notifier->registered(); }));

  auto item = item_proxy("/StatusNotifierItem");
  std::vector<Pixmap> pixmap =
      item->getProperty("IconPixmap").onInterface("org.kde.StatusNotifierItem");
  ASSERT_EQ(pixmap.size(), 1u);
  EXPECT_EQ(pixmap[0].get<0>(), 32);
  EXPECT_EQ(pixmap[0].get<1>(), 32);
  ASSERT_EQ(pixmap[0].get<2>().size(), 32u * 32 * 4);
  // The first pixel was stored as RGBA 1, 2, 3, 4, so it arrives as 4, 1, 2, 3.
  EXPECT_EQ(std::vector<std::uint8_t>(pixmap[0].get<2>().begin(), pixmap[0].get<2>().begin() + 4),
            (std::vector<std::uint8_t>{4, 1, 2, 3}));
  EXPECT_EQ(
      item->getProperty("Menu").onInterface("org.kde.StatusNotifierItem").get<sdbus::ObjectPath>(),
      "/MenuBar");
  EXPECT_EQ(item->getProperty("Title").onInterface("org.kde.StatusNotifierItem").get<std::string>(),
            "2");

  auto [revision, root] = layout();
  const auto& top = root.get<2>();
  ASSERT_EQ(top.size(), 5u);
  Layout a, s, c, q, o, s0, s1;
  EXPECT_EQ(props(top[0], a).at("label").get<std::string>(), "Open");
  const Properties& sp = props(top[1], s);
  EXPECT_EQ(sp.at("children-display").get<std::string>(), "submenu");
  ASSERT_EQ(s.get<2>().size(), 2u);
  EXPECT_EQ(props(s.get<2>()[0], s0).at("label").get<std::string>(), "Copy__it & go");
  EXPECT_EQ(props(s.get<2>()[1], s1).at("type").get<std::string>(), "separator");
  const Properties& cp = props(top[2], c);
  EXPECT_EQ(cp.at("toggle-type").get<std::string>(), "checkmark");
  EXPECT_EQ(cp.at("toggle-state").get<std::int32_t>(), 1);
  // The shortcut is a list of key combinations, each a list of keys, hence the nested vectors
  // around a single combination.
  EXPECT_EQ(props(top[3], q).at("shortcut").get<std::vector<std::vector<std::string>>>(),
            (std::vector<std::vector<std::string>>{{"Control", "Q"}}));
  EXPECT_FALSE(props(top[4], o).at("enabled").get<bool>());

  click(s0.get<0>());
  click(q.get<0>());
  click(o.get<0>());  // disabled: nothing
  click(s.get<0>());  // a submenu: nothing
  item->callMethod("Activate").onInterface("org.kde.StatusNotifierItem").withArguments(0, 0);
  // Five calls leave three records, in call order: neither the disabled entry nor the submenu adds
  // one.
  EXPECT_EQ(choices(), (std::vector<std::string>{"tray0:1", "tray0:3", "activate"}));

  // After a refresh the old item ids lead nowhere: a host still showing the
  // old menu cannot run whatever now stands at that place.
  notifier->set_menu({leaf("tray0:0", "Archive")});
  notifier->set_title("1");
  // The new layout must be in place before the stale click, as the old Quit id would still work
  // until then.
  ASSERT_TRUE(eventually([&] { return layout().first > revision; }));
  EXPECT_THROW(click(q.get<0>()), sdbus::Error);
  auto [next_revision, next_root] = layout();
  ASSERT_EQ(next_root.get<2>().size(), 1u);
  Layout fresh;
  EXPECT_EQ(props(next_root.get<2>()[0], fresh).at("label").get<std::string>(), "Archive");
  click(fresh.get<0>());
  EXPECT_EQ(choices().back(), "tray0:0");
  // Three earlier records plus this click; the refused one added nothing.
  EXPECT_EQ(choices().size(), 4u);
  // A newer layout revision says nothing about the title, so it gets its own wait.
  EXPECT_TRUE(eventually([&] {
    return item->getProperty("Title")
               .onInterface("org.kde.StatusNotifierItem")
               .get<std::string>() == "1";
  }));
}

TEST_F(Tray, RegistersAgainWithANewWatcher) {
  create({leaf("tray0:0", "Open")});
  ASSERT_TRUE(eventually([&] { return registrations().size() == 1; }));
  start_watcher();
  // The new watcher's log started empty, so one entry here is a second registration and not the
  // first one seen again.
  ASSERT_TRUE(eventually([&] { return registrations().size() == 1; }));
  EXPECT_EQ(registrations(), std::vector<std::string>{notifier->bus_name()});
}

// A missing watcher is not a creation error: the item exists and simply reports that it is not
// registered.
TEST(TrayWithoutWatcher, StillComesUpAndWaits) {
  testkit::SecretServiceBus bus{testkit::SecretServiceBus::Keyring::none};
  ASSERT_TRUE(bus.ready()) << bus.error();
  testkit::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  auto made = StatusNotifier::create({"kiv", "", "", {}, {}}, {});
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_FALSE((*made)->registered());
}

// With no socket at the address, creation hands back an error with a message instead of throwing
// or returning an unusable item.
TEST(TrayWithoutBus, FailsClearly) {
  testkit::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  auto made = StatusNotifier::create({"kiv", "", "", {}, {}}, {});
  ASSERT_FALSE(made);
  EXPECT_FALSE(made.error().message.empty());
}

}  // namespace
}  // namespace kiv::dbus
