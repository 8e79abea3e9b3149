/*
 * Checks that a JSON reply gives one optional text per image: null and the number 7 become no
 * text, "" stays a text, and a wrong count or shape is an error.
 */
#include "kiv-core/image_texts.h"

#include <gtest/gtest.h>

namespace kiv::core {
namespace {

TEST(ImageTexts, OneEntryPerImageOrNothing) {
  auto got = image_texts_from_json(R"({"texts":["a",null,"",7]})", 4);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, (std::vector<std::optional<std::string>>{"a", std::nullopt, "", std::nullopt}));
  for (const char* bad : {R"({"texts":["a"]})", R"({"text":["a","b"]})", R"({"texts":"ab"})",
                          R"(["a","b"])", "not json"})
    EXPECT_FALSE(image_texts_from_json(bad, 2)) << bad;
}

}  // namespace
}  // namespace kiv::core
