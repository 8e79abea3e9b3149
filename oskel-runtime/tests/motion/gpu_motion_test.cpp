// A card pushed aside by an offset spring, drawn on the software driver two
// ways: one window runs every frame on the CPU; its twin, once only the
// spring moves, hands the motion to the GPU and steps its clocks without
// running a frame. The two must show the card (and what it carries) at the
// same place at every frame time.

#include <gtest/gtest.h>

#include <cstring>

#include "commit_fixture.h"
#include "gpu/readback.h"
#include "oskel-render/gpu_springs.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/gpu_motion.h"
#include "oskel-runtime/paint_build.h"
#include "oskel/constructors.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

constexpr float kScale = 2;
constexpr uint32_t kWidth = 200;
constexpr uint32_t kHeight = 80;
constexpr Color kBlue{0.1f, 0.2f, 0.9f, 1};
constexpr Color kRed{0.9f, 0.1f, 0.1f, 1};

struct Look {
  float push = 0;
  float opacity = 1;
  bool nested = false;
};

Element card_view(const Look& look) {
  Element card = Element()
                     .key("card")
                     .size(40, 30)
                     .background(kBlue)
                     .offset(look.push, 0)
                     .offset_transition(transition_spring(0.5f, 0.3f))
                     .opacity(look.opacity)
                     .child(Element().key("dot").size(10, 10).background(kRed));
  if (look.nested)
    card = std::move(card).child(Element().key("inner").size(4, 4).offset(look.push, 0));
  return Element()
      .key("root")
      .fill()
      .background(Color{1, 1, 1, 1})
      .padding(10)
      .column()
      .child(std::move(card));
}

// Where the pixels of one colour sit along a row: the centre of their run.
double centre_of(const std::vector<uint8_t>& rgba, uint32_t y, int channel) {
  double sum = 0, moment = 0;
  for (uint32_t x = 0; x < kWidth * kScale; ++x) {
    const size_t i = (size_t{y} * static_cast<uint32_t>(kWidth * kScale) + x) * 4;
    const int others = channel == 2 ? rgba[i] : rgba[i + 2];
    const double weight = std::max(0, rgba[i + channel] - others) / 255.0;
    sum += weight;
    moment += weight * (x + 0.5);
  }
  return sum > 0 ? moment / sum : -1;
}

class GpuMotion : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    auto i = gpu::Instance::create({.validation = true});
    ASSERT_TRUE(i) << i.error().message;
    m_instance = *i;
    auto adapter = m_instance->request_adapter(gpu::PowerPreference::LowPower);
    ASSERT_TRUE(adapter) << adapter.error().message;
    auto d = (*adapter)->request_device({"oskel", {}, {}});
    ASSERT_TRUE(d) << d.error().message;
    m_device = *d;
    m_renderer = Renderer::create(m_device, kFormat, false);
    m_target = m_device->create_texture(
        {"target", static_cast<uint32_t>(kWidth * kScale), static_cast<uint32_t>(kHeight * kScale),
         1, kFormat, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    for (CommitFixture* f : {&m_cpu, &m_gpu}) {
      f->window.frame.view = [this](Cx&) { return card_view(m_look); };
      f->window.paint.gpu_springs = true;
      f->window.tree.dirty = 1;
      for (int k = 0; k < 3; ++k) frame_tick(f->window, 0, 1.0 / 60);
    }
  }

  void TearDown() override {
    m_springs.reset();
    m_renderer.reset();
    EXPECT_EQ(m_instance->validation_messages(), 0u);
  }

  // Changes the look in both windows and runs the frame that starts it.
  void change(const Look& look) {
    m_look = look;
    for (CommitFixture* f : {&m_cpu, &m_gpu}) {
      f->window.tree.dirty = 1;
      frame_tick(f->window, 0, 1.0 / 60);
    }
  }

  std::vector<uint8_t> draw(Renderer& renderer, WindowRuntimeCore& window) {
    const uint32_t w = m_target->width(), h = m_target->height();
    renderer.render_layers(glyph_page_uploads(*window.text), window.paint.list.instances, w, h);
    auto encoder = m_device->create_command_encoder("frame");
    renderer.render_frame(*encoder, m_target->create_view(), window_clear_color(window));
    renderer.submit_frame(std::move(encoder));
    const auto bytes = gpu::read_texture(*m_device, m_target);
    std::vector<uint8_t> rgba(bytes.size());
    std::memcpy(rgba.data(), bytes.data(), bytes.size());
    return rgba;
  }

  static constexpr gpu::TextureFormat kFormat = gpu::TextureFormat::Rgba8UnormSrgb;
  std::shared_ptr<gpu::Instance> m_instance;
  std::shared_ptr<gpu::Device> m_device;
  std::unique_ptr<Renderer> m_renderer;
  std::unique_ptr<Renderer> m_springs;
  std::shared_ptr<gpu::Texture> m_target;
  Look m_look;
  CommitFixture m_cpu{kWidth, kHeight, kScale};
  CommitFixture m_gpu{kWidth, kHeight, kScale};
};

