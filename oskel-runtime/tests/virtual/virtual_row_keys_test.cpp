// Duplicate virtual row keys: renaming and the once-per-key warning.

#include "virtual/virtual_row_keys.h"

#include <gtest/gtest.h>

#include <thread>

namespace oskel {
namespace {

// The seek to the start is needed twice over: writing left the position at the end of the file,
// and C wants a reposition between writing and reading one stream. A failed seek gives an empty
// string.
std::string read_all(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_SET) != 0) return {};
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  return out;
}

TEST(VirtualRowKeys, LaterDuplicatesAreRenamedToUnusedNames) {
  // The second "a" cannot become a#dup1, since index 3 already holds that name, so it takes a#dup2
  // and the third takes a#dup3. "b" counts for itself and starts at b#dup1.
  std::vector<std::string> keys{"a", "b", "a", "a#dup1", "a", "b"};
  const auto d = find_duplicate_keys(keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "a#dup2", "a#dup1", "a#dup3", "b#dup1"}));
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].index, 2u);
  EXPECT_EQ(d[0].key, "a");
  EXPECT_EQ(d[0].renamed, "a#dup2");
  EXPECT_EQ(d[2].index, 5u);

  std::vector<std::string> unique{"x", "y"};
  EXPECT_TRUE(find_duplicate_keys(unique).empty());
  EXPECT_EQ(unique, (std::vector<std::string>{"x", "y"}));
}

TEST(VirtualRowKeys, WarningIsPrintedOncePerKeyAndThread) {
  // A fresh thread, so other tests' warnings do not count.
  std::thread([] {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::vector<std::string> keys{"a", "a"};
    const auto d = find_duplicate_keys(keys);
    // The result counts the warnings written. The second call writes none, so the file holds a
    // single line.
    EXPECT_EQ(print_duplicate_key_warnings(d, "root/list", out), 1u);
    EXPECT_EQ(print_duplicate_key_warnings(d, "root/list", out), 0u);
    EXPECT_EQ(read_all(out),
              "oskel: duplicate virtual row key a under root/list; give rows unique keys; the "
              "later one is renamed a#dup1\n");
    std::fclose(out);
  }).join();
}

}  // namespace
}  // namespace oskel
