/*
 * Grabs keyboard chords on the X server and reports a matching key press through a callback. One
 * thread runs EventLoop, reading key events and looking them up in a Registrations map that it
 * shares, under a mutex, with the callers of register_chord and unregister. Those calls make their
 * own round trips on the same connection, then change the map. A socket pair links the two sides:
 * one byte value makes the loop look at the event queue again, another ends it. The destructor
 * sends the stop byte and joins the thread.
 */
#include "oskel-platform/x11_shortcut_backend.h"

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "window/keyboard.h"
#include "window/xcb_library.h"

namespace oskel {
namespace {

using kiv::window::XcbConnection;
using kiv::window::XcbReply;

constexpr std::uint32_t kNumLockKeysym = 0xFF7F;
constexpr std::uint8_t kWakeByte = 0x01;
constexpr std::uint8_t kStopByte = 0x00;
constexpr std::uint8_t kBadAccess = 10;

ShortcutError backend_error(std::string text) {
  return ShortcutError{ShortcutErrorKind::backend, std::move(text)};
}

// Wraps raw in an XcbReply at once, so callers must not use the pointer afterwards. A null raw
// means that no error packet came back, and the connection's own error code is reported instead.
ShortcutError error_from_x11(const XcbConnection& connection, xcb_generic_error_t* raw) {
  XcbReply<xcb_generic_error_t> error(raw);
  if (!error) {
    const int code = connection.libraries().core.xcb_connection_has_error(connection.get());
    return backend_error("X11 connection error " + std::to_string(code));
  }
  // The X server answers a grab with BadAccess when another client already holds the same key and
  // modifiers on that window, so this one code gets its own kind.
  if (error->error_code == kBadAccess)
    return ShortcutError{ShortcutErrorKind::already_registered, {}};
  return backend_error("X11 error " + std::to_string(error->error_code) + " (request " +
                       std::to_string(error->major_code) + "." + std::to_string(error->minor_code) +
                       ")");
}

ShortcutError error_from_io(int error) {
  return backend_error(std::strerror(error));
}

// Never raises SIGPIPE; retried when interrupted.
int write_control_byte(int fd, std::uint8_t byte) {
  while (true) {
    // MSG_NOSIGNAL matters once the loop has ended and its end of the pair is closed: the send
    // then returns EPIPE instead of killing the process.
    if (::send(fd, &byte, 1, MSG_NOSIGNAL) == 1) return 0;
    if (errno != EINTR) return errno;
  }
}

// Goes on after a failure so that one bad grab does not keep the rest in place. With several
// failures the last one is returned.
std::expected<void, ShortcutError> ungrab_keys(const XcbConnection& connection,
                                               const std::vector<X11KeyGrab>& grabs) {
  const kiv::window::XcbCore& x = connection.libraries().core;
  std::expected<void, ShortcutError> result;
  for (const X11KeyGrab& grab : grabs) {
    xcb_generic_error_t* error = x.xcb_request_check(
        connection.get(),
        x.xcb_ungrab_key_checked(connection.get(), grab.key_code, grab.window, grab.modifiers));
    // xcb_request_check also returns null when the connection is broken, so a null error counts as
    // success only if the connection is still good.
    if (error || x.xcb_connection_has_error(connection.get()))
      result = std::unexpected(error_from_x11(connection, error));
  }
  return result;
}

// Used when a registration has already failed: the caller returns that first error, so a second
// one from the undo goes to stderr.
void rollback(const XcbConnection& connection, const std::vector<X11KeyGrab>& grabs) {
  auto undone = ungrab_keys(connection, grabs);
  if (!undone)
    std::fprintf(stderr, "oskel: shortcut rollback: %s\n",
                 shortcut_error_display(undone.error()).c_str());
}

// Alt is taken to be Mod1 and Super to be Mod4. Ctrl+Alt gives 4 | 8 = 12. Lock bits are left out
// here; register_chord adds them.
std::uint16_t base_mask(KeyChord chord) {
  std::uint16_t mask = 0;
  if (chord.has(ChordModifier::ctrl)) mask |= XCB_MOD_MASK_CONTROL;
  if (chord.has(ChordModifier::alt)) mask |= XCB_MOD_MASK_1;
  if (chord.has(ChordModifier::shift)) mask |= XCB_MOD_MASK_SHIFT;
  if (chord.has(ChordModifier::super)) mask |= XCB_MOD_MASK_4;
  return mask;
}

struct EventLoop {
  std::shared_ptr<XcbConnection> connection;
  std::shared_ptr<X11ShortcutBackend::Registrations> registrations;
  ActivationCallback activation;
  kiv::UniqueFd control;

