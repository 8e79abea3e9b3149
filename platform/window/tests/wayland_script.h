#pragma once
// A private headless Weston and a Wayland event loop on it, with the shared
// state in reach so that tests can present frames and feed a seat what a
// compositor with input devices would send.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "../src/wayland_event_loop.h"
#include "../src/wayland_seat.h"
#include "../src/wayland_shm.h"
#include "../src/wayland_window.h"
#include "wayland_testkit/weston.h"
#include "x11_script.h"

namespace kiv::window::testing {

// A US keymap in xkb's text form, compiled by xkbcommon from the system's
// rules, and the modifier mask of Shift in it.
struct TestKeymap {
  std::string text;
  uint32_t shift_mask = 0;
};

inline Result<TestKeymap> us_keymap() {
  auto library = KIV_TRY(detail::Library::open("libxkbcommon.so.0"));
  decltype(&xkb_context_new) context_new = nullptr;
  decltype(&xkb_context_unref) context_unref = nullptr;
  decltype(&xkb_keymap_new_from_names) keymap_new = nullptr;
  decltype(&xkb_keymap_get_as_string) keymap_text = nullptr;
  decltype(&xkb_keymap_mod_get_index) mod_index = nullptr;
  decltype(&xkb_keymap_unref) keymap_unref = nullptr;
  KIV_TRY(detail::bind(library, context_new, "xkb_context_new"));
  KIV_TRY(detail::bind(library, context_unref, "xkb_context_unref"));
  KIV_TRY(detail::bind(library, keymap_new, "xkb_keymap_new_from_names"));
  KIV_TRY(detail::bind(library, keymap_text, "xkb_keymap_get_as_string"));
  KIV_TRY(detail::bind(library, mod_index, "xkb_keymap_mod_get_index"));
  KIV_TRY(detail::bind(library, keymap_unref, "xkb_keymap_unref"));
  xkb_context* context = context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = keymap_new(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) {
    context_unref(context);
    return fail(ErrorKind::not_found, "xkbcommon could not compile a US keymap");
  }
  char* text = keymap_text(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  TestKeymap result{text, 1u << mod_index(keymap, XKB_MOD_NAME_SHIFT)};
  std::free(text);
  keymap_unref(keymap);
  context_unref(context);
  return result;
}

// The keymap as a compositor hands it over: a file descriptor to map.
inline int keymap_fd(const std::string& text) {
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  EXPECT_EQ(write(fd, text.c_str(), text.size() + 1), static_cast<ssize_t>(text.size() + 1));
  return fd;
}

class WaylandTest : public ::testing::Test {
 protected:
  void start(testkit::WestonOptions options = {}) {
    auto server = testkit::WestonServer::start(options);
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
    auto shared = detail::connect_wayland();
    ASSERT_TRUE(shared) << shared.error().message;
    m_shared = *shared;
    auto channel = detail::ProxyChannel::create();
    ASSERT_TRUE(channel);
    m_loop = detail::create_wayland_event_loop(m_shared, *channel);
  }
  void TearDown() override {
    for (wl_buffer* buffer : m_buffers) wl_buffer_destroy(buffer);
    m_windows.clear();
    m_loop.reset();
    m_shared.reset();
  }

  std::shared_ptr<detail::WaylandWindow> make_window(const WindowAttributes& attributes) {
    auto window = detail::WaylandWindow::create(m_shared, attributes);
    EXPECT_TRUE(window) << window.error().message;
    if (!window) return nullptr;
    m_windows.push_back(*window);
    return *window;
  }
  // Draws one frame of the window's size into shared memory and shows it,
  // as a renderer would.
  void present(detail::WaylandWindow& window) {
    PhysicalSize size = window.inner_size();
    std::vector<uint32_t> pixels(size_t(size.width) * size.height, 0xff336699);
    auto buffer = detail::make_shm_buffer(*m_shared, size.width, size.height, pixels);
    ASSERT_TRUE(buffer) << buffer.error().message;
    m_buffers.push_back(*buffer);
    window.pre_present_notify();
    wl_surface_attach(window.surface(), *buffer, 0, 0);
    wl_surface_damage(window.surface(), 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(window.surface());
    m_shared->flush();
  }
  // Everything the compositor has heard from and told the clients so far.
  std::string protocol_log() {
    EXPECT_TRUE(m_shared->roundtrip());
    return m_server->log();
  }
  // The height libdecor's title bar adds to the window geometry; -1 when
  // the log shows none.
  int title_bar_height() {
    std::string log = protocol_log();
    size_t at = log.rfind(".set_window_geometry(0, -");
    if (at == std::string::npos) return -1;
    return std::atoi(log.c_str() + at + std::strlen(".set_window_geometry(0, -"));
  }
  detail::WaylandSeat& add_seat() {
    m_shared->seats.push_back(std::make_unique<detail::WaylandSeat>(*m_shared, nullptr, 0));
    return *m_shared->seats.back();
  }

  std::optional<testkit::WestonServer> m_server;
  std::shared_ptr<detail::WaylandShared> m_shared;
  std::unique_ptr<EventLoop> m_loop;
  std::vector<std::shared_ptr<detail::WaylandWindow>> m_windows;
  std::vector<wl_buffer*> m_buffers;
  Script m_script;
};

}  // namespace kiv::window::testing
