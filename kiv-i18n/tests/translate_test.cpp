/*
 * Pins down how a key becomes displayed text, and how an English message is turned back into its
 * key. i18n_translate covers the whole way: it finds the text for a language, prefers a platform
 * variant and fills the placeholders. translation_text and fill_placeholders are also tested
 * alone, which helps to tell a wrong lookup from wrong filling. Many expected strings are the
 * shipped English texts themselves, so rewording one of those in the data means changing it here
 * too.
 */
#include "kiv-i18n/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::i18n {
namespace {

// Languages are numbered by their place in the code list, counted from 0: en, hi, es, fr, de makes
// German 4. Reordering that list breaks these constants.
constexpr UiLanguage kGerman = 4;
constexpr UiLanguage kJapanese = 11;

TEST(Translate, UnknownKeyComesBackUnchanged) {
  EXPECT_EQ(i18n_translate(kEnglish, "no.such.key"), "no.such.key");
  // Arguments make no difference when the key is unknown.
  EXPECT_EQ(i18n_translate(kGerman, "no.such.key", {{"n", 3}}), "no.such.key");
  EXPECT_EQ(i18n_translate(kEnglish, "Tray.Quit"), "Tray.Quit");    // never case-folded
  EXPECT_EQ(i18n_translate(kEnglish, " tray.quit"), " tray.quit");  // never trimmed
  EXPECT_EQ(i18n_translate(kEnglish, ""), "");
}

TEST(Translate, FillsNamedPlaceholders) {
  EXPECT_EQ(i18n_translate(kEnglish, "tray.openCount", {{"n", 3}}), "3 open");
  // A placeholder without an argument of its name stays in the text as written, and so it does
  // when no arguments are given at all.
  EXPECT_EQ(i18n_translate(kEnglish, "tray.openCount", {{"m", 3}}), "{n} open");
  EXPECT_EQ(i18n_translate(kEnglish, "tray.more"), "{n} more…");
  EXPECT_EQ(i18n_translate(kEnglish, "tray.tipOpen", {{"product", "Kiv"}, {"n", 2}, {"hint", "h"}}),
            "Kiv — 2 open — h");
  // Surplus arguments are ignored, so a caller may pass more than a text uses.
  EXPECT_EQ(i18n_translate(kEnglish, "tray.quit", {{"product", "Kiv"}, {"unused", "x"}}),
            "Quit Kiv");
}

TEST(Translate, PlatformVariantsLinuxThenWindowsThenBare) {
  for (UiLanguage language = 0; language < kUiLanguageCount; ++language)
    EXPECT_EQ(i18n_translate(language, "toast.sendNone").find("Mac"), std::string::npos)
        << language;
  // The bare text is "Menu bar" and the .win text is "Notification area", so this result shows
  // that a .linux text wins over both.
  EXPECT_EQ(i18n_translate(kEnglish, "settings.menuBar"), "System tray");
  EXPECT_EQ(i18n_translate(kEnglish, "toast.undoHint", {{"label", "Archived"}}),
            "Archived. Ctrl+Z to undo");
  EXPECT_EQ(i18n_translate(kEnglish, "fnConflict.keepFn"), "Keep this key");
  // A key that already ends in a suffix can be asked for directly and gives that very variant.
  EXPECT_EQ(i18n_translate(kEnglish, "settings.menuBar.win"), "Notification area");
  EXPECT_EQ(i18n_translate(kEnglish, "tray.copy"), "Copy");
  // translation_text looks up exactly the key it is given and leaves platform variants aside, so
  // the bare texts come back here.
  EXPECT_EQ(translation_text(kEnglish, "settings.menuBar"), "Menu bar");
  EXPECT_EQ(translation_text(kEnglish, "fnConflict.keepFn"), "Keep fn");
  EXPECT_EQ(translation_text(kEnglish, "toast.undoHint"), "{label}. ⌘Z to undo");
  EXPECT_EQ(platform_translation_text(kEnglish, "no.such"), std::nullopt);
  EXPECT_EQ(translation_text(kEnglish, "settings"), std::nullopt);  // a prefix of keys is no key
}

TEST(Translate, OtherLanguagesUseTheirOwnColumn) {
  // Position 0 means the German text starts with the number; its wording is left open.
  EXPECT_EQ(i18n_translate(kGerman, "tray.openCount", {{"n", 3}}).find("3"), 0u);
  EXPECT_NE(i18n_translate(kGerman, "tray.empty"), i18n_translate(kEnglish, "tray.empty"));
  EXPECT_NE(i18n_translate(kJapanese, "toast.copied"), "Copied");
  // An index outside the fifteen falls back to English instead of reading past the tables.
  EXPECT_EQ(translation_text(200, "toast.copied"), "Copied");
}

struct FillCase {
  const char* text;
  std::vector<Arg> args;
  const char* expected;
};

TEST(FillPlaceholders, ScansBracesLikeTheLookup) {
  // In "{{n}}" the first brace opens no name, so it is kept and the scan goes on at the second,
  // giving "{3}". When two arguments share a name the first one wins, and names are matched with
  // their case.
  const std::vector<FillCase> cases = {
      {"{n} and {n}", {{"n", 2}}, "2 and 2"},
      {"{n}", {{"n", 1}, {"n", 2}}, "1"},
      {"{{n}}", {{"n", 3}}, "{3}"},
      {"a { } b", {{"n", 3}}, "a { } b"},
      {"a {} b", {{"n", 3}}, "a {} b"},
      {"a {na-me} b", {{"na", 3}}, "a {na-me} b"},
      {"end {n", {{"n", 3}}, "end {n"},
      {"end {", {{"n", 3}}, "end {"},
      {"lone } brace", {{"n", 3}}, "lone } brace"},
      {"{N}", {{"n", 3}}, "{N}"},
      {"{under_score9}", {{"under_score9", "ok"}}, "ok"},
      {"{a}{b}", {{"b", "B"}, {"a", "A"}}, "AB"},
      {"{x}", {{"x", "{x}"}}, "{x}"},  // values are not scanned again
      {"{n}", {{"n", -7}}, "-7"},
      {"ünïcödé {n} …", {{"n", 1}}, "ünïcödé 1 …"},
  };
  for (const auto& c : cases) EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected) << c.text;
}

