// A window's frames after small changes, drawn through the renderer's kept
// image (only what changed is redrawn) and as full frames of the same paint
// list, on the software driver: the two must agree pixel for pixel, and the
// kept-image frame must redraw far less than the window.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gpu/readback.h"
#include "oskel-render/renderer.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/constructors.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

// The state the view is built from. Each field drives one part of the picture, so a test step can
// change that part alone.
struct Look {
  std::string title = "Kiv paints text";
  // Width of the spacer in front of the box: raising it moves the box right by as much.
  float shift = 0;
  bool card = true;
  float faded = 0.5f;
  std::string cached = "A card kept as a picture";
};

Color grey(float srgb, float a = 1) {
  return {srgb, srgb, srgb, a};
}

// Puts one specimen of each kind of change into the left column: a card with a shadow, a box that
// moves, a group with opacity and a card kept as a picture. The right column is a scrolling list.
// Keys stay the same for every look, so a change updates existing elements and does not replace
// them.
Element damage_view(const Look& look) {
  Element rows = Element().key("rows").column().gap(4);
  for (int i = 0; i < 12; ++i) {
    rows = std::move(rows).child(
        text_element("Row " + std::to_string(i)).key("r" + std::to_string(i)).color(grey(0.2f)));
  }
  Element left = Element().key("left").column().gap(8).width(170);
  // The left side is a column, so taking the card out also changes where the blocks below it
  // belong.
  if (look.card) {
    left =
        std::move(left).child(Element()
                                  .key("card")
                                  .size(150, 36)
                                  .padding(8)
                                  .radius(8)
                                  .background(kWhite)
                                  .drop_shadow(Color{0, 0, 0, 0.35f}, 2, 6)
                                  .child(text_element(look.title).key("title").color(grey(0.1f))));
  }
  left = std::move(left)
             .child(Element()
                        .key("boxes")
                        .row()
                        .child(Element().key("spacer").size(look.shift, 4))
                        .child(Element().key("box").size(30, 20).radius(4).background(
                            Color{0.2f, 0.5f, 0.8f, 1})))
             .child(Element()
                        .key("faded")
                        .size(150, 28)
                        .padding(6)
                        .radius(6)
                        .background(Color{0.8f, 0.2f, 0.2f, 1})
                        .opacity(look.faded)
                        .child(text_element("faded").key("note").color(kWhite)))
             .child(Element()
                        .key("kept")
                        .size(150, 40)
                        .padding(6)
                        .radius(6)
                        .background(grey(0.85f))
                        .child(text_element(look.cached).key("kept-text").color(grey(0.1f)))
                        .cache_root());
  return Element()
      .key("root")
      .fill()
      .background(grey(0.93f))
      .padding(12)
      .gap(12)
      .row()
      .child(std::move(left))
      .child(Element().key("view").width(110).height(200).column().scroll().child(std::move(rows)));
}

