/*
 * Checks image sizing, decoding, loading, paging, copying and titles of the preview, mostly with
 * small PNG files in a temporary folder. The fake host stores each load job instead of running it,
 * so a test decodes the job itself and hands the results back when it likes, even too late. A job
 * carries one generation for the shown image and one for the list, and results with outdated
 * numbers are dropped. Nothing is shown until the state has an image pool. Other effects are
 * recorded as text in call order, so a comparison also catches extra or misplaced calls.
 */
#include "kiv-win-panels/preview_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oskel-render/clipboard_snapshot.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::panels {
namespace {

namespace fs = std::filesystem;

// Every byte, alpha included, is 200, so two images of the same size have equal pixels; the pool
// test rebuilds them from that. The data is PNG whatever the name says.
fs::path write_png(const testkit::TempFolder& folder, const std::string& name, std::uint32_t w,
                   std::uint32_t h) {
  oskel::ClipboardPixels pixels;
  pixels.width = w;
  pixels.height = h;
  // Widening w first keeps the whole product out of 32-bit arithmetic.
  pixels.rgba.assign(std::size_t{w} * h * 4, 200);
  auto png = oskel::encode_png(pixels);
  EXPECT_TRUE(png);
  return folder.write(name, std::string(png->begin(), png->end()));
}

struct FakeHost : PreviewHost {
  std::vector<PreviewJob> jobs;
  std::vector<std::string> calls;
  // When false, copy_image still records its call but reports failure, which sends the copy down
  // its text fallback.
  bool image_clipboard_works = true;
  void start_load(PreviewJob job) override { jobs.push_back(std::move(job)); }
  void close_window() override { calls.push_back("close"); }
  void notify_hidden() override { calls.push_back("hidden"); }
  void toast(std::string text) override { calls.push_back("toast " + text); }
  bool copy_image(std::vector<std::uint8_t>) override {
    calls.push_back("image");
    return image_clipboard_works;
  }
  void copy_text(std::string text) override { calls.push_back("text " + text); }
  // This and reveal leave no trace in calls, so these tests cannot notice them being used.
  void open_file(const fs::path&) override {}
  void reveal(const fs::path&) override {}
  void annotate() override { calls.push_back("annotate"); }
  // A fixed language lets the tests compare toasts and titles word for word.
  i18n::UiLanguage language() override { return i18n::kEnglish; }
};

TEST(PreviewSizes, ShownImagesFitAndThumbnailsFillWithoutEnlarging) {
  // Fit bounds the longer side: 4000x3000 at 2560 gives 3000 * 2560 / 4000 = 1920. Fill brings the
  // shorter side to the limit: 4000 * 80 / 3000 = 106.7, rounded to 107. Smaller images stay as
  // they are, and no side drops below 1, so 10000x1 keeps its height although the scale would make
  // it 0.256.
  const struct {
    std::uint32_t w, h;
    FitMode mode;
    std::uint32_t limit, out_w, out_h;
  } cases[] = {
      {4000, 3000, FitMode::fit, 2560, 2560, 1920},
      {4000, 3000, FitMode::fill, 80, 107, 80},
      {100, 50, FitMode::fit, 2560, 100, 50},
      {100, 50, FitMode::fill, 80, 100, 50},
      {0, 0, FitMode::fit, 2560, 1, 1},
      {10000, 1, FitMode::fit, 2560, 2560, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reduced_size(c.w, c.h, c.mode, c.limit), (std::pair{c.out_w, c.out_h}))
        << c.w << "x" << c.h;
}

TEST(PreviewSizes, BoxReductionAveragesAndIgnoresTransparentColour) {
  // Two pixels: opaque white and transparent black → one half-opaque white.
  oskel::RgbaImage image{2, 1, {255, 255, 255, 255, 0, 0, 0, 0}};
  // Alpha averages to 127.5 and rounds to 128. Colour is weighted by alpha, so the transparent
  // black pixel adds nothing and white stays 255; a plain mean would leave a grey fringe around
  // cut-out shapes.
  const oskel::RgbaImage out = box_reduce(image, 1, 1);
  EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{255, 255, 255, 128}));
}

