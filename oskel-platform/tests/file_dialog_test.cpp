/*
 * Checks the file dialog from its pure conversion helpers up to a full exchange over D-Bus. The
 * plain tests feed window ids, filters, URIs and response codes straight to the helpers and
 * compare values. The bus tests put a scripted portal on a private session bus, then compare both
 * the returned result and the line the script printed about the call it received. The script is
 * started before the exchange, because its constructor blocks until the service says it is ready.
 */
#include "oskel-platform/file_dialog.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "fake_service.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"

namespace oskel {
namespace {}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it stands in oskel itself and not in the
// unnamed namespace.
void PrintTo(const FileDialogResult& r, std::ostream* out) {
  *out << "{outcome " << int(r.outcome) << ", paths";
  for (const std::string& path : r.paths) *out << " \"" << path << "\"";
  *out << ", error \"" << r.error << "\"}";
}

namespace {

FileDialogResult chosen(std::vector<std::string> paths) {
  return {FileDialogOutcome::chosen, std::move(paths), {}};
}
FileDialogResult failed(std::string text) {
  return {FileDialogOutcome::failed, {}, std::move(text)};
}

TEST(FileDialog, ParentAndTokens) {
  // The window id is written in lowercase hex without padding: 58 is 3 * 16 + 10, so "3a". Zero
  // means no parent and gives an empty string, not "x11:0".
  EXPECT_EQ(file_dialog_parent(255), "x11:ff");
  EXPECT_EQ(file_dialog_parent(58), "x11:3a");
  EXPECT_EQ(file_dialog_parent(0), "");
  const std::string first = next_file_dialog_token();
  ASSERT_TRUE(first.starts_with("oskel_file_dialog_"));
  // The prefix is 18 characters long, so the rest is the counter. Its start value is not assumed,
  // since other tests in this process may already have taken tokens.
  const int n = std::stoi(first.substr(18));
  EXPECT_EQ(next_file_dialog_token(), "oskel_file_dialog_" + std::to_string(n + 1));
}

TEST(FileDialog, FiltersAndOptions) {
  // A filter becomes a name and a list of (kind, pattern) pairs, where kind 0 is a glob. With no
  // name, the joined patterns serve as the label, and a leading dot in an extension is not
  // doubled.
  const auto unnamed = to_portal_filter({"", {"png", ".jpg"}});
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->get<0>(), "*.png, *.jpg");
  ASSERT_EQ(unnamed->get<1>().size(), 2u);
  EXPECT_EQ(unnamed->get<1>()[0].get<0>(), 0u);
  EXPECT_EQ(unnamed->get<1>()[1].get<1>(), "*.jpg");
  // Index 2 is "tar.gz": inner dots survive and only "*." is put in front.
  EXPECT_EQ(to_portal_filter({"All", {"*", "*.*", "tar.gz", "**..md"}})->get<1>()[2].get<1>(),
            "*.tar.gz");
  // "*.*" turns into "*", which also matches names without a dot.
  EXPECT_EQ(to_portal_filter({"All", {"*", "*.*"}})->get<1>()[1].get<1>(), "*");
  EXPECT_FALSE(to_portal_filter({"Empty", {}}));

  // Filters and a file name are set on purpose here: a folder request must drop both.
  FileDialogRequest folder{
      "Pick", {{"Images", {"png"}}}, "/home/a", "x.md", FileDialogKind::folder};
  auto options = file_chooser_options(folder, "t");
  EXPECT_EQ(options.count("filters"), 0u);
  EXPECT_TRUE(options.at("directory").get<bool>());
  EXPECT_EQ(options.count("current_name"), 0u);
  // The folder travels as raw bytes with a closing zero, not as a D-Bus string, so the zero is
  // part of the expected value.
  EXPECT_EQ(options.at("current_folder").get<std::vector<std::uint8_t>>(),
            (std::vector<std::uint8_t>{'/', 'h', 'o', 'm', 'e', '/', 'a', 0}));

