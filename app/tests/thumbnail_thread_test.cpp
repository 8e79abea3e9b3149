// The thumbnail thread as the main window uses it: each request is made at
// twice its size, in the order sent, and answered on the window that asked,
// where the image (or the failure) lands in that window's cache.

#include "kiv-app/thumbnail_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kiv-app/main_window_view.h"
#include "kiv-app/thumbnail_cache.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/png_file.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<oskel::RuntimeFrames<AppState>> main_frames() {
  AppState state;
  state.thumbnails = std::make_shared<ThumbnailCaches>();
  state.image_pool = std::make_shared<ImagePool>([] {});
  return oskel::make_runtime_frames<AppState>("Inter", std::move(state), &main_window_view);
}

TEST(ThumbnailThread, AnswersEachRequestInOrderOnTheWindowThatAsked) {
  testkit::TempFolder folder;
  const fs::path photo = folder.path() / "photo.png";
  ASSERT_TRUE(oskel::write_png_file(photo, 400, 300, std::vector<std::uint8_t>(400 * 300 * 4, 90)));
  const fs::path missing = folder.path() / "missing.png";
  auto frames = main_frames();
  auto app = std::make_shared<oskel::WindowAppHandle>();
  auto [sender, receiver] = make_channel<ThumbnailRequest>();
  sender.send({app, photo, 28});
  sender.send({app, missing, 28});
  { auto gone = std::move(sender); }
  // Ends once the requests are served.
  std::thread(thumbnail_thread, std::move(receiver)).join();

  auto answers = app->take_closures();
  ASSERT_EQ(answers.size(), 2u);
  oskel::WindowRequests requests;
  // The first answer alone: the photo is ready, the missing file not yet
  // known to have failed.
  EXPECT_TRUE(answers[0](*frames, requests));
  AppState& state = frames->state();
  EXPECT_FALSE(thumbnail_failed(state, missing));
  EXPECT_TRUE(answers[1](*frames, requests));
  EXPECT_TRUE(thumbnail_failed(state, missing));
  // Twice the size asked: the shorter side is 56 pixels.
  std::optional<ImageRef> thumb;
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(thumb && thumbnail_pixel_size(*thumb)) && std::chrono::steady_clock::now() < guard) {
    thumb = note_thumbnail(state, photo, 28);
    if (!(thumb && thumbnail_pixel_size(*thumb)))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(thumb && thumbnail_pixel_size(*thumb));
  EXPECT_EQ(*thumbnail_pixel_size(*thumb), (std::pair<std::uint32_t, std::uint32_t>{75, 56}));
}

// The threads of this process that carry the name.
int threads_named(std::string_view name) {
  int count = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

TEST(ThumbnailThread, OneProcessWideThreadServesEverySender) {
  testkit::TempFolder folder;
  auto app = std::make_shared<oskel::WindowAppHandle>();
  // Several first requests at once, from several threads.
  std::vector<const Sender<ThumbnailRequest>*> senders(4);
  {
    std::vector<std::jthread> askers;
    for (std::size_t i = 0; i < senders.size(); ++i)
      askers.emplace_back([&, i] {
        senders[i] = &thumbnail_sender();
        senders[i]->send({app, folder.path() / "a.png", static_cast<std::uint32_t>(28 * (i + 1))});
      });
  }
  for (const auto* sender : senders) EXPECT_EQ(sender, &thumbnail_sender());
  std::vector<oskel::WindowAppHandle::Closure> answers;
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answers.size() < senders.size() && std::chrono::steady_clock::now() < guard) {
    for (auto& answer : app->take_closures()) answers.push_back(std::move(answer));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(answers.size(), senders.size());
  EXPECT_EQ(threads_named("kiv-thumbs"), 1);
}

}  // namespace
}  // namespace kiv::app