TEST(PreviewDecode, ReadsByContentAndReducesLargeFiles) {
  testkit::TempFolder folder;
  const fs::path big = write_png(folder, "big.jpg", 400, 300);  // a PNG whatever the name
  auto thumb = decode_image_file(big, FitMode::fill, kThumbLimit);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 107u);
  EXPECT_EQ(thumb->height, 80u);
  EXPECT_EQ(thumb->bytes.size(), 107u * 80 * 4);
  // Both unreadable content and a missing file come back as a failed result that the caller can
  // test.
  EXPECT_FALSE(decode_image_file(folder.write("text.png", "not an image"), FitMode::fit, 10));
  EXPECT_FALSE(decode_image_file(folder.path() / "missing.png", FitMode::fit, 10));
}

struct Preview : ::testing::Test {
  testkit::TempFolder folder;
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  // Needs host to be declared before it, as three needs folder; members are initialised in
  // declaration order.
  PreviewState state = with_host(host);
  // Static, because it runs while the fixture is still being built and must not touch its members.
  static PreviewState with_host(std::shared_ptr<PreviewHost> h) {
    PreviewState s;
    s.host = std::move(h);
    s.pool = std::make_shared<oskel::ImageCache>([] {});
    return s;
  }
  // The three sizes differ, so a width or size alone tells which file was loaded.
  std::vector<fs::path> three{write_png(folder, "a.png", 4, 2), write_png(folder, "b.png", 2, 2),
                              write_png(folder, "c.png", 1, 1)};
};

TEST_F(Preview, IndexIsClampedPagingWrapsAndOneImageNeverPages) {
  // Index 5 in a list of three is clamped to the last, 2. Paging wraps instead: left from 0 goes
  // to 2, and right from 2 goes to 0.
  preview_set_images(state, three, 5);
  EXPECT_EQ(state.index, 2u);
  EXPECT_EQ(host->jobs.back().thumbs.size(), 3u);
  preview_select(state, 0);
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::left, "", false));
  EXPECT_EQ(state.index, 2u);
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::right, "", false));
  EXPECT_EQ(state.index, 0u);
  const std::size_t jobs = host->jobs.size();
  preview_select(state, 7);  // beyond the count: nothing
  EXPECT_EQ(host->jobs.size(), jobs);

  preview_set_images(state, {three[0]}, 0);
  const std::size_t one_jobs = host->jobs.size();
  EXPECT_TRUE(host->jobs.back().thumbs.empty());  // one image has no thumbnails
  // The key still counts as handled with a single image, but no new load is started.
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::right, "", false));
  EXPECT_EQ(host->jobs.size(), one_jobs);
}

TEST_F(Preview, ALateImageOrAThumbnailListOfAnotherListIsDropped) {
  preview_set_images(state, three, 0);
  // A copy, since later loads append to jobs and may move its elements.
  const PreviewJob first = host->jobs.back();
  preview_next(state);
  PreviewLoaded loaded = preview_load(first);
  ASSERT_TRUE(loaded.image);
  // preview_next has started a newer load, so this result carries an outdated generation.
  preview_image_loaded(state, *loaded.image, first.generation);
  EXPECT_FALSE(state.current);  // image 1 never shows over image 2

  preview_set_images(state, {three[1], three[0]}, 0);
  // These three tiles belong to the former list; accepted, they would stand beside the wrong two
  // paths.
  preview_thumbs_loaded(state, std::move(*loaded.thumbs), first.list_generation);
  EXPECT_TRUE(state.thumbs.empty());

  const PreviewJob now = host->jobs.back();
  PreviewLoaded fresh = preview_load(now);
  preview_image_loaded(state, *fresh.image, now.generation);
  preview_thumbs_loaded(state, std::move(*fresh.thumbs), now.list_generation);
  EXPECT_EQ(state.current_size, (std::pair{2u, 2u}));
  EXPECT_EQ(state.thumbs.size(), 2u);
  // The same list again keeps its thumbnails and decodes none.
  preview_set_images(state, {three[1], three[0]}, 1);
  EXPECT_EQ(state.thumbs.size(), 2u);
  // Only the index changed, so the new job asks for the shown image alone.
  EXPECT_TRUE(host->jobs.back().thumbs.empty());
}

