/*
 * Checks the job that reads the text in a vault's images and saves it in the notes that link them.
 * Each pass collects images that have no text yet, gives a batch to a recognizer callback and
 * matches the JSON answer to the images by position. The return value tells whether the pass
 * stored something, which lets a caller repeat it until it gives false. The vault is a real
 * folder, and the recognizer is scripted.
 */
#include "app-jobs/image_text_job.h"

#include <gtest/gtest.h>

#include "kiv-core/vault_updates.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

// A vault whose notes link images under attachments/<id>/.
class ImageVault : public testing::Test {
 protected:
  // Writes the images before the note that links them, named 0.png, 1.png and so on.
  void add_note(const std::string& id, int images) {
    std::string text = "---\ncreated: 2026-01-02T03:04:05Z\nimages:\n";
    for (int i = 0; i < images; ++i) {
      const std::string link = "attachments/" + id + "/" + std::to_string(i) + ".png";
      folder.write(link, "png bytes");
      text += "  - " + link + "\n";
    }
    folder.write("2026-01-02-" + id + ".md", text + "---\nPictures\n");
  }
  // Opened anew on each call, so texts_of reads what a pass saved to the files rather than a state
  // kept by the test.
  core::Vault vault() { return *core::open_vault(folder.path()); }
  std::map<std::string, std::string> texts_of(const std::string& id) {
    return core::find_note(vault(), id)->note.image_text;
  }
  testkit::TempFolder folder;
};

// Answers for each image by its file name; "-" gives no text.
RecognizeImageTexts scripted(std::map<std::string, std::string> answers, int* runs) {
  // The answers are copied into the callback, but the counter stays the caller's and must outlive
  // it.
  return [answers, runs](const fs::path&,
                         const std::vector<fs::path>& images) -> std::optional<std::string> {
    ++*runs;
    std::string json = "{\"texts\":[";
    for (std::size_t i = 0; i < images.size(); ++i) {
      auto found = answers.find(images[i].filename().string());
      const std::string text =
          found == answers.end() ? "text " + images[i].filename().string() : found->second;
      // One entry per image, in the order given. With "-" for 0.png, two images give
      // {"texts":[null,"text 1.png"]}. Texts are not escaped, so a scripted answer can't contain
      // quotes or backslashes.
      json += (i ? "," : "") + (text == "-" ? std::string("null") : "\"" + text + "\"");
    }
    return json + "]}";
  };
}

// Twenty images take two runs, 16 and then 4. The third pass finds nothing pending and doesn't
// call the recognizer, so the count stays at 2.
TEST_F(ImageVault, ReadsSixteenAtATimeUntilNothingIsLeft) {
  add_note("aaaaaa", 20);
  int runs = 0;
  auto recognize = scripted({{"3.png", ""}}, &runs);  // an empty text is still stored
  EXPECT_TRUE(image_text_pass(vault(), "tesseract", recognize));
  EXPECT_EQ(texts_of("aaaaaa").size(), 16u);
  EXPECT_TRUE(image_text_pass(vault(), "tesseract", recognize));
  const auto texts = texts_of("aaaaaa");
  EXPECT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts.at("3.png"), "");
  EXPECT_EQ(texts.at("19.png"), "text 19.png");
  EXPECT_FALSE(image_text_pass(vault(), "tesseract", recognize));  // nothing to read: no run
  EXPECT_EQ(runs, 2);
}

TEST_F(ImageVault, UnreadableImagesStayPendingWithoutLooping) {
  add_note("bbbbbb", 2);
  add_note("cccccc", 1);
  int runs = 0;
  auto recognize = scripted({{"0.png", "-"}}, &runs);
  // bbbbbb's 1.png is read; both 0.png files give nothing.
  EXPECT_TRUE(image_text_pass(vault(), "tesseract", recognize));
  EXPECT_EQ(texts_of("bbbbbb"), (std::map<std::string, std::string>{{"1.png", "text 1.png"}}));
  EXPECT_TRUE(texts_of("cccccc").empty());
  // The two null answers leave their images pending. If a pass without any new text returned true,
  // a caller that repeats on true would never stop.
  EXPECT_FALSE(image_text_pass(vault(), "tesseract", recognize));  // only failures left
}

// With one text for two images there is no telling which image it belongs to, so the whole answer
// is dropped.
TEST_F(ImageVault, AnAnswerOfTheWrongLengthStoresNothing) {
  add_note("dddddd", 2);
  auto recognize = [](const fs::path&, const std::vector<fs::path>&) {
    return std::optional<std::string>("{\"texts\":[\"only one\"]}");
  };
  EXPECT_FALSE(image_text_pass(vault(), "tesseract", recognize));
  EXPECT_TRUE(texts_of("dddddd").empty());
  auto failing = [](const fs::path&, const std::vector<fs::path>&) {
    return std::optional<std::string>();
  };
  EXPECT_FALSE(image_text_pass(vault(), "tesseract", failing));
}

TEST_F(ImageVault, TheThreadEndsWhenItsSendersAreGone) {
  add_note("eeeeee", 1);
  auto [sender, receiver] = make_channel<Wake>();
  // The wake-up must be queued before the sender is destroyed, because the closing brace of the
  // next block closes the channel.
  sender.send(Wake{});
  { auto gone = std::move(sender); }
  int runs = 0;
  // Runs on the test's own thread and returns because the channel is closed; with a live sender it
  // would go on waiting.
  image_text_thread(std::move(receiver), vault(), "tesseract", scripted({}, &runs));
  EXPECT_EQ(texts_of("eeeeee").size(), 1u);  // the queued wake-up's pass ran first
}

}  // namespace
}  // namespace kiv::app
