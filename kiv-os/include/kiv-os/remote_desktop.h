#pragma once
// Pressing keys in other programs on Wayland through the desktop portal's
// remote-desktop interface: whether the portal offers a keyboard at all,
// opening a keyboard session (with its restore token kept in the
// configuration folder so the user is asked only once), and the thread
// "kiv-remote-desktop" that serves key chords on that session.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/channel.h"
#include "dbus/bus_loop.h"

namespace kiv::os {

inline constexpr const char* kRemoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";

// One chord: every keysym pressed in order, then released in reverse; one
// answer on `reply`, true when every key event went through.
struct KeysymRequest {
  Sender<bool> reply;
  std::vector<std::uint32_t> keysyms;
};

struct RemoteDesktopSession {
  std::unique_ptr<dbus::BusLoop> connection;
  std::string session_handle;
};

// config_dir()/remote-desktop-token.
std::filesystem::path remote_desktop_token_path();
// The stored token with white space trimmed at both ends; empty when there
// is none or it cannot be read.
std::string read_remote_desktop_token();
// Replaces the token file's content; only the owner may read it, and a
// link in its place is refused rather than followed.
bool write_remote_desktop_token(const std::string& token);

// Asked once per process on first use: whether AvailableDeviceTypes has
// the keyboard bit.
bool remote_desktop_keyboard_available();

// CreateSession, SelectDevices (keyboard, persist mode 2, the stored token)
// and Start; keeps the new restore token.
std::expected<RemoteDesktopSession, std::string> open_remote_desktop_session();

// The body of "kiv-remote-desktop": opens a session, reports on
// `open_report`, then presses chords until `requests` closes or one fails.
void run_remote_desktop_session(Sender<bool> open_report, Receiver<KeysymRequest> requests);

}  // namespace kiv::os
