/*
 * Covers thumbnails from key to pixels: sizes and paths are normalized into keys, the cache
 * requests each missing key through a send callback, and finished pixels are applied to an image
 * pool. Failures are remembered by path, and a trim removes what is no longer wanted except
 * favicons and the dock icon. The last tests decode real pictures made with ffmpeg.
 */
#include "app-jobs/thumbnails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "base/run_child_process.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

TEST(Thumbnails, SizesAndKeys) {
  // Negative sizes and NaN become 0, large ones stop at the 32-bit maximum and fractions are cut
  // off. A plain cast of values out of range would be undefined behaviour in C++.
  EXPECT_EQ(thumbnail_size(-3.f), 0u);
  EXPECT_EQ(thumbnail_size(NAN), 0u);
  EXPECT_EQ(thumbnail_size(1e10f), 4294967295u);
  EXPECT_EQ(thumbnail_size(27.9f), 27u);
  const ThumbnailKey a{"/a/b.png", 28}, b{"/a/./b.png", 28}, c{"/a//b.png", 28}, d{"/a/b.png", 56};
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // Equal keys need equal hashes, or a hash map would miss an entry stored under another spelling
  // of its path.
  EXPECT_EQ(ThumbnailKeyHash{}(a), ThumbnailKeyHash{}(b));
  EXPECT_EQ(ThumbnailKeyHash{}(a), ThumbnailKeyHash{}(c));
  EXPECT_FALSE(a == d);
}

TEST(Thumbnails, PathsAreComparedComponentByComponent) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Repeated slashes, "." and a slash at the end make no difference. ".." does, because if /a is a
  // symbolic link, /a/../b.png need not be /b.png.
  const Case cases[] = {
      {"/a/b.png", "/a/b.png", true},   {"/a/b.png", "/a/./b.png", true},
      {"/a/b.png", "/a//b.png", true},  {"/a/b", "/a/b/", true},
      {"/a/../b.png", "/b.png", false}, {"/a/b.png", "/a/B.png", false},
      {"/a/b.png", "a/b.png", false},   {"/a/b.png", "/a/b.png/c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(paths_equal(c.a, c.b), c.equal);
    if (c.equal) {
      EXPECT_EQ(PathHash{}(c.a), PathHash{}(c.b));
    }
  }
  // A failed path stays failed under any spelling of it.
  ThumbnailCache cache;
  // Recorded with a size, but looked up by path alone.
  cache.mark_thumbnail_failed({"/a//b.png", 28});
  EXPECT_TRUE(cache.failed("/a/./b.png"));
  EXPECT_FALSE(cache.failed("/x/../a/b.png"));
}

TEST(Thumbnails, AsksOnceAndRemembersFailures) {
  oskel::ImageCache pool([] {});
  ThumbnailCache cache;
  std::vector<ThumbnailKey> sent;
  auto send = [&](const ThumbnailKey& key) { sent.push_back(key); };

  // Must not mark the key as pending, or the next call, which has a pool, would send nothing.
  EXPECT_FALSE(cache.thumbnail_for("/a/b.png", 28, nullptr, send));  // no pool: nothing sent
  EXPECT_FALSE(cache.thumbnail_for("/a/b.png", 28, &pool, send));
  // 28.5 is cut to 28 and the "." is ignored, so this is the key already waiting.
  EXPECT_FALSE(cache.thumbnail_for("/a/./b.png", 28.5f, &pool, send));  // same key, pending
  EXPECT_FALSE(cache.thumbnail_for("/a/b.png", 56, &pool, send));
  ASSERT_EQ(sent.size(), 2u);

  cache.apply_thumbnail(sent[0], {1, 1, {1, 2, 3, 4}}, &pool);
  auto got = cache.thumbnail_for("/a/b.png", 28, &pool, send);
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)->key(), oskel::rgba8_image_key(1, 1, {1, 2, 3, 4}));

  cache.mark_thumbnail_failed({"/c.png", 28});
  EXPECT_FALSE(cache.thumbnail_for("/c.png", 56, &pool, send));
  EXPECT_EQ(sent.size(), 2u);  // a failed path is never sent again, at any size

  cache.apply_thumbnail({"/fav/site.png", 14}, {1, 1, {0, 0, 0, 0}}, &pool);
  cache.apply_thumbnail({kDockIconPath, 16}, {1, 1, {9, 9, 9, 9}}, &pool);
  // The keep set is empty, so /a/b.png goes. The favicon survives through the folder prefix, the
  // dock icon through its special path.
  cache.keep_only({}, "/fav");
  EXPECT_EQ(cache.size(), 2u);  // the favicon and the icon stay
  EXPECT_FALSE(cache.thumbnail_for("/a/b.png", 28, &pool, send));
}