  struct Release {
    std::uint8_t key = 0;
    xcb_timestamp_t time = 0;
  };
  // Keys whose press was seen and whose release is not yet confirmed, in order of pressing. A key
  // in this list cannot activate a shortcut again.
  std::vector<std::uint8_t> held;
  // A release waits here until the next key event shows whether it was real or half of an
  // auto-repeat pair.
  std::optional<Release> pending;

  void confirm(std::uint8_t key) {
    // The front key is the one that started the keyboard grab, and X ends that grab when it is
    // released. Releases of the other keys may then never reach this client, so the whole list is
    // dropped; otherwise those keys would stay held and their next press would be ignored.
    if (!held.empty() && held.front() == key) {
      held.clear();
      return;
    }
    std::erase(held, key);
  }

  void on_press(const xcb_key_press_event_t& press) {
    if (pending) {
      const Release release = *pending;
      pending.reset();
      // X repeats a held key as a release and a press with the same time. A release of key 38 at
      // 1000 followed by its press at 1000 is dropped; a press at 1040 confirms the release and
      // counts as new.
      if (release.key == press.detail && release.time == press.time) return;  // auto-repeat
      confirm(release.key);
    }
    if (std::find(held.begin(), held.end(), press.detail) != held.end()) return;
    held.push_back(press.detail);
    std::optional<ShortcutId> found;
    {
      // The lock covers the lookup and ends before the callback runs, so the callback may take its
      // time without blocking register_chord or unregister. The low eight bits of the state are
      // the modifiers; mouse button bits above them are masked off.
      std::lock_guard lock(registrations->mutex);
      for (const auto& [id, grabs] : registrations->grabs)
        for (const X11KeyGrab& grab : grabs)
          if (grab.window == press.root && grab.modifiers == (press.state & 0xFF) &&
              grab.key_code == press.detail)
            found = id;
    }
    if (found) (*activation)(*found, std::nullopt);
  }

