// Checks of the shipped tables themselves: complete, consistent with English,
// really translated; and the generator's refusal of broken data files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "kiv-i18n/translate.h"
#include "tables.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::i18n {
namespace {

namespace fs = std::filesystem;

// A name counts only when one or more letters, digits or underscores stand directly between { and
// }. After a failed match the scan moves on by one byte, so "{{n}}" still yields n from its inner
// brace. The set drops order and repeats: a translation may move {n} or use it twice and still
// equal the English set.
std::set<std::string> placeholder_names(std::string_view text) {
  std::set<std::string> names;
  for (std::size_t i = 0; (i = text.find('{', i)) != std::string_view::npos;) {
    std::size_t j = i + 1;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
      ++j;
    if (j > i + 1 && j < text.size() && text[j] == '}') {
      names.emplace(text.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      ++i;
    }
  }
  return names;
}

// A column's texts lie back to back in one blob with no separator, so the span's size is the only
// thing that ends a text. Row numbers mean the same key in each column, because the generator
// writes the spans in English key order.
std::string_view column_text(UiLanguage language, std::size_t row) {
  const auto& span = detail::kColumns[language].spans[row];
  return {detail::kColumns[language].blob + span.offset, span.size};
}

TEST(Tables, KeyTableIsSortedAndHasEveryKey) {
  auto keys = translation_keys();
  ASSERT_EQ(keys.size(), 977u);
  // Strictly less, so a repeated key fails here as well as an unsorted one.
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]);
  int linux_variants = 0, win_variants = 0;
  for (auto key : keys) {
    for (std::string_view suffix : {".linux", ".win"}) {
      if (!key.ends_with(suffix)) continue;
      (suffix == ".linux" ? linux_variants : win_variants)++;
      // A variant needs a bare key beside it: "settings.menuBar.win" is cut by four bytes to
      // "settings.menuBar", which must have English text of its own.
      EXPECT_TRUE(translation_text(kEnglish, key.substr(0, key.size() - suffix.size())))
          << key << " has no base key";
    }
  }
  EXPECT_EQ(linux_variants, 18);
  EXPECT_EQ(win_variants, 39);
  EXPECT_EQ(detail::kMessageCount, 31u);
}

TEST(Tables, EveryLanguageHasEveryKeyWithEnglishPlaceholders) {
  for (UiLanguage l = 0; l < kUiLanguageCount; ++l) {
    for (std::size_t row = 0; row < detail::kKeyCount; ++row) {
      const auto& span = detail::kColumns[l].spans[row];
      // An assertion that stops the test, because the lines below build a text from this span's
      // offset.
      ASSERT_NE(span.offset, detail::kAbsent)
          << kUiLanguageCodes[l] << " lacks " << detail::kKeys[row];
      EXPECT_GT(span.size, 0u);
      EXPECT_EQ(placeholder_names(column_text(l, row)),
                placeholder_names(column_text(kEnglish, row)))
          << kUiLanguageCodes[l] << " " << detail::kKeys[row];
    }
  }
}

TEST(Tables, OtherLanguagesAreTranslatedNotCopied) {
  for (UiLanguage l = 1; l < kUiLanguageCount; ++l) {
    std::size_t same = 0;
    for (std::size_t row = 0; row < detail::kKeyCount; ++row)
      if (column_text(l, row) == column_text(kEnglish, row)) ++same;
    // Product names, units and a few terms stay in English; whole English
    // sections do not.
    EXPECT_LT(same, detail::kKeyCount / 12)
        << kUiLanguageCodes[l] << ": " << same << " texts as in English";
  }
}