// Owns a device on the software driver, one renderer and two textures of the window's size. A test
// changes the look or the window, marks the tree dirty and calls settle(), which runs frames and
// has draw_both() compare the two ways of drawing after each one.
class DamageFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    auto i = gpu::Instance::create({.validation = true});
    // A failed ASSERT leaves SetUp, and gtest then skips the test body, so the results below are
    // dereferenced only when they hold a value.
    ASSERT_TRUE(i) << i.error().message;
    m_instance = *i;
    auto adapter = m_instance->request_adapter(gpu::PowerPreference::LowPower);
    ASSERT_TRUE(adapter) << adapter.error().message;
    auto d = (*adapter)->request_device({"oskel", {}, {}});
    ASSERT_TRUE(d) << d.error().message;
    m_device = *d;
    m_renderer = Renderer::create(m_device, gpu::TextureFormat::Rgba8UnormSrgb, false);
    // The textures are drawn into and then read back, which needs CopySrc besides
    // RenderAttachment.
    const auto usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc |
                       gpu::TextureUsage::CopyDst;
    m_damaged = m_device->create_texture(
        {"damaged", kWidth, kHeight, 1, gpu::TextureFormat::Rgba8UnormSrgb, usage});
    m_full = m_device->create_texture(
        {"full", kWidth, kHeight, 1, gpu::TextureFormat::Rgba8UnormSrgb, usage});
    // The view reads m_look each time it is built, so changing a field shows only after a commit
    // that builds the view again.
    m_window.frame.view = [this](Cx&) { return damage_view(m_look); };
    m_window.pending_input.push_back({input::WindowFocus{true}, {}});
  }

  void TearDown() override {
    // The renderer goes first, so that validation messages caused by releasing its resources are
    // still counted by the check below.
    m_renderer.reset();
    EXPECT_EQ(m_instance->validation_messages(), 0u);
  }

  // What the frames after a change redrew.
  struct Redrawn {
    int64_t total = 0;
    int64_t largest = 0;
    bool any_full = false;
  };

  // Frames until the window settles, each drawn both ways and compared.
  Redrawn settle(const std::string& step) {
    // Keeps both the sum and the worst single frame: the sum shows that something was redrawn at
    // all, the largest that no one frame redrew too much.
    Redrawn redrawn;
    bool more = true;
    // At most 120 frames of 1/60 s, two seconds of motion. The frame whose tick returns false is
    // still drawn and compared before the loop ends.
    for (int frame = 0; more && frame < 120; ++frame) {
      more = frame_tick(m_window, 0, 1.0 / 60);
      draw_both(step + ", frame " + std::to_string(frame));
      const FrameDamage& damage = m_renderer->last_damage();
      redrawn.total += damage.area;
      redrawn.largest = std::max(redrawn.largest, damage.area);
      redrawn.any_full = redrawn.any_full || damage.full;
    }
    // Still true only when the limit was used up, which means the window never came to rest.
    EXPECT_FALSE(more) << step;
    return redrawn;
  }

  void draw_both(const std::string& step) {
    // The layers are rendered once and serve both draws below, so a difference between the images
    // comes from how the frame itself is drawn.
    m_renderer->render_layers(glyph_page_uploads(*m_window.text), m_window.paint.list.instances,
                              kWidth, kHeight);
    // Both draws are recorded into one encoder and submitted together, from the same paint list
    // and with the same clear colour.
    auto encoder = m_device->create_command_encoder("frame");
    m_renderer->render_frame_damaged(*encoder, m_damaged, window_clear_color(m_window));
    m_renderer->render_frame(*encoder, m_full->create_view(), window_clear_color(m_window));
    m_renderer->submit_frame(std::move(encoder));
    note_held_layers(m_window, *m_renderer);
    const auto damaged = gpu::read_texture(*m_device, m_damaged);
    const auto full = gpu::read_texture(*m_device, m_full);
    // The sizes are compared first because memcmp reads full.size() bytes from both buffers; &&
    // stops before it when they differ.
    EXPECT_TRUE(damaged.size() == full.size() &&
                std::memcmp(damaged.data(), full.data(), full.size()) == 0)
        << step;
  }

  std::shared_ptr<gpu::Instance> m_instance;
  std::shared_ptr<gpu::Device> m_device;
  std::unique_ptr<Renderer> m_renderer;
  std::shared_ptr<gpu::Texture> m_damaged;
  std::shared_ptr<gpu::Texture> m_full;
  WindowRuntimeCore m_window = window_runtime_core_make({}, "Inter", "Inter", kWidth, kHeight, 1);
  Look m_look;
};

TEST_F(DamageFrames, SmallChangesRedrawLittleAndMatchFullFrames) {
  // Brings the window to rest before the steps. The redrawn area is ignored here, since a first
  // frame has to paint everything; the pixel comparison still applies.
  settle("first frames");
  // Widened before the multiplication: 320 * 240 = 76,800 pixels.
  const int64_t window = int64_t{kWidth} * kHeight;
  // The steps run in order on one window, each starting from the look the last one left. The final
  // step brings back the card that the step before it removed, so their order matters.
  const struct Step {
    const char* name;
    std::function<void(Look&, WindowRuntimeCore&)> change;
  } steps[] = {
      {"text change",
       [](Look& look, [[maybe_unused]] WindowRuntimeCore& window) {
         look.title = "Kiv paints texts";
       }},
      {"moved box",
       [](Look& look, [[maybe_unused]] WindowRuntimeCore& window) { look.shift = 24; }},
      {"opacity change",
       [](Look& look, [[maybe_unused]] WindowRuntimeCore& window) { look.faded = 0.8f; }},
      {"cached card's text",
       [](Look& look, [[maybe_unused]] WindowRuntimeCore& window) {
         // Only text inside the cached card changes, so the picture kept for it is out of date and
         // has to be made again.
         look.cached = "A card drawn again";
       }},
      {"scroll",
       []([[maybe_unused]] Look& look, WindowRuntimeCore& window) {
         // Changes the window's scroll state directly; the other steps change the look.
         viewport_scroll_entry(window, *find_live_node_by_key(window, "view")).y = 13;
       }},
      {"removed card with its shadow",
       [](Look& look, [[maybe_unused]] WindowRuntimeCore& window) { look.card = false; }},
      {"overlapping changes",
       [](Look& look, [[maybe_unused]] WindowRuntimeCore& window) {
         // Four changes land in one commit: the card returns with another title while the box
         // moves back and the opacity drops, so the areas to redraw come from several elements at
         // once.
         look.card = true;
         look.title = "Back";
         look.shift = 0;
         look.faded = 0.3f;
       }},
  };
  for (const Step& step : steps) {
    step.change(m_look, m_window);
    // Asks for a commit. Without it the changed look would not be built, and the check for a
    // redrawn area above zero would fail.
    m_window.tree.dirty = 1;
    const Redrawn redrawn = settle(step.name);
    EXPECT_FALSE(redrawn.any_full) << step.name;
    EXPECT_GT(redrawn.total, 0) << step.name;
    // Half the window is 38,400 pixels. The limit holds for each frame and not for the sum, since
    // a change that plays out over many frames may add up to more.
    EXPECT_LT(redrawn.largest, window / 2) << step.name;
  }
}

}  // namespace
}  // namespace oskel
