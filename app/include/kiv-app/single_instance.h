#pragma once
// One normal run per user: the first run holds an exclusive lock on
// "kiv.lock" in the configuration folder and listens on "kiv.sock" beside it;
// a later run hands its launch arguments over the socket and ends.
//
// The socket serves only its owner: the folder is private (0700), the
// socket is created under umask 077, a peer of another user is refused, a
// silent or slow peer is cut off after 2 s, and the launch is answered only
// once it was handed on (or queued for the application, up to 64 launches
// that arrive before it exists).

#include <atomic>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "kiv-app/launch_command.h"

namespace kiv::app {

// Where launches go: straight to the application once it exists, queued
// before that.
class LaunchInbox {
 public:
  using Deliver = std::function<void(std::vector<std::string> arguments)>;
  static constexpr std::size_t kEarlyLaunchLimit = 64;

  // False when the launch could be neither delivered nor queued (the queue
  // is full): the sender then gets no answer.
  bool take(std::vector<std::string> arguments);
  // Delivers the queued launches in order, then every later one at once.
  void open(Deliver deliver);
  // From now on every launch is refused: the application is quitting and
  // would never run it. The sender then waits for the lock and starts anew.
  void close();

 private:
  std::mutex m_mutex;
  bool m_closed = false;
  Deliver m_deliver;
  std::deque<std::vector<std::string>> m_early;
};

// Shared by the server thread and its guard.
struct ServerControl {
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
};

// Held for the whole run; dropping it stops the server thread (which
// removes the socket file) and releases the lock.
class InstanceGuard {
 public:
  InstanceGuard(UniqueFd lock, std::filesystem::path socket_path,
                std::shared_ptr<ServerControl> control, std::thread server);
  InstanceGuard(InstanceGuard&&) noexcept = default;
  InstanceGuard& operator=(InstanceGuard&&) = delete;
  InstanceGuard(const InstanceGuard&) = delete;
  ~InstanceGuard();

  const std::filesystem::path& socket_path() const { return m_socket_path; }

 private:
  UniqueFd m_lock;
  std::filesystem::path m_socket_path;
  std::shared_ptr<ServerControl> m_control;
  std::thread m_server;
};

enum class InstanceOutcome : std::uint8_t {
  guarded,    // this run holds the lock and serves the socket
  forwarded,  // another run holds the lock; the arguments went to it
  unguarded,  // something else failed: run without lock and socket
};

struct InstanceAcquisition {
  InstanceOutcome outcome = InstanceOutcome::unguarded;
  std::unique_ptr<InstanceGuard> guard;
  // For `forwarded`: whether the running instance took the launch.
  bool delivered = false;
};

// Takes the lock and starts the server thread "kiv-single-instance", or
// forwards `arguments` to the holder.
InstanceAcquisition acquire_single_instance(const std::filesystem::path& config_folder,
                                            const std::vector<std::string>& arguments,
                                            std::shared_ptr<LaunchInbox> inbox);

// What one launch asks of the running application.
struct LaunchRoute {
  std::vector<LaunchCommand> commands;       // the launch flags, in order
  std::vector<std::string> links;            // "kiv://" arguments, in order
  std::vector<std::filesystem::path> files;  // Markdown files to open
  bool show_main = false;                    // bring the main window forward
};
// Flags win: with one, only the commands run. Otherwise links and files
// open, and the main window comes forward unless only files were named.
LaunchRoute route_launch(const std::vector<std::string>& arguments);

// The arguments with every Markdown file argument made absolute against
// this process's folder, so the running instance finds the same files.
std::vector<std::string> absolute_file_arguments(std::vector<std::string> arguments);

}  // namespace kiv::app
