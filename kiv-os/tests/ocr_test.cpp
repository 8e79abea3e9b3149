/*
 * Runs child programs under a time limit and checks how their results become OCR output. The first
 * tests use common shell tools to fix what counts as a result and what counts as a failure. The
 * OCR tests then cover the language list, a fake script with predictable answers, and the
 * installed tesseract.
 */
#include "kiv-os/ocr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "base/find_on_path.h"

namespace kiv::os {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::filesystem::path kData = KIV_TEST_DATA;

TEST(RunWithTimeout, StatusOutputAndTimeLimit) {
  // A non-zero exit still yields a result, with success false and only standard output collected.
  auto failed = run_with_timeout("sh", {"-c", "echo out; echo err >&2; exit 1"}, seconds(10));
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->success);
  EXPECT_EQ(failed->stdout_text, "out\n");

  // printf turns \377 into a byte that is not valid UTF-8. The output is then empty, yet the run
  // still counts as a success.
  auto invalid = run_with_timeout("printf", {"\\377ok"}, seconds(10));
  ASSERT_TRUE(invalid);
  EXPECT_TRUE(invalid->success);
  EXPECT_EQ(invalid->stdout_text, "");

  EXPECT_FALSE(run_with_timeout("sleep", {"30"}, milliseconds(100)));
  EXPECT_FALSE(run_with_timeout("/nonexistent/program", {}, seconds(1)));
}

// The tool reads the program's own standard input, not the null device.
TEST(RunWithTimeout, TheChildKeepsTheCallersStandardInput) {
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(::pipe(pipe_ends.data()), 0);
  const int saved = ::dup(0);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(pipe_ends[0], 0), 0);
  std::array<char, 256> ours{};
  const ssize_t length = ::readlink("/proc/self/fd/0", ours.data(), ours.size() - 1);
  // Standard input is put back right after the run and before any assertion, so a failed check
  // can't leave later tests reading from the pipe.
  auto run = run_with_timeout("readlink", {"/proc/self/fd/0"}, seconds(10));
  ::dup2(saved, 0);
  ::close(saved);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  ASSERT_GT(length, 0);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->stdout_text, std::string(ours.data(), static_cast<std::size_t>(length)) + "\n");
}

TEST(Ocr, LanguageList) {
  // "osd" and the heading are left out, and an empty list falls back to "eng".
  EXPECT_EQ(tesseract_languages("List of available languages (4):\neng\nosd\ndeu\n\n"), "eng+deu");
  EXPECT_EQ(tesseract_languages("List of available languages (0):\n"), "eng");
  EXPECT_EQ(tesseract_languages("heading\n eng \nnot a language\n"), "eng");
}

TEST(Ocr, OneTextOrNullPerImageInOrder) {
  const auto fake = kData / "fake_tesseract.sh";
  // The failed image becomes null and keeps its place, so texts still line up with the paths.
  EXPECT_EQ(ocr_images(fake, {"/tmp/a.png", "/tmp/bad.png", "/tmp/c.png"}),
            R"({"texts":["a.png eng+deu",null,"c.png eng+deu"]})");
  EXPECT_FALSE(ocr_images(fake, {}));
  EXPECT_FALSE(ocr_images(kData / "no-such-tesseract", {"/tmp/a.png"}));
}

TEST(Ocr, RealTesseractReadsText) {
  const char* path = std::getenv("PATH");
  auto tesseract = find_on_path(path ? path : "", "tesseract");
  ASSERT_TRUE(tesseract) << "tesseract-ocr is not installed";
  EXPECT_EQ(ocr_images(*tesseract, {kData / "ocr_hello.png"}), R"({"texts":["Hello Kiv notes"]})");
}

}  // namespace
}  // namespace kiv::os