  // A filter without extensions, an empty directory and an empty name each leave their option out
  // entirely.
  FileDialogRequest save{
      "Export", {{"None", {}}}, std::string(), std::string(), FileDialogKind::save};
  options = file_chooser_options(save, "t");
  EXPECT_EQ(options.size(), 2u);  // handle_token and modal only
  save.file_name = "a.md";
  // The explicit length 7 keeps the zero byte and the x after it; a plain literal would end at
  // "/tmp/".
  save.directory = std::string("/tmp/\0x", 7);  // a NUL byte: left out
  EXPECT_EQ(file_chooser_options(save, "t").at("current_name").get<std::string>(), "a.md");
  EXPECT_EQ(file_chooser_options(save, "t").count("current_folder"), 0u);
}

TEST(FileDialog, UrisToPaths) {
  const std::string non_local = "file dialog returned a non-local URI: ";
  // Covers percent decoding, a broken escape kept as it is, a query and fragment cut off, and a
  // byte that is not UTF-8 passed through. The host may be localhost in any case, but the scheme
  // must be lowercase "file".
  const std::pair<const char*, FileDialogResult> cases[] = {
      {"file:///home/a/My%20Notes.md", chosen({"/home/a/My Notes.md"})},
      {"file://LOCALHOST/tmp/x", chosen({"/tmp/x"})},
      {"file:///tmp/a%2", chosen({"/tmp/a%2"})},
      {"file:///tmp/a?b#c", chosen({"/tmp/a"})},
      {"file:///tmp/%ff", chosen({"/tmp/\xff"})},
      {"file://server/share/x", failed(non_local + "file://server/share/x")},
      {"sftp://h/x", failed(non_local + "sftp://h/x")},
      {"FILE:///x", failed(non_local + "FILE:///x")},
  };
  for (const auto& [uri, want] : cases) EXPECT_EQ(file_dialog_path(uri), want) << uri;
}

TEST(FileDialog, Outcomes) {
  using Results = std::map<std::string, sdbus::Variant>;
  const auto uris = [](std::vector<std::string> list) {
    return Results{{"uris", sdbus::Variant(list)}};
  };
  // Only one item is ever chosen: of several URIs the first alone counts.
  EXPECT_EQ(file_dialog_outcome(0, uris({"file:///a", "file:///b%20c"})), chosen({"/a"}));
  EXPECT_EQ(file_dialog_outcome(0, uris({"file:///a", "sftp://h/b"})), chosen({"/a"}));
  // A bad first URI fails the whole answer; the good second one is not used instead.
  EXPECT_EQ(file_dialog_outcome(0, uris({"sftp://h/b", "file:///a"})),
            failed("file dialog returned a non-local URI: sftp://h/b"));
  EXPECT_EQ(file_dialog_outcome(0, {}), FileDialogResult{});
  EXPECT_EQ(file_dialog_outcome(0, uris({})), FileDialogResult{});
  // A list of the wrong type counts the same as a missing one and does not throw.
  EXPECT_EQ(
      file_dialog_outcome(0, Results{{"uris", sdbus::Variant(std::vector<std::uint32_t>{1})}}),
      FileDialogResult{});
  // With response 1 the URIs are ignored even when present.
  EXPECT_EQ(file_dialog_outcome(1, uris({"file:///a"})), FileDialogResult{});
  EXPECT_EQ(file_dialog_outcome(2, {}), FileDialogResult{});
  EXPECT_EQ(file_dialog_outcome(7, {}), failed("file dialog portal response 7"));
}

TEST(FileDialog, TraceForm) {
  // No directory is set, so its key is missing from the JSON.
  FileDialogRequest save{"Export", {{"Notes", {"md"}}}, std::nullopt, "a.md", FileDialogKind::save};
  EXPECT_EQ(
      file_dialog_request_json(save).dump(),
      R"({"kind":"save","title":"Export","filters":[{"name":"Notes","extensions":["md"]}],"fileName":"a.md"})");
  // Here empty values are kept, unlike in the portal options: the filter without extensions and
  // the empty file name both show up.
  FileDialogRequest open{"", {{"", {}}}, std::string("/tmp"), std::string(), FileDialogKind::open};
  EXPECT_EQ(
      file_dialog_request_json(open).dump(),
      R"({"kind":"open","title":"","filters":[{"name":"","extensions":[]}],"directory":"/tmp","fileName":""})");
}

// The exchange against a stand-in FileChooser on a private bus.
class FileChooserBus : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << bus.error();
    // Set only once the bus is up, because its address is not known earlier.
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  }
  // Runs with a fixed parent and token, so the printed calls can be compared word for word. The
  // callback returns false throughout, so the exchange is never told to leave.
  std::optional<FileDialogResult> exchange(
      const FileDialogRequest& request,
      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return run_file_chooser_exchange(
        request, "x11:ff", "oskel_file_dialog_0", [] { return false; }, limit);
  }
  kiv::testkit::SecretServiceBus bus{kiv::testkit::SecretServiceBus::Keyring::none};
  // Declared after the bus, so it is destroyed before the bus is.
  std::optional<kiv::testkit::ScopedEnv> address;
};

