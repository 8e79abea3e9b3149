/*
 * Checks that the cache hands out one handle per image content, decodes on its worker thread, and
 * finishes its queue even after it is destroyed. Tests that decode share a WakeLog with the
 * workers: each wake records the calling thread under the log's mutex, and the test blocks until
 * enough wakes have come. A handle's own wait gives the decoded levels or the error, so a test
 * that also checks wakes has to wait for both. The remaining checks cover content keys and the
 * conversion from points to pixels.
 */
#include "oskel-image/image_cache.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <limits>
#include <set>

#include "image_fixtures.h"

namespace oskel {
namespace {

// Counts wakes and remembers the names of the threads that called them.
struct WakeLog {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  std::set<std::string> threads;

  void wake() {
    {
      char name[32] = {};
      // A Linux thread name has at most 15 characters and a terminator, so the buffer is ample; if
      // the call fails, the zeroed buffer reads as an empty name.
      pthread_getname_np(pthread_self(), name, sizeof name);
      std::lock_guard lock(mutex);
      ++count;
      threads.insert(name);
    }
    changed.notify_all();
  }
  // Returns at once when n wakes have already happened, so a wake that comes before the wait is
  // not lost. There is no timeout: a wake that never comes hangs the test. Extra wakes also
  // satisfy it, so exact counts are compared separately.
  void wait_for(int n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return count >= n; });
  }
};

// Workers may call it after the test has its results: they share the log.
WakeCallback wake_into(const std::shared_ptr<WakeLog>& log) {
  return [log] { log->wake(); };
}

SharedBytes shared(std::vector<std::uint8_t> v) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(v));
}

TEST(ImageCache, SameContentSharesOneHandleAndDecodesOffTheUiThread) {
  auto log = std::make_shared<WakeLog>();
  ImageCache cache(wake_into(log));
  EXPECT_GE(cache.worker_count(), 1u);
  EXPECT_LE(cache.worker_count(), kMaxImageWorkers);
  const auto png = shared(test::encode_png(2, 2, std::vector<std::uint8_t>(16, 255)));
  auto a = image_from_encoded(cache, png);
  // The bytes are copied into a second buffer, so equal handles show that the lookup goes by
  // content and not by address.
  auto b = image_from_encoded(cache, shared(*png));
  EXPECT_EQ(a, b);
  ASSERT_TRUE(a->wait());
  log->wait_for(1);
  {
    std::lock_guard lock(log->mutex);
    // Two requests for the same content lead to one decode and therefore one wake.
    EXPECT_EQ(log->count, 1);
    EXPECT_EQ(log->threads, std::set<std::string>{"oskel-images"});
  }
  // The worker publishes the levels into the handle's pixel buffer.
  log->wait_for(1);
  EXPECT_EQ(pixels_size(a->pixels()).first, 2u);

  // Same bytes as pixels, or with the sides swapped, are other content.
  std::vector<std::uint8_t> raw(2 * 4 * 4, 255);
  EXPECT_NE(encoded_image_key(raw), rgba8_image_key(2, 4, raw));
  EXPECT_NE(rgba8_image_key(2, 4, raw), rgba8_image_key(4, 2, raw));
  auto tall = cache.load_rgba(2, 4, raw);
  auto wide = cache.load_rgba(4, 2, raw);
  EXPECT_NE(tall, wide);
  EXPECT_EQ((*wide->wait())->front().width, 4u);
}

