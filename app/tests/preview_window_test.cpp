// The preview window as a person sees it: the image fitted whole into the
// stage, the thumbnails cropped to their boxes, the open one ringed outside
// its picture, and the strip fading out where it has more to scroll.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

#include "kiv-app/panel_windows.h"
#include "kiv-win-panels/preview_panel.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-tooling/png_file.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

class PreviewWindowTest : public ::testing::Test {
 protected:
  testkit::TempFolder folder;
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  oskel::WindowSlot slot = preview_panel_slot(HostSender{}, nullptr);
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();

  fs::path picture(const std::string& name, std::uint32_t w, std::uint32_t h) {
    const fs::path path = folder.path() / name;
    EXPECT_TRUE(oskel::write_png_file(path, w, h, std::vector<std::uint8_t>(w * h * 4, 200)));
    return path;
  }
  // Opens the window on `scene` over `paths` and draws one frame.
  void show(std::string_view scene, const std::vector<fs::path>& paths) {
    std::string list;
    for (const fs::path& path : paths) list += (list.empty() ? "" : ":") + path.string();
    testkit::ScopedEnv images{"KIV_PREVIEW_IMAGES", list.c_str()};
    const auto found = std::ranges::find(slot.spec.scenes, scene, &oskel::WindowScene::name);
    ASSERT_NE(found, slot.spec.scenes.end());
    found->apply(*frames);
    frames->window_resized(1.0f, 794.0f, 574.0f);
    frames->runtime_core()->tree.dirty = 1;
    frames->set_frame_instant(std::chrono::steady_clock::now());
    frames->frame_tick(0, 1.0 / 60.0);
  }
  const oskel::RetainedNode* node(std::string_view key) const {
    const oskel::WindowRuntimeCore& core = *frames->runtime_core();
    for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
      if (!core.tree.nodes[i].taken && core.tree.nodes[i].key == key) return &core.tree.nodes[i];
    return nullptr;
  }
  const oskel::RetainedNode* first_child(const oskel::RetainedNode* parent) const {
    const oskel::WindowRuntimeCore& core = *frames->runtime_core();
    for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i)
      if (!core.tree.nodes[i].taken && core.tree.nodes[i].parent &&
          &core.tree.nodes[*core.tree.nodes[i].parent] == parent)
        return &core.tree.nodes[i];
    return nullptr;
  }
};

TEST_F(PreviewWindowTest, TheImageFitsWholeAndTheOpenThumbnailIsRingedOutsideItsPicture) {
  show("second", {picture("wide.png", 300, 100), picture("tall.png", 100, 300),
                  picture("square.png", 50, 50)});
  const oskel::RetainedNode* title = node("title");
  ASSERT_TRUE(title && title->text);
  EXPECT_EQ(title->text->text, "2 / 3 · 100 × 300");

  const oskel::RetainedNode* image = node("image");
  ASSERT_TRUE(image && image->appearance.extras);
  EXPECT_EQ(image->appearance.extras->image_fit, oskel::ImageFit::contain);
  const oskel::RetainedNode* stage = node("stage");
  ASSERT_TRUE(stage && stage->props);
  // Without a title bar the window is moved by its picture.
  EXPECT_TRUE(stage->props->window_move_area);
  // The box takes the stage's width; the picture sits inside it whole.
  EXPECT_FLOAT_EQ(image->rect[2], stage->rect[2] - 24);

  for (const char* key : {"thumb-0", "thumb-1", "thumb-2"}) {
    const oskel::RetainedNode* thumb = node(key);
    ASSERT_TRUE(thumb && thumb->appearance.extras && thumb->appearance.extras->stroke) << key;
    const oskel::Stroke& stroke = *thumb->appearance.extras->stroke;
    const bool open = std::string_view(key) == "thumb-1";
    EXPECT_FLOAT_EQ(stroke.width, open ? 2 : 1) << key;
    EXPECT_FLOAT_EQ(stroke.second, open ? 2 : 0) << key;
    const oskel::RetainedNode* picture = first_child(thumb);
    ASSERT_TRUE(picture && picture->appearance.extras) << key;
    EXPECT_EQ(picture->appearance.extras->image_fit, oskel::ImageFit::cover) << key;
  }
  const oskel::RetainedNode* strip = node("strip");
  ASSERT_TRUE(strip && strip->appearance.extras);
  EXPECT_FLOAT_EQ(strip->appearance.extras->edge_fade, 16);

  // On screen: a ring 2 points wide drawn 2 points outside the open
  // thumbnail's box, so its picture does not cover it; none outside the others.
  const auto ring_outside = [&](const char* key) {
    const std::array<float, 4> box = node(key)->window_rect;
    return std::ranges::any_of(frames->paint_list().instances, [&](const oskel::Instance& i) {
      return i.border.w > 0 && std::abs(i.rect.x - (box[0] - 2)) < 0.01f &&
             std::abs(i.rect.y - (box[1] - 2)) < 0.01f &&
             std::abs(i.rect.z - (box[2] - box[0] + 4)) < 0.01f;
    });
  };
  EXPECT_TRUE(ring_outside("thumb-1"));
  EXPECT_FALSE(ring_outside("thumb-0"));
}

// The window has no title bar of its own: a press on the picture starts
// moving the window, as a title bar would, while the paging strips over
// the picture's sides keep their presses and page.
TEST_F(PreviewWindowTest, APressOnThePictureMovesTheWindowAndTheStripsPage) {
  show("first", {picture("one.png", 300, 200), picture("two.png", 300, 200),
                 picture("three.png", 300, 200)});
  oskel::WindowRuntimeCore& core = *frames->runtime_core();
  const auto press_at = [&](std::string_view key, float share) {
    const oskel::RetainedNode* at = node(key);
    ASSERT_TRUE(at) << key;
    const std::array<float, 4> box = at->window_rect;
    const float x = box[0] + (box[2] - box[0]) * share, y = (box[1] + box[3]) / 2;
    core.pointer.background.request = oskel::WindowMoveRequest::none;
    oskel::handle_pointer_move(core, x, y);
    oskel::pointer_press(core, x, y);
    oskel::pointer_release_entry(core, x, y);
  };
  press_at("stage", 0.5f);
  EXPECT_EQ(core.pointer.background.request, oskel::WindowMoveRequest::start_move);
  press_at("next", 0.5f);
  EXPECT_EQ(core.pointer.background.request, oskel::WindowMoveRequest::none);
  frames->frame_tick(0, 1.0 / 60.0);
  EXPECT_EQ(node("title")->text->text.substr(0, 5), "2 / 3");
}

}  // namespace
}  // namespace kiv::app