TEST_F(GpuMotion, TheGpuMovesTheCardAsTheCpuFramesDoWithoutAFrameRunning) {
  change({.push = 90});
  const std::optional<GpuMotionBatch> batch = gpu_motion_batch(m_gpu.window);
  ASSERT_TRUE(batch.has_value());
  WindowRuntimeCore& twin = m_gpu.window;
  auto prepared = gpu_springs_prepare(m_device, kFormat, false, twin.motion.store, batch->nodes,
                                      twin.paint.list.spring_ids);
  ASSERT_TRUE(prepared.has_value());
  m_springs = std::move(*prepared);
  hold_gpu_motion(twin, *batch);
  const uint64_t frames = twin.frame.frames;
  const uint32_t card_row = static_cast<uint32_t>((10 + 20) * kScale);  // below the dot
  const uint32_t dot_row = static_cast<uint32_t>((10 + 5) * kScale);
  double first = -1;
  double last = -1;
  bool moving = true;
  for (int frame = 1; moving && frame < 90; ++frame) {
    SCOPED_TRACE(frame);
    frame_tick(m_cpu.window, 0, 1.0 / 60);
    moving = step_gpu_motion(twin, 1.0 / 60);
    ASSERT_EQ(twin.motion.store.clock, m_cpu.window.motion.store.clock);
    if (frame % 7 != 1 && moving) continue;
    const auto cpu = draw(*m_renderer, m_cpu.window);
    m_springs->set_spring_clock(twin.motion.store.clock);
    const auto moved = draw(*m_springs, twin);
    for (const auto& [row, channel] : {std::pair{card_row, 2}, std::pair{dot_row, 0}}) {
      EXPECT_NEAR(centre_of(moved, row, channel), centre_of(cpu, row, channel), 0.75) << row;
    }
    if (first < 0) first = centre_of(moved, card_row, 2);
    last = centre_of(moved, card_row, 2);
  }
  EXPECT_FALSE(moving) << "the springs settle";
  EXPECT_EQ(twin.frame.frames, frames) << "no frame ran while the GPU moved the card";
  // It went the whole way: 90 points right of where the first GPU frame saw it.
  EXPECT_LT(first, (10 + 20 + 20) * kScale);
  EXPECT_NEAR(last, (10 + 20 + 90) * kScale, 0.75);
}

// Motion the springs cannot carry keeps the window on the CPU: a fading card
// (its opacity track runs), a spring inside a moving node (two would add
// up), and a card whose fade puts it in a layer, whose composite the GPU
// does not move.
TEST_F(GpuMotion, MotionTheSpringsCannotCarryStaysOnTheCpu) {
  const struct {
    const char* name;
    Look from, to;
  } rows[] = {
      {"fading", {}, {.opacity = 0.2f}},
      {"a spring inside a moving node", {.nested = true}, {.push = 60, .nested = true}},
      {"moving inside a layer", {.opacity = 0.2f}, {.push = 60, .opacity = 0.2f}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CommitFixture f{kWidth, kHeight, kScale};
    Look look = row.from;
    f.window.frame.view = [&look](Cx&) { return card_view(look); };
    f.window.paint.gpu_springs = true;
    f.window.tree.dirty = 1;
    for (int k = 0; k < 3; ++k) frame_tick(f.window, 0, 1.0 / 60);
    look = row.to;
    f.window.tree.dirty = 1;
    for (int k = 0; k < 6; ++k) {
      ASSERT_TRUE(frame_tick(f.window, 0, 1.0 / 60)) << "still moving";
      EXPECT_FALSE(gpu_motion_batch(f.window).has_value()) << k;
    }
  }
}

}  // namespace
}  // namespace oskel