// A different case or an added full stop is enough to miss, and a miss gives no key rather than a
// near one.
TEST(MessageTable, MapsExactEnglishMessagesOnly) {
  EXPECT_EQ(message_translation_key("Update aborted"), "update.aborted");
  EXPECT_EQ(message_translation_key("update aborted"), std::nullopt);
  EXPECT_EQ(message_translation_key("Update aborted."), std::nullopt);
  EXPECT_EQ(message_translation_key(""), std::nullopt);
  EXPECT_EQ(message_translation_key("Kiv can't read the saved AI Gateway key. Enter it again."),
            "key.reenter");
  EXPECT_EQ(message_translation_key("The update manifest signature is not valid"),
            "update.signManifest");
  EXPECT_EQ(message_translation_key("The download stopped before it finished. Kiv did not change."),
            "update.downloadStopped");
}

TEST(MessageTable, EveryMessageIsItsKeysEnglishText) {
  // A sample of the table's 31 messages, each taken from key to English text and back. The way
  // back is unambiguous because the generator refuses two messages with the same English text.
  const char* keys[] = {"key.reenter",      "update.aborted",    "update.checkFailed",
                        "update.offline",   "update.osTitle",    "update.unpackaged",
                        "voice.editFailed", "voice.modelNeeded", "voice.transcribeFailed",
                        "update.sha"};
  for (const char* key : keys) {
    auto text = translation_text(kEnglish, key);
    // Stops before the empty optional would be dereferenced below.
    ASSERT_TRUE(text) << key;
    EXPECT_EQ(message_translation_key(*text), key);
  }
}

TEST(Translator, BindsTheLanguage) {
  // The language is fixed once, so later calls pass only a key and arguments.
  TranslateFn t = translator(kEnglish);
  std::vector<Arg> args = {{"n", 4}};
  EXPECT_EQ(t("status.selected", args), "4 selected");
}

}  // namespace
}  // namespace kiv::i18n
