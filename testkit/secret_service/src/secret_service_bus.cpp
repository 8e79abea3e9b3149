/*
 * Runs dbus-daemon, and on request gnome-keyring-daemon, as child processes that live as long as
 * the object. The constructor makes the temporary folder, then starts the bus, then the keyring,
 * which needs the bus address; a step that fails leaves its text in m_error, and that is what
 * ready() looks at. Start-up is judged by polling the bus from new client connections. secret_tool
 * and lock_login_keyring each run a short-lived program pointed at m_address.
 */
#include "testkit_secret_service/secret_service_bus.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace kiv::testkit {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(15);
constexpr auto kPoll = std::chrono::milliseconds(20);

// True when the bus answers and, if `name` is given, someone owns it.
bool bus_answers(const std::string& address, const char* name) {
  DBusError error;
  dbus_error_init(&error);
  // A private connection is not shared through libdbus, so each poll really connects anew; it must
  // be closed before its last reference is dropped.
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
  bool ok = false;
  if (connection) {
    // With this off, libdbus does not end the test process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (dbus_bus_register(connection, &error))
      ok = name == nullptr || dbus_bus_name_has_owner(connection, name, &error);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
  dbus_error_free(&error);
  return ok;
}

bool wait_until(const std::string& address, const char* name) {
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (bus_answers(address, name)) return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

}  // namespace

SecretServiceBus::SecretServiceBus(Keyring keyring) {
  // mkdtemp replaces the six X in place, so it needs a writable buffer, which then holds the real
  // name.
  std::string pattern = (std::filesystem::temp_directory_path() / "kiv-secret-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    m_error = "mkdtemp failed";
    return;
  }
  m_folder = pattern;
  if (!start_bus()) return;
  if (keyring == Keyring::unlocked) start_keyring();
}

// The keyring goes before the bus it talks to, and both before the folder with their files. The
// error_code keeps a failed removal from throwing out of the destructor.
SecretServiceBus::~SecretServiceBus() {
  if (m_keyring) m_keyring->kill_and_wait();
  if (m_bus) m_bus->kill_and_wait();
  std::error_code ignored;
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
}

bool SecretServiceBus::start_bus() {
  std::filesystem::path socket = m_folder / "bus";
  std::filesystem::path config = m_folder / "bus.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // daemon reads it.
  std::ofstream(config)
      << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)"
      << socket.string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  // --nofork keeps the daemon as our direct child, so killing m_bus stops the bus itself.
  auto bus = ChildProcess::spawn({"dbus-daemon",
                                  {"--config-file=" + config.string(), "--nofork", "--nopidfile"},
                                  StdioMode::null,
                                  StdioMode::null,
                                  StdioMode::null});
  if (!bus) {
    m_error = bus.error().message;
    return false;
  }
  m_bus.emplace(std::move(*bus));
  m_address = "unix:path=" + socket.string();
  if (!wait_until(m_address, nullptr)) {
    m_error = "the private bus did not come up";
    return false;
  }
  return true;
}

bool SecretServiceBus::start_keyring() {
  std::filesystem::path home = m_folder / "home";
  std::filesystem::path runtime = m_folder / "run";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(runtime);
  // The XDG standard asks for a runtime folder that only its owner can enter.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  auto keyring = ChildProcess::spawn(
      {"env",
       {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
        "XDG_DATA_HOME=" + (home / "data").string(), "DBUS_SESSION_BUS_ADDRESS=" + m_address,
        "gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
       StdioMode::pipe,
       StdioMode::null,
       StdioMode::null});
  if (!keyring) {
    m_error = keyring.error().message;
    return false;
  }
  m_keyring.emplace(std::move(*keyring));
  std::string_view password = "test-password";
  (void)!::write(m_keyring->stdin_pipe().get(), password.data(), password.size());
  // Closing the pipe marks the end of the password; the daemon reads its input to the end before
  // it unlocks.
  m_keyring->stdin_pipe() = UniqueFd();
  if (!wait_until(m_address, "org.freedesktop.secrets")) {
    m_error = "gnome-keyring-daemon did not take org.freedesktop.secrets";
    return false;
  }
  return true;
}

ChildRun SecretServiceBus::secret_tool(const std::vector<std::string>& arguments,
                                       std::optional<std::string> input) const {
  ChildCommand command;
  command.program = "env";
  command.arguments = {"DBUS_SESSION_BUS_ADDRESS=" + m_address, "secret-tool"};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.input = std::move(input);
  command.time_limit = std::chrono::seconds(20);
  return run_child_process(command);
}

// --print-reply makes dbus-send wait for the answer, so an error reply gives a failing exit
// status. The content of the reply is not looked at.
bool SecretServiceBus::lock_login_keyring() const {
  ChildCommand command;
  command.program = "dbus-send";
  command.arguments = {"--bus=" + m_address,
                       "--dest=org.freedesktop.secrets",
                       "--print-reply",
                       "/org/freedesktop/secrets",
                       "org.freedesktop.Secret.Service.Lock",
                       "array:objpath:/org/freedesktop/secrets/collection/login"};
  command.time_limit = std::chrono::seconds(10);
  ChildRun run = run_child_process(command);
  return run.outcome == ChildOutcome::finished && run.status.success();
}

}  // namespace kiv::testkit
