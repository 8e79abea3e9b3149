// A desktop window draws into its texture of the composite as an OS window
// draws into its surface: a window that encodes its own colours writes
// through the texture's plain view, so that both kinds of window leave the
// same texels; a see-through window clears to nothing, and one that has
// laid nothing out yet to opaque black.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "oskel-app/gpu_context.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-render/gpu_choice.h"
#include "oskel-render/pixels.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel-tooling/desktop_composite.h"
#include "oskel-tooling/readback.h"
#include "oskel-tooling/virtual_window.h"
#include "oskel/constructors.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

// An empty state for views that depend on none; make_runtime_frames takes a state type all the
// same.
struct Plain {};

// Gives each test its own device on the software GPU and a way to read back what a window drew.
class VirtualWindowRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first so that the instance and the GPU choice below find the software GPU.
    kiv::testkit::use_software_gpu();
    auto instance = make_gpu_instance();
    // A failed ASSERT in SetUp keeps googletest from running the test body, so no test meets a
    // null device.
    ASSERT_TRUE(instance) << instance.error().message;
    m_instance = *instance;
    auto choice = choose_gpu(*m_instance, nullptr, {}, false);
    ASSERT_TRUE(choice) << choice.error().message;
    device = choice->device;
  }

  // The window's texel at its centre after one render.
  std::array<int, 4> centre_texel(VirtualWindow& window) {
    // Matches the windows' default size of 16 by 16 at scale 1, so the window fills its texture.
    constexpr std::uint32_t kSide = 16;
    // Opaque white is none of the colours the tests expect, so a backdrop showing in the window's
    // place would be noticed.
    Rgba8 backdrop{kSide, kSide, std::vector<std::uint8_t>(kSide * kSide * 4, 255)};
    DesktopComposite composite(device, backdrop);
    // The target is a reference obtained from the composite, which therefore has to live until the
    // texels are read.
    const DesktopWindowGpu& target = composite.window(0, kSide, kSide, 1);
    window.render(device, target, kSide, kSide, 0, 0);
    Readback readback(device, kSide, kSide);
    auto encoder = device->create_command_encoder("read back");
    // The order matters: the copy is recorded, the encoder finished and submitted, the readback
    // told of the submission, and only then can finish hand out the pixels.
    readback.copy_frame(*encoder, target.texture, {});
    device->queue().submit(encoder->finish());
    readback.submitted();
    const std::vector<std::uint8_t> p = readback.finish().at(0).pixels;
    // Rows are tightly packed at 4 bytes a texel: (8 * 16 + 8) * 4 = 544 is the first byte of the
    // centre texel.
    const std::size_t i = (std::size_t{kSide / 2} * kSide + kSide / 2) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
  }

  std::shared_ptr<gpu::Instance> m_instance;
  std::shared_ptr<gpu::Device> device;
};