TEST(ImageCache, OneBufferAsEncodedAndAsSvgIsTwoImages) {
  auto log = std::make_shared<WakeLog>();
  ImageCache cache(wake_into(log));
  const auto svg =
      shared(test::bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"));
  auto natural = image_from_encoded(cache, svg);
  auto small = cache.load_svg(svg, 2);
  auto large = cache.load_svg(svg, 8);
  EXPECT_NE(natural, small);
  EXPECT_NE(small, large);
  EXPECT_EQ(cache.load_svg(svg, 8), large);
  // With no size given, the 4-unit document is drawn at twice its size, 8 pixels. Sizes given in
  // points double too: 2 becomes 4 and 8 becomes 16.
  EXPECT_EQ((*natural->wait())->front().width, 8u);
  EXPECT_EQ((*small->wait())->front().width, 4u);
  EXPECT_EQ((*large->wait())->front().width, 16u);
}

TEST(ImageCache, FailedHandlesStayFailedWhileAlive) {
  auto log = std::make_shared<WakeLog>();
  ImageCache cache(wake_into(log));
  // A 2 × 2 RGBA image needs 16 bytes; this one is a byte short.
  auto bad = cache.load_rgba(2, 2, std::vector<std::uint8_t>(15));
  auto result = bad->wait();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "RGBA image dimensions or byte length are invalid");
  // `bad` still holds the failed handle, so the same request returns it instead of starting
  // another job. The single wake counted below confirms this, and shows that a failure wakes as
  // well.
  EXPECT_EQ(cache.load_rgba(2, 2, std::vector<std::uint8_t>(15)), bad);
  log->wait_for(1);
  std::lock_guard lock(log->mutex);
  EXPECT_EQ(log->count, 1);
}

TEST(ImageCache, DroppedCacheStillDecodesQueuedJobs) {
  auto log = std::make_shared<WakeLog>();
  std::vector<std::shared_ptr<ImageHandle>> handles;
  {
    ImageCache cache(wake_into(log));
    // Each image gets its own fill byte and so its own key. Equal fills would share one handle,
    // and the wait for 12 wakes would never end.
    for (std::uint8_t i = 0; i < 12; ++i)
      handles.push_back(cache.load_rgba(8, 8, std::vector<std::uint8_t>(256, i)));
  }
  log->wait_for(12);
  for (const auto& h : handles) EXPECT_TRUE(h->wait());
}

// Writes the high four bits of each byte first, so 0x4F becomes "4f".
std::string hex(const ImageKey& key) {
  std::string out;
  for (const std::uint8_t b : key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The key of an encoded image is BLAKE3 over "oskel-encoded", a zero byte
// and the bytes; one changed byte is another image.
TEST(ImageCache, AnEncodedImagesKeyIsItsBytesAfterTheirPrefix) {
  EXPECT_EQ(hex(encoded_image_key({})),
            "42f23abfe78aa0215ae63e048a4753bd957c777840e08f7465e0c44788f5673f");
  EXPECT_EQ(hex(encoded_image_key({'a', 'b', 'c'})),
            "e86766893c8fc77c1cb730528e3cfe6132126dc2b3b96b2267447bbe500b671a");
  auto log = std::make_shared<WakeLog>();
  ImageCache cache(wake_into(log));
  // Empty input still gets a key and a shared handle; the failure shows up when the handle is
  // waited on.
  auto empty = image_from_encoded(cache, shared({}));
  EXPECT_EQ(empty->key(), encoded_image_key({}));
  EXPECT_EQ(image_from_encoded(cache, shared({})), empty);
  EXPECT_NE(image_from_encoded(cache, shared({'a', 'b', 'd'}))->key(),
            encoded_image_key({'a', 'b', 'c'}));
  EXPECT_FALSE(empty->wait());
}

TEST(ImageCache, SvgPixelSizes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The pixel size is twice the points, rounded up and held between 1 and 1024: 10.2 gives 20.4
  // and then 21, while 600 gives 1200 and is cut to 1024. NaN and infinity give 1, not the upper
  // limit.
  for (auto [points, px] : {std::pair{16.0f, 32u},
                            {0.0f, 1u},
                            {-3.0f, 1u},
                            {600.0f, 1024u},
                            {nan, 1u},
                            {inf, 1u},
                            {10.2f, 21u}})
    EXPECT_EQ(svg_pixel_size(points), px) << points;
}

}  // namespace
}  // namespace oskel