TEST_F(Preview, TheShownImageIsHandedOnBeforeAnyThumbnailIsDecoded) {
  PreviewJob job{three[0], 1, three, 1};
  std::vector<std::string> steps;
  preview_loader(
      job,
      [&](oskel::RgbaImage image) {
        steps.push_back("image " + std::to_string(image.width));
        // Gone before the strip is decoded: its tile must come out failed.
        fs::remove(three[1]);
      },
      [&](std::vector<Result<oskel::RgbaImage>> thumbs) {
        steps.push_back("thumbs");
        ASSERT_EQ(thumbs.size(), 3u);
        EXPECT_TRUE(thumbs[0]);
        EXPECT_FALSE(thumbs[1]);
        EXPECT_TRUE(thumbs[2]);
      });
  EXPECT_EQ(steps, (std::vector<std::string>{"image 4", "thumbs"}));

  // A shown image that cannot be read is handed to no one; one path has
  // no strip.
  steps.clear();
  // three[1] was deleted above, so it serves here as the unreadable image, and the empty list asks
  // for no strip.
  preview_loader(
      {three[1], 2, {}, 1}, [&](oskel::RgbaImage) { steps.push_back("image"); },
      [&](std::vector<Result<oskel::RgbaImage>>) { steps.push_back("thumbs"); });
  EXPECT_TRUE(steps.empty());
}

TEST_F(Preview, NothingShowsBeforeThePoolAndItsHookLoadsTheShownImageAgain) {
  // Takes the pool out and leaves null behind, as before the window supplies one; the test hands
  // the same pool back later.
  std::shared_ptr<oskel::ImageCache> pool = std::exchange(state.pool, nullptr);
  preview_set_images(state, three, 1);
  const PreviewJob job = host->jobs.back();
  PreviewLoaded loaded = preview_load(job);
  // The generations are current here, so only the missing pool can be the reason that nothing is
  // kept.
  preview_image_loaded(state, *loaded.image, job.generation);
  preview_thumbs_loaded(state, std::move(*loaded.thumbs), job.list_generation);
  EXPECT_FALSE(state.current);
  EXPECT_TRUE(state.thumbs.empty());

  const std::size_t jobs = host->jobs.size();
  // The earlier results were dropped for good, so the hook must start a fresh load of the shown
  // image, including its strip.
  preview_pool_hook(state, pool);
  ASSERT_EQ(host->jobs.size(), jobs + 1);
  const PreviewJob again = host->jobs.back();
  EXPECT_EQ(again.path, three[1]);
  PreviewLoaded fresh = preview_load(again);
  preview_image_loaded(state, *fresh.image, again.generation);
  ASSERT_TRUE(state.current);
  // The pool hands out one image for equal pixels of equal size.
  EXPECT_EQ(state.current,
            image_from_rgba(*pool, 2, 2, std::vector<std::uint8_t>(std::size_t{2} * 2 * 4, 200)));
  // 4x1 and 2x2 both hold 16 equal bytes, so the pool has to compare the size as well as the
  // pixels.
  EXPECT_NE(state.current,
            image_from_rgba(*pool, 4, 1, std::vector<std::uint8_t>(std::size_t{4} * 1 * 4, 200)));

  // A tile that cannot be decoded keeps its place as one transparent pixel.
  std::vector<Result<oskel::RgbaImage>> strip = std::move(*fresh.thumbs);
  strip[2] = fail(ErrorKind::parse, "broken");
  preview_thumbs_loaded(state, std::move(strip), again.list_generation);
  ASSERT_EQ(state.thumbs.size(), 3u);
  // The placeholder keeps the strip aligned with the paths. Without it, every tile behind a broken
  // one would move up and stand for the wrong image.
  EXPECT_EQ(state.thumbs[2], image_from_rgba(*pool, 1, 1, std::vector<std::uint8_t>(4, 0)));
}

TEST_F(Preview, KeysCopyAnnotateAndClose) {
  preview_set_images(state, three, 1);
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::other, "A", false));
  // With the flag set, "a" is left unhandled for others while "c" copies; without it, "A"
  // annotates and a space closes.
  EXPECT_FALSE(preview_key_handler(state, PreviewKey::other, "a", true));
  EXPECT_EQ(state.annotate_slot->path, three[1]);
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::other, "c", true));
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::other, " ", false));
  EXPECT_EQ(host->calls, (std::vector<std::string>{"annotate", "image", "toast Copied", "close"}));

  host->calls.clear();
  host->image_clipboard_works = false;
  // The failed image copy falls back to the path as text, so both calls are recorded, followed by
  // the toast for a path.
  preview_copy(state);
  const fs::path jpg = folder.write("photo.jpg", "x");
  preview_set_images(state, {jpg}, 0);
  // A jpg goes straight to the path, with no attempt at the image clipboard.
  preview_copy(state);
  EXPECT_EQ(host->calls,
            (std::vector<std::string>{"image", "text " + three[1].string(), "toast Copied path",
                                      "text " + jpg.string(), "toast Copied path"}));
  host->calls.clear();
  preview_close(state);
  // Closing the state only reports that the preview is hidden, whereas the space key above asked
  // the host to close the window.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"hidden"}));
  host->calls.clear();
  // The close left no image to annotate, so the host is not called.
  preview_annotate(state);
  EXPECT_TRUE(host->calls.empty());
}