TEST_F(VirtualWindowRender, BothOutputEncodingsLeaveTheSameTexels) {
  // One window setup and the RGBA bytes its centre must hold. Rows that differ only in
  // encodes_itself expect equal texels, which is the point of the test.
  struct Case {
    const char* name;
    std::optional<Color> background;
    bool transparent;
    bool encodes_itself;
    bool laid_out;
    std::array<int, 4> texel;
  };
  // The components are already encoded values, so they only scale to bytes: 0.5 * 255 = 127.5
  // gives 128, 63.75 gives 64 and 191.25 gives 191.
  const Color violet{0.5f, 0.25f, 0.75f, 1};
  const Case cases[] = {
      {"opaque root", violet, false, false, true, {128, 64, 191, 255}},
      {"opaque root, encoded by the window", violet, false, true, true, {128, 64, 191, 255}},
      {"see-through", std::nullopt, true, false, true, {0, 0, 0, 0}},
      {"see-through, encoded by the window", std::nullopt, true, true, true, {0, 0, 0, 0}},
      {"nothing laid out yet", violet, false, false, false, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    WindowSpec spec;
    spec.default_size = {16, 16};
    // Kept before the spec is moved into the window; it is the handle through which work is posted
    // to that window.
    auto app = spec.app;
    auto frames = make_runtime_frames<Plain>(
        "Inter", Plain{}, [background = c.background](Cx&, const Plain&, WindowAppearance) {
          if (background) return Element().key("root").fill().background(*background);
          return Element().key("root").fill();
        });
    VirtualWindow window("plain", std::move(spec), std::move(frames), 1.0f);
    const DisplayList displays{{Display{{0, 0, 16, 16}, 1, 1, true}}, std::nullopt};
    window.place(displays);
    window.frames().runtime_core()->window.transparent_background = c.transparent;
    if (c.encodes_itself) {
      // The posted work only fills in a request and returns false, as it changed nothing that
      // needs drawing. The request takes effect in run_requests below.
      app->post([](WindowFrames&, WindowRequests& requests) {
        requests.linear_surface = true;
        return false;
      });
      window.run_requests(displays, 0);
    }
    // Skipping the ticks leaves the window without a layout, so the violet root is unknown and the
    // clear is opaque black.
    if (c.laid_out) {
      window.tick(0);
      window.tick(0);
    }
    // Without this check a request that was ignored would go unnoticed: both rows of a pair would
    // take the same path and agree.
    ASSERT_EQ(window.frames().linear_output(), c.encodes_itself) << c.name;
    const std::array<int, 4> texel = centre_texel(window);
    // One step of tolerance absorbs rounding in the conversion between linear and encoded values.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(texel[i], c.texel[i], 1) << c.name << " channel " << i;
  }
}

// Draws the window green itself, noting the times it was given.
class GreenHook final : public DesktopHook {
 public:
  // The first word carries the timestamp bit and the second stays empty; the test expects the
  // window to pass both on unchanged.
  FeatureWords required_features() const override {
    return {static_cast<std::uint64_t>(DesktopFeature::timestamp_query), 0};
  }
  // Passes the renderer empty layers, so nothing the view laid out is drawn and the green given to
  // render_frame is what remains.
  void render(DesktopHookFrame& frame) override {
    times.push_back({frame.interval, frame.step_ms});
    frame.renderer.render_layers({}, {}, frame.width, frame.height);
    frame.renderer.render_frame(frame.encoder, frame.target, {0, 1, 0, 1});
  }
  std::optional<std::string> report(gpu::Device&) override {
    return "green hook: " + std::to_string(times.size()) + " frames";
  }
  std::vector<std::array<double, 2>> times;
};

TEST_F(VirtualWindowRender, AWindowWithADesktopHookDrawsItselfWithTheFramesTimes) {
  // The test keeps its own reference, since the spec and with it the other one move into the
  // window, and reads the recorded times through it.
  auto hook = std::make_shared<GreenHook>();
  WindowSpec spec;
  spec.default_size = {16, 16};
  spec.desktop_hook = hook;
  const Color violet{0.5f, 0.25f, 0.75f, 1};
  auto frames =
      make_runtime_frames<Plain>("Inter", Plain{}, [violet](Cx&, const Plain&, WindowAppearance) {
        return Element().key("root").fill().background(violet);
      });
  VirtualWindow virtual_window("hooked", std::move(spec), std::move(frames), 1.0f);
  // The desktop reaches it only as a desktop window.
  DesktopWindow& window = virtual_window;
  window.place({{Display{{0, 0, 16, 16}, 1, 1, true}}, std::nullopt});
  window.tick(0);
  EXPECT_EQ(window.gpu_features(),
            (FeatureWords{static_cast<std::uint64_t>(DesktopFeature::timestamp_query), 0}));
  // Turning the words back into named features must set the one asked for and no other, here
  // checked on shader_f64.
  EXPECT_TRUE(features_of(window.gpu_features()).timestamp_query);
  EXPECT_FALSE(features_of(window.gpu_features()).shader_f64);

  constexpr std::uint32_t kSide = 16;
  Rgba8 backdrop{kSide, kSide, std::vector<std::uint8_t>(kSide * kSide * 4, 255)};
  DesktopComposite composite(device, backdrop);
  const DesktopWindowGpu& target = composite.window(0, kSide, kSide, 1);
  // 0.25 and 3.5 are exact in binary, so the times the hook noted can be compared for equality
  // below.
  window.render(device, target, kSide, kSide, 0.25, 3.5);
  Readback readback(device, kSide, kSide);
  auto encoder = device->create_command_encoder("read back");
  readback.copy_frame(*encoder, target.texture, {});
  device->queue().submit(encoder->finish());
  readback.submitted();
  const std::vector<std::uint8_t> p = readback.finish().at(0).pixels;
  const std::size_t i = (std::size_t{kSide / 2} * kSide + kSide / 2) * 4;
  // The hook's green, not the view's violet.
  EXPECT_EQ((std::array<int, 4>{p[i], p[i + 1], p[i + 2], p[i + 3]}),
            (std::array<int, 4>{0, 255, 0, 255}));
  // One render calls the hook exactly once.
  ASSERT_EQ(hook->times.size(), 1u);
  EXPECT_EQ(hook->times[0], (std::array<double, 2>{0.25, 3.5}));
  EXPECT_EQ(window.hook_report(*device), "green hook: 1 frames");

  // A window without a hook needs no features and has nothing to report.
  WindowSpec plain_spec;
  // Never placed or ticked: neither question depends on a layout or a frame.
  VirtualWindow plain("plain", std::move(plain_spec),
                      make_runtime_frames<Plain>("Inter", Plain{},
                                                 [](Cx&, const Plain&, WindowAppearance) {
                                                   return Element().key("root").fill();
                                                 }),
                      1.0f);
  EXPECT_EQ(plain.gpu_features(), (FeatureWords{0, 0}));
  EXPECT_EQ(plain.hook_report(*device), std::nullopt);
}

// Draws the window's own layers, images and all, over black.
class OwnLayersHook final : public DesktopHook {
 public:
  void render(DesktopHookFrame& frame) override {
    // Hands on the glyph pages and instances of the window's last layout, so the window must have
    // been ticked before it is rendered.
    frame.renderer.render_layers(frame.window.glyph_pages(), frame.window.paint_list().instances,
                                 frame.width, frame.height);
    frame.renderer.render_frame(frame.encoder, frame.target, {0, 0, 0, 1});
  }
};

TEST_F(VirtualWindowRender, AHookThatDrawsTheWindowsLayersFindsItsImagesOnTheGpu) {
  const Pixels red = pixels_new();
  constexpr std::uint32_t kSide = 16;
  std::vector<std::uint8_t> texels(std::size_t{4} * kSide * kSide, 0);
  // Sets red and alpha of each texel and leaves green and blue at zero, which makes opaque red.
  for (std::size_t i = 0; i < texels.size(); i += 4) texels[i] = texels[i + 3] = 255;
  pixels_set_rgba(red, kSide, kSide, std::move(texels));
  WindowSpec spec;
  spec.default_size = {16, 16};
  spec.desktop_hook = std::make_shared<OwnLayersHook>();
  auto frames =
      make_runtime_frames<Plain>("Inter", Plain{}, [red](Cx&, const Plain&, WindowAppearance) {
        return Element().key("root").fill().child(
            Element().key("picture").image(pixels_content(red)).size(16, 16));
      });
  VirtualWindow window("pictured", std::move(spec), std::move(frames), 1.0f);
  window.place({{Display{{0, 0, 16, 16}, 1, 1, true}}, std::nullopt});
  // The image enters the paint list during layout, so the ticks come before the render.
  window.tick(0);
  window.tick(0);
  // The hook clears to black, so an image that had not reached the GPU when the hook ran would
  // leave 0, 0, 0, 255 here.
  EXPECT_EQ(centre_texel(window), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(VirtualWindowRender, AnImageLeavesTheSameTexelsWhicheverEncodesTheOutput) {
  const Pixels grey = pixels_new();
  constexpr std::uint32_t kSide = 16;
  // Mid grey exposes a wrong encoding that black or white would hide: 128 decoded once too often
  // becomes about 55, and encoded once too often about 188.
  std::vector<std::uint8_t> texels(std::size_t{4} * kSide * kSide, 128);
  // Starts at byte 3 and steps by 4, so only the alpha bytes become opaque.
  for (std::size_t i = 3; i < texels.size(); i += 4) texels[i] = 255;
  pixels_set_rgba(grey, kSide, kSide, std::move(texels));
  for (const bool encodes_itself : {false, true}) {
    WindowSpec spec;
    spec.default_size = {16, 16};
    auto app = spec.app;
    auto frames =
        make_runtime_frames<Plain>("Inter", Plain{}, [grey](Cx&, const Plain&, WindowAppearance) {
          return Element().key("root").fill().child(
              Element().key("picture").image(pixels_content(grey)).size(16, 16));
        });
    VirtualWindow window("pictured", std::move(spec), std::move(frames), 1.0f);
    const DisplayList displays{{Display{{0, 0, 16, 16}, 1, 1, true}}, std::nullopt};
    window.place(displays);
    // Requested before the ticks, so the image is laid out and drawn by a window that already
    // encodes its own output.
    if (encodes_itself) {
      app->post([](WindowFrames&, WindowRequests& requests) {
        requests.linear_surface = true;
        return false;
      });
      window.run_requests(displays, 0);
    }
    window.tick(0);
    window.tick(0);
    ASSERT_EQ(window.frames().linear_output(), encodes_itself);
    const std::array<int, 4> texel = centre_texel(window);
    // Compares the three colour channels only, as alpha is not subject to the encoding.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(texel[i], 128, 1) << encodes_itself << " channel " << i;
  }
}

}  // namespace
}  // namespace oskel