// Each test gets its own copy of the data folder, breaks one thing in it and runs the real
// generator as a child process, so the source data stays as it was.
class Generator : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy(KIV_I18N_DATA, dir(), fs::copy_options::recursive); }
  const fs::path& dir() const { return folder_.path(); }

  // Runs the generator's check over the copy; returns its exit status and output.
  std::pair<int, std::string> check() {
    // English must come first, as the generator compares the other languages with the first one.
    // It prints its errors to stderr, and popen reads only stdout, hence the 2>&1.
    std::string cmd = std::string(KIV_I18N_GEN) + " --check " + dir().string() +
                      " en hi es fr de pt it nl pl ru tr ja ko zh id 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // The exit code means something only after a normal exit. A generator killed by a signal gives
    // -1, which equals neither of the expected codes 0 and 1.
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }

  std::string read(const std::string& name) { return testkit::read_file(dir() / name); }
  void write(const std::string& name, const std::string& text) {
    testkit::write_file(dir() / name, text);
  }
  // Changes the first match only. A failed assertion leaves this function, not the calling test,
  // but still marks that test as failed.
  void replace(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = read(name);
    auto pos = text.find(from);
    ASSERT_NE(pos, std::string::npos) << from;
    text.replace(pos, from.size(), to);
    write(name, text);
  }

  testkit::TempFolder folder_;
};

TEST_F(Generator, AcceptsTheShippedData) {
  auto [status, out] = check();
  EXPECT_EQ(status, 0) << out;
}

TEST_F(Generator, RefusesAMissingKey) {
  std::string text = read("strings/de.tsv");
  auto start = text.find("tray.quit\t");
  // The + 1 takes the newline too. An empty line left behind would be reported as a line without a
  // tab.
  text.erase(start, text.find('\n', start) - start + 1);
  write("strings/de.tsv", text);
  auto [status, out] = check();
  // Status 1 means refused data; a wrong command line gives 2.
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("missing key tray.quit"), std::string::npos) << out;
}

TEST_F(Generator, RefusesChangedPlaceholders) {
  std::string text = read("strings/fr.tsv");
  auto start = text.find("tray.openCount\t");
  // Searching from the key's own position skips any {n} in earlier rows.
  auto brace = text.find("{n}", start);
  text.replace(brace, 3, "{count}");
  write("strings/fr.tsv", text);
  auto [status, out] = check();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("tray.openCount has placeholders {count}"), std::string::npos) << out;
}

TEST_F(Generator, RefusesInvalidUtf8) {
  // C3 announces a two-byte character, but 28 is not a continuation byte, so decoding fails there.
  replace("strings/es.tsv", "tray.quit\t", "tray.quit\t\xC3\x28 ");
  auto [status, out] = check();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("not valid UTF-8"), std::string::npos) << out;
}

TEST_F(Generator, RefusesUnsortedAndDuplicateKeys) {
  // Amber is taken out and put back after ink. The generator compares each key with the one before
  // it, so amber after ink is out of order, while the second tray.copy equals its neighbour and
  // counts as a duplicate. Errors are collected, so one run reports both.
  replace("strings/en.tsv", "accent.amber\tAmber\n", "");
  replace("strings/en.tsv", "accent.ink\tInk\n", "accent.ink\tInk\naccent.amber\tAmber\n");
  replace("strings/en.tsv", "tray.copy\tCopy\n", "tray.copy\tCopy\ntray.copy\tCopy\n");
  auto [status, out] = check();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("key accent.amber is out of byte order"), std::string::npos) << out;
  EXPECT_NE(out.find("duplicate key tray.copy"), std::string::npos) << out;
}

TEST_F(Generator, RefusesAMessageKeyWithoutText) {
  write("messages.txt", read("messages.txt") + "zzz.notAKey\n");
  auto [status, out] = check();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("zzz.notAKey has no English text"), std::string::npos) << out;
}

TEST_F(Generator, RefusesIncompleteNames) {
  // Renaming the code keeps the number of regions unchanged, so the generator's count comparison
  // cannot notice it; the lookup of each listed code has to.
  replace("names/ko.tsv", "region\tFR\t", "region\tFR-gone\t");
  auto [status, out] = check();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("no name for region FR"), std::string::npos) << out;
}

}  // namespace
}  // namespace kiv::i18n
