// A frame that would show what the window already shows is found unchanged;
// anything that can change a pixel makes it a new frame.

#include "oskel-app/unchanged_frame.h"

#include <gtest/gtest.h>

#include "oskel-app/runtime_frames.h"
#include "oskel/constructors.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace oskel {
namespace {

struct Frame {
  std::vector<Instance> instances;
  std::vector<std::uint8_t> glyph_pixels = std::vector<std::uint8_t>(16, 0);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> glyph_dirty;
  std::vector<GlyphPageUpload> pages;
  ImageAtlas images;
  std::array<float, 4> clear{0.1f, 0.1f, 0.1f, 1};
  std::array<std::uint32_t, 2> size{360, 600};

  Frame() {
    instances.push_back(Instance::rounded_rect({10, 10, 100, 20}, {4, 4, 4, 4}, {1, 0, 0, 1}));
    instances.push_back(Instance::rounded_rect({10, 40, 100, 20}, {}, {0, 1, 0, 1}));
  }
  FramePixelsInput input() {
    pages = {GlyphPageUpload{glyph_pixels, &glyph_dirty}};
    return {instances, pages, &images, clear, size};
  }
};

TEST(UnchangedFrame, OnlyAFrameIdenticalInEveryInputIsUnchanged) {
  struct Case {
    const char* name;
    std::function<void(Frame&)> change;
    bool same;
  };
  const Case cases[] = {
      {"nothing changed", [](Frame&) {}, true},
      {"a record moved a pixel", [](Frame& f) { f.instances[1].rect.y += 1; }, false},
      {"a record's colour", [](Frame& f) { f.instances[0].fill.w = 0.5f; }, false},
      {"a record added", [](Frame& f) { f.instances.push_back(f.instances[0]); }, false},
      {"a record removed", [](Frame& f) { f.instances.pop_back(); }, false},
      {"glyph rows waiting", [](Frame& f) { f.glyph_dirty = std::pair(0u, 4u); }, false},
      {"an image page waiting",
       [](Frame& f) {
         f.images.pages.emplace_back();
         f.images.pages.back().dirty = true;
       },
       false},
      {"a new clear colour", [](Frame& f) { f.clear[0] = 0.2f; }, false},
      {"a new size", [](Frame& f) { f.size[1] = 640; }, false},
  };
  for (const Case& c : cases) {
    Frame shown;
    PresentedFrame presented;
    presented.remember(shown.input());
    Frame next;
    c.change(next);
    EXPECT_EQ(presented.same_pixels(next.input()), c.same) << c.name;
  }
}

TEST(UnchangedFrame, NothingIsUnchangedBeforeAPresentOrAfterTheScreenWasLost) {
  Frame frame;
  PresentedFrame presented;
  EXPECT_FALSE(presented.same_pixels(frame.input())) << "nothing presented yet";
  presented.remember(frame.input());
  EXPECT_TRUE(presented.same_pixels(frame.input()));
  presented.forget();
  EXPECT_FALSE(presented.same_pixels(frame.input())) << "a new swapchain";
}

struct Swatch {
  Color colour{0.2f, 0.4f, 0.6f, 1};
};

// One frame of an element runtime, as the host hands it over.
struct RuntimeFrame {
  std::unique_ptr<RuntimeFrames<Swatch>> frames =
      make_runtime_frames<Swatch>("Inter", Swatch{}, [](Cx&, const Swatch& s, WindowAppearance) {
        return Element().key("root").fill().child(
            Element().key("swatch").width(40).height(30).background(s.colour));
      });
  std::vector<GlyphPageUpload> pages;

  RuntimeFrame() {
    frames->window_resized(1, 120, 80);
    frames->frame_tick(0, 1.0 / 120);
  }
  FramePixelsInput input() {
    pages = frames->glyph_pages();
    FramePixelsInput in{frames->paint_list().instances, pages, &frames->core().paint.images,
                        frames->clear_color(), std::array<std::uint32_t, 2>{120, 80}};
    in.runtime = frames->runtime_core();
    in.format = 1;
    in.scale = 1;
    return in;
  }
};

TEST(UnchangedFrame, AWindowWithWorkWaitingIsNeitherKeptNorSkipped) {
  RuntimeFrame frame;
  // A picture that changed asks for one frame more; after it the window rests.
  for (int i = 0;
       i < 3 && (frame.frames->has_pending_work() || frame.frames->wants_another_frame()); ++i)
    frame.frames->frame_tick(0, 0);
  ASSERT_FALSE(frame.frames->has_pending_work());
  ASSERT_FALSE(frame.frames->wants_another_frame());
  PresentedFrame presented;
  presented.remember(frame.input());
  EXPECT_TRUE(presented.same_pixels(frame.input())) << "a settled frame shown again";
  FramePixelsInput other_scale = frame.input();
  other_scale.scale = 2;
  EXPECT_FALSE(presented.same_pixels(other_scale)) << "the same records at another scale";

  // A frame asked for and not run yet: the records are the old ones, and
  // the frame that runs must still be drawn.
  frame.frames->core().frame.needs_frame = true;
  EXPECT_FALSE(presented.same_pixels(frame.input())) << "work waits";
  // A frame presented while work waited is not kept to compare with.
  presented.remember(frame.input());
  frame.frames->frame_tick(0, 0);
  ASSERT_FALSE(frame.frames->has_pending_work());
  EXPECT_FALSE(presented.same_pixels(frame.input())) << "kept while work waited";
}

}  // namespace
}  // namespace oskel