TEST_F(FileChooserBus, ChoosesAndSendsTheOptions) {
  test::FakeService portal("fake_file_chooser.py", "uri:file:///home/a/My%20Notes.md");
  FileDialogRequest folder{
      "Pick", {{"Images", {"png"}}}, "/home/a", std::nullopt, FileDialogKind::folder};
  EXPECT_EQ(exchange(folder), chosen({"/home/a/My Notes.md"}));
  // A folder is asked for through OpenFile with directory=1, and the image filter is gone.
  EXPECT_EQ(portal.line(),
            "OpenFile x11:ff Pick current_folder=b'/home/a\\x00' directory=1 "
            "handle_token=oskel_file_dialog_0 modal=1");
  FileDialogRequest save{
      "Export", {{"", {"png", ".jpg"}}}, std::nullopt, "a.md", FileDialogKind::save};
  EXPECT_EQ(exchange(save), chosen({"/home/a/My Notes.md"}));
  // The same script serves the second call. Reading one line after each exchange keeps calls and
  // expectations in step.
  EXPECT_EQ(
      portal.line(),
      "SaveFile x11:ff Export current_name=a.md filters=[(*.png, *.jpg,[(0,*.png),(0,*.jpg)])] "
      "handle_token=oskel_file_dialog_0 modal=1");
}

TEST_F(FileChooserBus, AnswersAndFailures) {
  const FileDialogRequest open{"Open", {}, std::nullopt, std::nullopt, FileDialogKind::open};
  {
    // Each block ends its script before the next one starts, so two portals never share the bus.
    test::FakeService portal("fake_file_chooser.py", "other-handle");
    EXPECT_EQ(exchange(open), chosen({"/x"}));  // heard on the handle it returned
  }
  {
    test::FakeService portal("fake_file_chooser.py", "code:7");
    EXPECT_EQ(exchange(open), failed("file dialog portal response 7"));
  }
  {
    test::FakeService portal("fake_file_chooser.py", "code:1");
    EXPECT_EQ(exchange(open), FileDialogResult{});
  }
  {
    test::FakeService portal("fake_file_chooser.py", "no-reply");
    EXPECT_EQ(exchange(open, std::chrono::milliseconds(300)),
              failed("file dialog portal timed out"));
  }
  auto none = exchange(open);  // no portal on this bus
  ASSERT_TRUE(none);
  EXPECT_EQ(none->outcome, FileDialogOutcome::failed);
  // Only the error name is compared, as the text after it comes from the bus.
  EXPECT_TRUE(none->error.starts_with("org.freedesktop.DBus.Error.ServiceUnknown: "))
      << none->error;
}

TEST_F(FileChooserBus, LeavingClosesTheDialogAndDeliversNothing) {
  test::FakeService portal("fake_file_chooser.py", "silent");
  std::mutex mutex;
  std::condition_variable changed;
  bool shown = false, gone = false;
  // The outer optional says the worker finished; the inner one is empty when the exchange was left
  // without a result.
  std::optional<std::optional<FileDialogResult>> outcome;
  std::thread worker([&] {
    auto r = run_file_chooser_exchange(
        FileDialogRequest{"Open", {}, std::nullopt, std::nullopt, FileDialogKind::open}, "",
        "oskel_file_dialog_0", [&] {
          // Called on the worker thread, so the flag is read under the same mutex that guards its
          // change below.
          std::lock_guard lock(mutex);
          return gone;
        });
    std::lock_guard lock(mutex);
    outcome = r;
    changed.notify_all();
  });
  // Blocks until the call has arrived, so leaving happens with the dialog open. The empty parent
  // is printed as "-".
  EXPECT_TRUE(portal.line().starts_with("OpenFile - Open"));  // the dialog is shown
  {
    std::lock_guard lock(mutex);
    shown = gone = true;
  }
  EXPECT_TRUE(portal.line().starts_with("closed /org/freedesktop/portal/desktop/request/"));
  // After the join the outcome can be read without the lock.
  worker.join();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(*outcome);
  EXPECT_TRUE(shown);
}

TEST_F(FileChooserBus, OperationHandsOverOnce) {
  test::FakeService portal("fake_file_chooser.py", "uri:file:///tmp/x");
  FileDialogOperation operation(
      FileDialogRequest{"Open", {}, std::nullopt, std::nullopt, FileDialogKind::open}, 255);
  std::mutex mutex;
  std::condition_variable woken;
  bool news = false;
  // The flag is set under the mutex, so a wake-up that comes between a poll and the wait is not
  // lost.
  auto waker = [&] {
    std::lock_guard lock(mutex);
    news = true;
    woken.notify_all();
  };
  std::optional<FileDialogResult> result = operation.poll(waker);
  while (!result) {
    std::unique_lock lock(mutex);
    woken.wait(lock, [&] { return news; });
    news = false;
    // Unlocked before polling: the waker takes the same mutex, and a call to it from inside poll
    // would deadlock.
    lock.unlock();
    result = operation.poll(waker);
  }
  EXPECT_EQ(*result, chosen({"/tmp/x"}));
  EXPECT_TRUE(portal.line().starts_with("OpenFile x11:ff Open"));
}

}  // namespace
}  // namespace oskel