TEST_F(Preview, TitleCountsAndReadsTheSizeFromTheHeader) {
  preview_set_images(state, three, 0);
  // No load job has been run here; the size comes from the file itself.
  EXPECT_EQ(preview_title(state), "1 / 3 · 4 × 2");
  preview_set_images(state, {three[0]}, 0);
  EXPECT_EQ(preview_title(state), "Preview · 4 × 2");
  fs::remove(three[0]);
  // The size is read when the title is asked for, so it disappears along with the file.
  EXPECT_EQ(preview_title(state), "Preview");
  EXPECT_FALSE(preview_present(state));
  preview_close(state);
  EXPECT_EQ(preview_title(state), "Preview");
}

TEST(PreviewSamples, SplitAtEveryColonKeepingEmptyPiecesAndClampTheIndex) {
  PreviewState state;
  {
    testkit::ScopedEnv env("KIV_PREVIEW_IMAGES", "/a.png::/b.png");
    preview_sample_images(state, 1);
    // The two adjacent colons leave an empty piece that keeps its place, so index 1 lands on it
    // rather than on /b.png.
    EXPECT_EQ(state.paths, (std::vector<fs::path>{"/a.png", "", "/b.png"}));
    EXPECT_EQ(state.index, 1u);
  }
  testkit::ScopedEnv env("KIV_PREVIEW_IMAGES", "/a.png:/b.png");
  preview_sample_images(state, 1);
  // The title has no size part because /b.png cannot be read.
  EXPECT_EQ(preview_title(state), "2 / 2");
  EXPECT_EQ(state.paths[state.index], fs::path("/b.png"));
  testkit::ScopedEnv one("KIV_PREVIEW_IMAGES", "");
  preview_sample_images(state, 1);
  EXPECT_EQ(state.paths, (std::vector<fs::path>{""}));
  EXPECT_EQ(state.index, 0u);
}

// Home and End reload even in place and are handled without images; only
// a name with a real "png" extension goes on the clipboard as an image.
TEST_F(Preview, HomeAndEndReloadInPlaceAndOnlyARealPngExtensionCopiesPixels) {
  preview_set_images(state, three, 0);
  std::size_t jobs = host->jobs.size();
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::home, "", false));
  EXPECT_EQ(host->jobs.size(), ++jobs);
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::end, "", false));
  EXPECT_EQ(state.index, 2u);
  EXPECT_EQ(host->jobs.size(), ++jobs);
  EXPECT_FALSE(preview_key_handler(state, PreviewKey::other, "x", false));

  // Every file written below holds real PNG data, so the name alone decides. Case does not matter,
  // only the last extension counts, and a bare ".png" is a hidden file name without an extension.
  const struct {
    const char* name;
    bool image;
  } rows[] = {{"shot.PNG", true},
              {".png", false},
              {"photo.jpg", false},
              {"x.png.txt", false},
              {".hidden.png", true}};
  for (const auto& row : rows) {
    const fs::path path = write_png(folder, row.name, 2, 2);
    preview_set_images(state, {path}, 0);
    host->calls.clear();
    preview_copy(state);
    const std::vector<std::string> expected =
        row.image ? std::vector<std::string>{"image", "toast Copied"}
                  : std::vector<std::string>{"text " + path.string(), "toast Copied path"};
    EXPECT_EQ(host->calls, expected) << row.name;
  }

  preview_close(state);
  host->calls.clear();
  jobs = host->jobs.size();
  // Without images the paging keys are still consumed, but must not start a load.
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::home, "", false));
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::end, "", false));
  EXPECT_TRUE(preview_key_handler(state, PreviewKey::left, "", false));
  EXPECT_EQ(host->jobs.size(), jobs);
  // The list shown before closing is a new list again: its strip reloads.
  preview_set_images(state, three, 0);
  EXPECT_EQ(host->jobs.back().thumbs.size(), 3u);
}

}  // namespace
}  // namespace kiv::panels
