/*
 * Checks that putting an image on clipboard content keeps the text, HTML and file forms, shares
 * the image bytes instead of copying them, and drops its hold on an earlier image when a second
 * one replaces it. Each buffer is sixteen equal bytes, so its first byte tells which image a copy
 * holds.
 */
#include "oskel-runtime/rich_copy.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

std::shared_ptr<const std::vector<uint8_t>> png_bytes(uint8_t fill) {
  return std::make_shared<const std::vector<uint8_t>>(16, fill);
}

TEST(RichCopy, TheImageJoinsTheOtherFormsUnchanged) {
  ClipboardContent request;
  request.text.assign("caption");
  request.html = "<img src=\"a.png\">";
  request.files = {"/tmp/a.png"};
  const auto png = png_bytes(1);
  const ClipboardContent copy = rich_copy_with_image(std::move(request), png, {640, 480});
  EXPECT_EQ(copy.text.reveal(), "caption");
  EXPECT_EQ(copy.html, "<img src=\"a.png\">");
  EXPECT_EQ(copy.files, std::vector<std::string>{"/tmp/a.png"});
  EXPECT_EQ(copy.image, png);  // shared, not copied
  EXPECT_EQ(copy.image_size, (std::array<uint32_t, 2>{640, 480}));
}

TEST(RichCopy, ASecondImageReplacesTheFirstAndLetsItGo) {
  auto first = png_bytes(1);
  const std::weak_ptr<const std::vector<uint8_t>> first_alive = first;
  // Moving `first` in leaves `copy` as the sole owner; a reference kept here would stop the weak
  // pointer from expiring below.
  ClipboardContent copy = rich_copy_with_image({}, std::move(first), {1, 1});
  copy = rich_copy_with_image(std::move(copy), png_bytes(2), {2, 3});
  EXPECT_TRUE(first_alive.expired());
  ASSERT_TRUE(copy.image);
  EXPECT_EQ(copy.image->front(), 2);
  EXPECT_EQ(copy.image_size, (std::array<uint32_t, 2>{2, 3}));
}

TEST(RichCopy, AReplacedImageSomeoneElseHoldsStaysAlive) {
  const auto held = png_bytes(7);
  ClipboardContent copy = rich_copy_with_image({}, held, {4, 4});
  copy = rich_copy_with_image(std::move(copy), png_bytes(8), {5, 5});
  // The count was two while `copy` shared the buffer, so one shows that the replacement released
  // its share.
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(held->front(), 7);
}

}  // namespace
}  // namespace oskel