TEST(Thumbnails, TheIconIsDecodedOnceByThePoolAndOutlivesTrims) {
  // The folder is gone when this lambda returns, so the icon below has to be decoded from the
  // bytes in memory.
  const std::vector<std::uint8_t> png = [] {
    testkit::TempFolder folder;
    const fs::path path = folder.path() / "icon.png";
    EXPECT_TRUE(run_child_process({"ffmpeg",
                                   {"-v", "error", "-f", "lavfi", "-i", "color=c=red:s=6x4",
                                    "-frames:v", "1", path.string()}})
                    .status.success());
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
  }();
  ThumbnailCache cache;
  // A call without a pool returns nothing, but must not count as a failure: the next one succeeds.
  EXPECT_FALSE(cache.dock_icon(png, nullptr));
  oskel::ImageCache pool([] {});
  const auto icon = cache.dock_icon(png, &pool);
  ASSERT_TRUE(icon);
  EXPECT_EQ((*icon)->key(), oskel::encoded_image_key(png));
  // Blocks until the pool has decoded the picture, which happens after the handle is returned.
  const auto levels = (*icon)->wait();
  ASSERT_TRUE(levels && *levels && !(*levels)->empty());
  EXPECT_EQ((*levels)->front().width, 6u);
  cache.keep_only({}, "/fav");
  EXPECT_EQ(cache.dock_icon(png, &pool), icon);  // the same handle, not decoded again
}

TEST(Thumbnails, ScalesTheShorterSideToTheTargetOnly) {
  testkit::TempFolder folder;
  struct Case {
    const char* size;
    std::uint32_t target;
    std::uint32_t width, height;
  };
  // At target 56 the shorter side goes from 3000 to 56 and the longer to 4000 * 56 / 3000 = 74.67,
  // rounded to 75. At 80 it is 106.67, so 107. The 50x80 picture is already smaller than 112 and
  // is not enlarged.
  const Case cases[] = {
      {"4000x3000", 56, 75, 56}, {"4000x3000", 80, 107, 80}, {"50x80", 112, 50, 80}};
  for (const Case& c : cases) {
    const fs::path png = folder.path() / (std::string(c.size) + ".png");
    ChildRun made = run_child_process(
        {"ffmpeg",
         {"-y", "-v", "error", "-f", "lavfi", "-i", std::string("color=c=0x3366cc:s=") + c.size,
          "-frames:v", "1", png.string()}});
    ASSERT_TRUE(made.status.success()) << made.stderr_bytes;
    auto thumb = load_thumbnail(png, c.target);
    ASSERT_TRUE(thumb) << thumb.error().message;
    EXPECT_EQ(thumb->width, c.width) << c.size;
    EXPECT_EQ(thumb->height, c.height) << c.size;
    // Four bytes per pixel without padding between rows: 75 * 56 * 4 = 16800 for the first case.
    EXPECT_EQ(thumb->rgba.size(), std::size_t(c.width) * c.height * 4);
    EXPECT_NEAR(thumb->rgba[0], 0x33, 4);  // the encoder rounds through YUV
    EXPECT_NEAR(thumb->rgba[2], 0xcc, 4);
  }
  EXPECT_FALSE(load_thumbnail(folder.write("text.png", "not a picture"), 56));
}

}  // namespace
}  // namespace kiv::app
