#include <gmock/gmock.h>

#include <filesystem>

#include "wayland_script.h"

namespace kiv::window::testing {
namespace {

using ::testing::HasSubstr;

// A runtime folder with no compositor in it.
class EmptyRuntimeDir {
 public:
  EmptyRuntimeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-xdg-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_path = pattern;
    setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "kiv-missing", 1);
  }
  ~EmptyRuntimeDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }

 private:
  std::filesystem::path m_path;
};

TEST(WaylandBackend, MissingCompositorIsAnErrorNamingTheDisplay) {
  EmptyRuntimeDir runtime;
  unsetenv("DISPLAY");
  auto loop = EventLoop::create();
  ASSERT_FALSE(loop);
  EXPECT_THAT(loop.error().message,
              HasSubstr("could not connect to the Wayland display \"kiv-missing\""));
  // The failed attempt leaves the one-loop slot free.
  EXPECT_THAT(EventLoop::create().error().message, HasSubstr("kiv-missing"));
}

TEST(WaylandBackend, WaylandDisplayWinsOverAnXDisplay) {
  auto xvfb = testkit::XvfbServer::start();
  ASSERT_TRUE(xvfb) << xvfb.error().message;
  auto weston = testkit::WestonServer::start();
  ASSERT_TRUE(weston) << weston.error().message;
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop) << loop.error().message;
  EXPECT_EQ((*loop)->backend(), Backend::wayland);
  std::shared_ptr<Window> window;
  Script script;
  script.step(
      [&](EventLoop& loop) {
        auto made = loop.create_window({});
        ASSERT_TRUE(made) << made.error().message;
        window = *made;
      },
      [&] { return window && script.count<RedrawRequested>(window->id()) > 0; });
  ASSERT_TRUE(script.run(**loop)) << *script.failure;
  EXPECT_EQ(window->backend(), Backend::wayland);
  EXPECT_NE(window->wayland_handles().surface, nullptr);
  window.reset();
}

TEST(WaylandBackend, UnreachableWaylandFallsBackToX11) {
  auto xvfb = testkit::XvfbServer::start();
  ASSERT_TRUE(xvfb) << xvfb.error().message;
  EmptyRuntimeDir runtime;
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop) << loop.error().message;
  EXPECT_EQ((*loop)->backend(), Backend::x11);
}

}  // namespace
}  // namespace kiv::window::testing