  void run() {
    pthread_setname_np(pthread_self(), "oskel-shortcuts-x11");
    const kiv::window::XcbCore& x = connection->libraries().core;
    xcb_connection_t* c = connection->get();
    while (true) {
      // The queue is emptied before the thread sleeps in poll, because events that xcb has already
      // read no longer make the socket readable.
      XcbReply<xcb_generic_event_t> event(x.xcb_poll_for_event(c));
      if (!event) {
        if (x.xcb_connection_has_error(c)) return;
        pollfd fds[2] = {{x.xcb_get_file_descriptor(c), POLLIN, 0}, {control.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          return;
        }
        // A wake byte just leads back to the queue. The stop byte, a closed peer (read gives 0)
        // and a read error all end the loop.
        if (fds[1].revents) {
          std::uint8_t byte = 0;
          ssize_t got = 0;
          do got = ::read(control.get(), &byte, 1);
          while (got < 0 && errno == EINTR);
          if (got != 1 || byte == kStopByte) return;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        continue;
      }
      // The top bit marks events sent by another client with SendEvent; it is masked off so that
      // they match the same cases.
      switch (event->response_type & 0x7f) {
        case XCB_KEY_RELEASE: {
          const auto& release = *reinterpret_cast<const xcb_key_release_event_t*>(event.get());
          // Another release came before any press, so the earlier one was no auto-repeat.
          if (pending) confirm(pending->key);
          pending = Release{release.detail, release.time};
          break;
        }
        case XCB_KEY_PRESS:
          on_press(*reinterpret_cast<const xcb_key_press_event_t*>(event.get()));
          break;
        default:
          break;
      }
    }
  }
};

}  // namespace

X11ShortcutBackend::X11ShortcutBackend(std::shared_ptr<XcbConnection> connection,
                                       std::shared_ptr<Registrations> registrations,
                                       kiv::UniqueFd control, std::thread thread)
    : m_connection(std::move(connection)),
      m_registrations(std::move(registrations)),
      m_control(std::move(control)),
      m_thread(std::move(thread)) {}

std::expected<std::unique_ptr<X11ShortcutBackend>, ShortcutError> X11ShortcutBackend::start(
    ActivationCallback on_activated) {
  auto libraries = kiv::window::load_xcb_libraries();
  // A missing library or display is reported as unsupported, which callers can tell from the
  // backend errors of the later steps.
  if (!libraries) return std::unexpected(ShortcutError{ShortcutErrorKind::unsupported, {}});
  auto opened = XcbConnection::open(std::move(*libraries));
  if (!opened) return std::unexpected(ShortcutError{ShortcutErrorKind::unsupported, {}});
  auto connection = std::make_shared<XcbConnection>(std::move(*opened));
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return std::unexpected(error_from_io(errno));
  kiv::UniqueFd ours(pair[0]);
  auto registrations = std::make_shared<Registrations>();
  auto loop = std::make_shared<EventLoop>();
  loop->connection = connection;
  loop->registrations = registrations;
  loop->activation = std::move(on_activated);
  loop->control = kiv::UniqueFd(pair[1]);
  std::thread thread;
  try {
    // The lambda holds the loop by shared_ptr, so the loop's end of the socket pair lives as long
    // as the thread needs it.
    thread = std::thread([loop] { loop->run(); });
  } catch (const std::system_error& failure) {
    return std::unexpected(backend_error(failure.what()));
  }
  return std::unique_ptr<X11ShortcutBackend>(new X11ShortcutBackend(
      std::move(connection), std::move(registrations), std::move(ours), std::move(thread)));
}

X11ShortcutBackend::~X11ShortcutBackend() {
  // The byte must go out before the join, since the loop may be asleep in poll with no timeout. If
  // the loop has already returned, the failed write does not matter.
  write_control_byte(m_control.get(), kStopByte);
  if (m_thread.joinable()) m_thread.join();
}

std::expected<std::uint8_t, ShortcutError> X11ShortcutBackend::x_key_code(KeyChord chord,
                                                                          std::uint16_t& numlock) {
  const kiv::window::XcbCore& x = m_connection->libraries().core;
  xcb_connection_t* c = m_connection->get();
  const xcb_setup_t* setup = x.xcb_get_setup(c);
  const std::uint8_t min = setup->min_keycode, max = setup->max_keycode;

  xcb_generic_error_t* raw = nullptr;
  XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(x.xcb_get_keyboard_mapping_reply(
      c, x.xcb_get_keyboard_mapping(c, min, static_cast<std::uint8_t>(max - min + 1)), &raw));
  if (!mapping) return std::unexpected(error_from_x11(*m_connection, raw));
  const xcb_keysym_t* keysyms = x.xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int count = x.xcb_get_keyboard_mapping_keysyms_length(mapping.get());
  const int per = std::max<int>(mapping->keysyms_per_keycode, 1);

  std::vector<std::uint8_t> numlock_keys;
  for (int index = 0; index < count; ++index) {
    // The table lists per keysyms for each key code, starting at min. With min 8 and per 7, index
    // 483 belongs to key code 8 + 69 = 77.
    if (keysyms[index] == kNumLockKeysym)
      numlock_keys.push_back(static_cast<std::uint8_t>(min + index / per));
  }

  // A chord names a key by its place on the keyboard, whatever the layout
  // prints on it: the same key the program's own key watch hears.
  std::optional<std::uint32_t> code;
  if (auto evdev = kiv::window::evdev_from_key_code(static_cast<kiv::window::KeyCode>(chord.key)))
    code = *evdev + 8;
  if (!code || *code > 255 || *code < min || *code > max)
    return std::unexpected(
        ShortcutError{ShortcutErrorKind::invalid_accelerator, format_key_chord(chord)});

  XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
      x.xcb_get_modifier_mapping_reply(c, x.xcb_get_modifier_mapping(c), &raw));
  if (!modifiers) return std::unexpected(error_from_x11(*m_connection, raw));
  const xcb_keycode_t* rows = x.xcb_get_modifier_mapping_keycodes(modifiers.get());
  const int per_row = modifiers->keycodes_per_modifier;
  numlock = 0;
  // Row n lists the keys bound to modifier bit n. Num Lock in row 4 gives 1 << 4 = 16, and numlock
  // stays 0 if no row has it.
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < per_row; ++column)
      if (std::find(numlock_keys.begin(), numlock_keys.end(), rows[row * per_row + column]) !=
          numlock_keys.end())
        numlock |= static_cast<std::uint16_t>(1u << row);
  return static_cast<std::uint8_t>(*code);
}

std::expected<void, ShortcutError> X11ShortcutBackend::register_chord(ShortcutId id,
                                                                      KeyChord chord) {
  std::uint16_t numlock = 0;
  auto key = x_key_code(chord, numlock);
  if (!key) return std::unexpected(key.error());
  const std::uint16_t base = base_mask(chord);
  // X matches the modifiers of a grab exactly, so the chord is grabbed once per state of Caps Lock
  // and Num Lock. Ctrl+Alt (12) with Num Lock at 16 gives 12, 14, 28 and 30. Without a Num Lock
  // bit the list has duplicates, which sorting brings together for unique to remove.
  std::vector<std::uint16_t> masks = {
      base, static_cast<std::uint16_t>(base | XCB_MOD_MASK_LOCK),
      static_cast<std::uint16_t>(base | numlock),
      static_cast<std::uint16_t>(base | XCB_MOD_MASK_LOCK | numlock)};
  std::sort(masks.begin(), masks.end());
  masks.erase(std::unique(masks.begin(), masks.end()), masks.end());

  const kiv::window::XcbCore& x = m_connection->libraries().core;
  xcb_connection_t* c = m_connection->get();
  // Grabs that succeeded so far. A failure on a later mask or screen undoes them, so a chord is
  // registered completely or not at all.
  std::vector<X11KeyGrab> made;
  for (auto screens = x.xcb_setup_roots_iterator(x.xcb_get_setup(c)); screens.rem > 0;
       x.xcb_screen_next(&screens)) {
    for (std::uint16_t mask : masks) {
      xcb_generic_error_t* error =
          x.xcb_request_check(c, x.xcb_grab_key_checked(c, 0, screens.data->root, mask, *key,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
      if (error || x.xcb_connection_has_error(c)) {
        ShortcutError failure = error_from_x11(*m_connection, error);
        rollback(*m_connection, made);
        return std::unexpected(std::move(failure));
      }
      made.push_back({screens.data->root, mask, *key});
    }
  }
  {
    std::lock_guard lock(m_registrations->mutex);
    m_registrations->grabs[id] = made;
  }
  // Our round trips may have read key events into the queue: look again.
  if (int error = write_control_byte(m_control.get(), kWakeByte)) {
    // Without the wake-up the registration does not count. The entry leaves the map first, so that
    // the loop stops matching it, and the keys are then ungrabbed outside the lock.
    std::vector<X11KeyGrab> taken;
    {
      std::lock_guard lock(m_registrations->mutex);
      taken = std::move(m_registrations->grabs[id]);
      m_registrations->grabs.erase(id);
    }
    rollback(*m_connection, taken);
    return std::unexpected(error_from_io(error));
  }
  return {};
}

std::expected<void, ShortcutError> X11ShortcutBackend::unregister(ShortcutId id) {
  std::vector<X11KeyGrab> grabs;
  {
    std::lock_guard lock(m_registrations->mutex);
    auto found = m_registrations->grabs.find(id);
    if (found == m_registrations->grabs.end())
      return std::unexpected(ShortcutError{ShortcutErrorKind::not_registered, {}});
    // Copied so that the round trips run without the lock. The entry is erased after they succeed;
    // on an error it stays and the id can be unregistered again.
    grabs = found->second;
  }
  auto undone = ungrab_keys(*m_connection, grabs);
  if (!undone) return undone;
  std::lock_guard lock(m_registrations->mutex);
  m_registrations->grabs.erase(id);
  return {};
}

// Returns a copy made under the lock, empty for an id that is not registered.
std::vector<X11KeyGrab> X11ShortcutBackend::grabs(ShortcutId id) const {
  std::lock_guard lock(m_registrations->mutex);
  auto found = m_registrations->grabs.find(id);
  return found == m_registrations->grabs.end() ? std::vector<X11KeyGrab>{} : found->second;
}

}  // namespace oskel
