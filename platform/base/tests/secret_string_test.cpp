/*
 * Checks that SecretString gives its text only through reveal and that bytes it no longer needs
 * are zeroed. The wiping tests keep a raw pointer to a buffer and look at the memory after the
 * text has shrunk, been cleared or been taken over. Concepts and static assertions cover what must
 * not compile, such as streaming a secret.
 */
#include "base/secret_string.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kiv {
namespace {

bool all_zero(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (data[i] != 0) return false;
  return true;
}

TEST(SecretString, HoldsTextOnlyBehindReveal) {
  SecretString secret("sk-live-123");
  EXPECT_EQ(secret.reveal(), "sk-live-123");
  EXPECT_EQ(secret.size(), 11u);
  secret.append("456");
  EXPECT_EQ(secret.reveal(), "sk-live-123456");

  SecretString copy = secret;
  EXPECT_TRUE(copy.equals(secret));
  // Changing the copy must leave the original alone, so the two cannot share a buffer.
  copy.assign("other");
  EXPECT_FALSE(copy.equals(secret));
  EXPECT_EQ(secret.reveal(), "sk-live-123456");

  SecretString moved = std::move(copy);
  EXPECT_EQ(moved.reveal(), "other");
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty by design
}

TEST(SecretString, WipesReleasedBytes) {
  SecretString secret("password-of-some-length");
  const char* buffer = secret.reveal().data();
  const std::size_t size = secret.size();
  secret.clear();  // keeps the buffer, zeroed, so it can be inspected
  EXPECT_TRUE(secret.empty());
  EXPECT_TRUE(all_zero(buffer, size));

  secret.assign("longer-than-before-and-then");
  // The pointer is fetched again because the longer text may have moved to another buffer.
  buffer = secret.reveal().data();
  secret.assign("short");
  EXPECT_EQ(secret.reveal(), "short");
  EXPECT_TRUE(all_zero(buffer + 5, 10));  // the longer text's tail is gone
}

TEST(SpliceWiping, ReplacesAndZeroesWhatShrinkingFrees) {
  std::string text = "a text long enough for the heap, then more";
  const char* buffer = text.data();
  const std::size_t old_size = text.size();
  // Replaces the 30 characters from "text" to "heap," with one, so 42 characters become 13 and the
  // 29 freed bytes must read as zero.
  splice_wiping(text, 2, 30, "x");
  EXPECT_EQ(text, "a x then more");
  // The next check reads through the old pointer, so the test stops here if the text has moved.
  ASSERT_EQ(text.data(), buffer);  // in place within the capacity
  EXPECT_TRUE(all_zero(buffer + text.size(), old_size - text.size()));

  splice_wiping(text, text.size(), 0, std::string(200, 'y'));  // grows into a new buffer
  EXPECT_EQ(text.size(), 213u);
  EXPECT_EQ(text.substr(0, 13), "a x then more");

  assign_wiping(text, "short");
  EXPECT_EQ(text, "short");
  // The text shrinks from 213 characters to 5, which leaves 208 bytes to check.
  EXPECT_TRUE(all_zero(text.data() + 5, 208));
}

TEST(SecretString, TakingAStringWipesTheSource) {
  std::string source = "a secret long enough to live on the heap";
  // The text is long so that this points to a heap buffer and not into the string object. Zeros
  // there, while the secret still reads correctly, show that the bytes were copied out and the
  // source wiped.
  const char* old = source.data();
  const std::size_t size = source.size();
  SecretString secret(std::move(source));
  EXPECT_EQ(secret.reveal(), "a secret long enough to live on the heap");
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(all_zero(old, size));
}

// Turns "can be written to a stream" into a compile-time value, so the test can assert that it is
// false.
template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

TEST(SecretString, NeverPrintsItsText) {
  static_assert(Streamable<std::string>);
  static_assert(!Streamable<SecretString>);
  static_assert(!std::is_convertible_v<SecretString, std::string_view>);
  const std::string printed = testing::PrintToString(SecretString("hunter2"));
  EXPECT_EQ(printed.find("hunter2"), std::string::npos);
  // The printed form gives the length in place of the text.
  EXPECT_NE(printed.find("7 bytes"), std::string::npos);
}

}  // namespace
}  // namespace kiv
