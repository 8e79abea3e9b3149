/*
 * Checks the base64 encoder and decoder against fixed texts and against each other, in both
 * alphabets, padded and unpadded. Failure cases compare the error kind and the exact message, so
 * the wording and the reported offset are pinned as well.
 */
#include "crypto/base64.h"

#include <gtest/gtest.h>

namespace kiv::crypto {
namespace {

TEST(Base64, EncodesTheRfc4648Vectors) {
  struct Case {
    std::string_view bytes, text;
  } const cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"abc", "YWJj"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text);
    const Result<Bytes> decoded = base64_decode(c.text);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
  }
}

TEST(Base64, UrlSafeAlphabetAndOptionalPadding) {
  // These bytes split into the six-bit groups 62, 63, 62, 63, the two values whose characters
  // differ between the alphabets.
  const Bytes bytes = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64_encode(bytes), "+/+/");
  EXPECT_EQ(base64_encode(bytes, Base64Alphabet::url_safe), "-_-_");
  // Sixteen bits give 62, 63 and a last group of 1111 filled up with two zero bits, which is 60,
  // written "8".
  EXPECT_EQ(base64_encode(ByteView(bytes).first(2), Base64Alphabet::url_safe, false), "-_8");
  EXPECT_EQ(base64_decode("-_8", Base64Alphabet::url_safe).value(), (Bytes{0xFB, 0xFF}));
  EXPECT_EQ(base64_decode("-_8=", Base64Alphabet::url_safe).value(), (Bytes{0xFB, 0xFF}));
  EXPECT_EQ(base64_decode("Zg").value(), (Bytes{'f'}));

  // 256 bytes are 85 groups of three and one byte over, so the round trip also covers a short last
  // group.
  Bytes every(256);
  for (int i = 0; i < 256; ++i) every[i] = static_cast<std::uint8_t>(i);
  for (Base64Alphabet alphabet : {Base64Alphabet::standard, Base64Alphabet::url_safe})
    for (bool padding : {true, false})
      EXPECT_EQ(base64_decode(base64_encode(every, alphabet, padding), alphabet).value(), every);
}

TEST(Base64, MalformedTextIsAnErrorThatSaysWhere) {
  // Offsets count from zero. "Zg===" is reported at 2, where the padding begins, not at the
  // surplus third "=".
  struct Case {
    std::string_view text;
    std::string_view message;
  } const cases[] = {
      {"Zm9v YmFy", "invalid base64 character at offset 4"},
      {"Zm9v\n", "invalid base64 character at offset 4"},
      {"-_8=", "invalid base64 character at offset 0"},  // URL-safe text, standard alphabet
      {"Zg=", "misplaced base64 padding at offset 2"},
      {"Zg===", "misplaced base64 padding at offset 2"},
      {"Zm9v=", "misplaced base64 padding at offset 4"},
      {"Zm=v", "misplaced base64 padding at offset 2"},
      {"Zm9=Zm9v", "misplaced base64 padding at offset 3"},
      {"Z", "base64 text of impossible length"},
      {"Zm9vY", "base64 text of impossible length"},
  };
  for (const Case& c : cases) {
    const Result<Bytes> decoded = base64_decode(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().kind, ErrorKind::invalid_input);
    EXPECT_EQ(decoded.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace kiv::crypto
