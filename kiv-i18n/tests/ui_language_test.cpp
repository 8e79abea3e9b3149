/*
 * Checks how the interface language is picked from a setting and the environment. A setting that
 * is a known code wins; otherwise the system locale decides, with English as the last resort. The
 * environment comes in as a lookup function, so these tests do not depend on the variables of the
 * machine they run on.
 */
#include "kiv-i18n/ui_language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kiv::i18n {
namespace {

// The map moves into the closure, so the lookup stays usable after this function returns. An unset
// variable gives nullopt, a variable set to nothing gives an empty string.
EnvLookup fake_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(UiLanguage, CodesAreByteExact) {
  EXPECT_EQ(ui_language_from_code("en"), 0);
  EXPECT_EQ(ui_language_from_code("pt"), 5);
  EXPECT_EQ(ui_language_from_code("id"), 14);
  for (const char* bad : {"PT", "pt-BR", "", "xx", "p", "pt "})
    EXPECT_EQ(ui_language_from_code(bad), kUnknownLanguage) << bad;
}

TEST(UiLanguage, LocaleLanguageLowerCasesAndCuts) {
  EXPECT_EQ(locale_language("pt_BR"), "pt");
  EXPECT_EQ(locale_language("PT-br"), "pt");
  EXPECT_EQ(locale_language("fil"), "fil");
  EXPECT_EQ(locale_language(""), "");
  EXPECT_EQ(locale_language("ÄB-x"), "äb");  // Unicode lower case, not only ASCII
}

struct EnvCase {
  std::map<std::string, std::string> vars;
  std::string locale;
  UiLanguage language;
};

TEST(UiLanguage, SystemLocaleFollowsTheEnvironmentOrder) {
  // In "xx:de_AT.UTF-8" the unsupported xx is passed over, the encoding is cut and the underscore
  // becomes a hyphen, giving de-AT and language 4. Empty LANGUAGE entries are skipped, and C,
  // POSIX or an unsupported sr_RS end in plain "en".
  const EnvCase cases[] = {
      {{{"LANGUAGE", "xx:de_AT.UTF-8"}}, "de-AT", 4},
      {{}, "en", 0},
      {{{"LANG", "C.UTF-8"}, {"LC_ALL", "POSIX"}}, "en", 0},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "ja-JP", 11},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "ko_KR"}}, "ko-KR", 12},
      {{{"LANGUAGE", ""}, {"LANG", "sr_RS@latin"}}, "en", 0},
      {{{"LANGUAGE", "::pt_BR:"}, {"LANG", "de_DE"}}, "pt-BR", 5},
      {{{"LANG", "zh_CN.GB2312"}}, "zh-CN", 13},
      {{{"LANG", "tr_TR@euro"}}, "tr-TR", 10},
  };
  for (const auto& c : cases) {
    auto env = fake_env(c.vars);
    EXPECT_EQ(system_locale(env), c.locale);
    EXPECT_EQ(resolve_ui_language("system", env), c.language) << c.locale;
  }
}

TEST(UiLanguage, ResolveUsesAKnownSettingElseTheSystem) {
  auto german_session = fake_env({{"LANG", "de_DE.UTF-8"}});
  EXPECT_EQ(resolve_ui_language("ja", german_session), 11);
  EXPECT_EQ(resolve_ui_language("system", german_session), 4);
  // Codes are matched by exact bytes, so "JA" is no known setting and the German session decides.
  EXPECT_EQ(resolve_ui_language("JA", german_session), 4);
  EXPECT_EQ(resolve_ui_language("", german_session), 4);
  EXPECT_EQ(resolve_ui_language("xx", fake_env({})), kEnglish);
}

}  // namespace
}  // namespace kiv::i18n
