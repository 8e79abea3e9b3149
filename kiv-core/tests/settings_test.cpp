/*
 * Pins how the settings file is read, repaired, migrated and written back. Text passes through
 * load_settings or parse_settings_text into a LoadedSettings; its damaged flag is handed on to
 * save_settings, which then copies the broken file aside before replacing it, and needs_save
 * reports that loading changed something that should be written. The fixture gives each test its
 * own folder and a fixed HOME, while the from helper covers rules that need no file.
 */
#include "kiv-core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <random>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
 protected:
  fs::path path() const { return folder_.path() / "settings.json"; }
  void write(std::string_view text) const { testkit::write_file(path(), text); }
  std::string read(const fs::path& file) const { return testkit::read_file(file); }
  // Copies are found by prefix because the rest of the name is chosen during the save. A directory
  // is listed in no fixed order, so tests index the result only after expecting exactly one copy.
  std::vector<fs::path> broken_copies() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
      if (entry.path().filename().string().starts_with("settings.json.broken-"))
        out.push_back(entry.path());
    return out;
  }

  testkit::TempFolder folder_;
  // The default vault path and a leading ~/ both resolve against HOME; fixing it keeps expected
  // paths such as /home/a/Documents/Kiv the same on every machine.
  testkit::ScopedEnv home_{"HOME", "/home/a"};
};

Settings from(const char* json) {
  return parse_settings_text(json).settings;
}

TEST_F(SettingsFile, MissingFileLoadsDefaultsAndSavesEveryKnownKey) {
  LoadedSettings loaded = load_settings(path());
  EXPECT_FALSE(loaded.damaged);
  EXPECT_FALSE(loaded.needs_save);
  ASSERT_TRUE(save_settings(loaded.settings, path(), false));
  std::string text = read(path());
  for (const char* expected : {"\"trayIcon\": \"drov\"", "\"transcribeProvider\": \"auto\"",
                               "\"contrast\": 50.0", "\"zoom\": 1.0", "\"locale\": \"system\"",
                               "\"vaultPath\": \"/home/a/Documents/Kiv\"", "\"capture\": [\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // The two ends pin the layout: two-space indent, accent first, zoom last, and a line feed after
  // the closing brace.
  EXPECT_TRUE(text.starts_with("{\n  \"accent\": \"amber\",\n  \"alwaysOnTop\": true,\n"));
  EXPECT_TRUE(text.ends_with("  \"zoom\": 1.0\n}\n"));
  EXPECT_EQ(load_settings(path()).settings, loaded.settings);
}

TEST_F(SettingsFile, ValidJsonThatIsNoObjectGivesDefaultsWithoutACopy) {
  // An array parses, so the file is not damaged. It is replaced by the defaults on saving and no
  // copy is kept.
  write("[1, 2]");
  LoadedSettings loaded = load_settings(path());
  EXPECT_FALSE(loaded.damaged);
  EXPECT_EQ(loaded.settings, settings_from_object(Json::object()));
  ASSERT_TRUE(save_settings(loaded.settings, path(), loaded.damaged));
  EXPECT_TRUE(broken_copies().empty());
}

TEST_F(SettingsFile, DamagedFileKeepsItsVaultAndIsCopiedAsideBeforeSaving) {
  // The text stops inside a number, so it does not parse as a whole. The vault path is still
  // picked out of it, blank before the colon included, while theme is not: light_theme comes back
  // as paper and not moss.
  const std::string damaged = "{\"theme\": \"moss\", \"vaultPath\" : \"/srv/notes\", \"zoom\": 1.";
  write(damaged);
  ::chmod(path().c_str(), 0640);
  LoadedSettings loaded = load_settings(path());
  EXPECT_TRUE(loaded.damaged);
  EXPECT_FALSE(loaded.needs_save);
  EXPECT_EQ(loaded.settings.vault_path, "/srv/notes");
  EXPECT_EQ(loaded.settings.light_theme, "paper");

  ASSERT_TRUE(save_settings(loaded.settings, path(), loaded.damaged));
  auto copies = broken_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read(copies[0]), damaged);
  // The copy takes over the 0640 set by chmod above, so a file closed to other users stays closed
  // to them in its copy.
  EXPECT_EQ(fs::status(copies[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(load_settings(path()).damaged);
}

TEST_F(SettingsFile, UnreadableOrNonUtf8FilesAreDamagedAndNeverOverwritten) {
  // The JSON is complete, but the bytes ff and fe never occur in UTF-8, which makes the file
  // damaged. Its copy must hold exactly these bytes, not a repaired text.
  const std::string not_utf8 = "{\"vaultPath\": \"/srv/notes\", \"dictionary\": \"\xff\xfe\"}";
  write(not_utf8);
  LoadedSettings loaded = load_settings(path());
  EXPECT_TRUE(loaded.damaged);
  EXPECT_EQ(loaded.settings.vault_path, "/srv/notes");
  ASSERT_TRUE(save_settings(loaded.settings, path(), loaded.damaged));
  ASSERT_EQ(broken_copies().size(), 1u);
  EXPECT_EQ(read(broken_copies()[0]), not_utf8);

  // A folder in the file's place: defaults, and the save refuses rather than
  // replacing whatever the user put there.
  fs::remove(path());
  fs::create_directory(path());
  loaded = load_settings(path());
  EXPECT_TRUE(loaded.damaged);
  EXPECT_FALSE(save_settings(loaded.settings, path(), loaded.damaged));
  EXPECT_TRUE(fs::is_directory(path()));
}

TEST_F(SettingsFile, EmptyAndTruncatedFilesAreDamaged) {
  // None of these gives a usable path: two have no vaultPath, one has an empty one, and the last
  // ends on a backslash before its string is closed. All four fall back to the default under HOME.
  for (const char* text : {"", "{", "{\"vaultPath\": \"\"", "{\"vaultPath\": \"/x\\"}) {
    LoadedSettings loaded = parse_settings_text(text);
    EXPECT_TRUE(loaded.damaged) << text;
    EXPECT_EQ(loaded.settings.vault_path, "/home/a/Documents/Kiv") << text;
  }
  EXPECT_EQ(parse_settings_text("{\"vaultPath\": \"/a\\u0041\\nb\", \"x\":").settings.vault_path,
            "/aA\nb");
}

TEST_F(SettingsFile, PerKeyRules) {
  EXPECT_EQ(from(R"({"accent": "Amber"})").accent, "amber");
  // A lone theme fills both the light and the dark choice; a darkTheme beside it wins for the dark
  // one.
  Settings moss = from(R"({"theme": "moss"})");
  EXPECT_EQ(moss.light_theme, "moss");
  EXPECT_EQ(moss.dark_theme, "moss");
  Settings mixed = from(R"({"theme": "moss", "darkTheme": "ink"})");
  EXPECT_EQ(mixed.dark_theme, "ink");
  EXPECT_EQ(settings_to_json(mixed)["theme"], "moss");

  struct NumberCase {
    const char* json;
    double contrast;
    double zoom;
  };
  // Contrast is rounded to a whole number and held within 0 to 100, so 62.5 gives 63 and 149 gives
  // 100. Zoom is rounded to tenths and held within 0.8 to 1.5, so 1.26 gives 1.3. Numbers written
  // as strings are not converted and leave the defaults, 50 and 1.0.
  const NumberCase numbers[] = {
      {R"({"contrast": 149, "zoom": 1.26})", 100, 1.3},
      {R"({"contrast": -3, "zoom": 0.5})", 0, 0.8},
      {R"({"contrast": 62.5, "zoom": 3})", 63, 1.5},
      {R"({"contrast": "62", "zoom": "2"})", 50, 1.0},
  };
  for (const auto& c : numbers) {
    Settings s = from(c.json);
    EXPECT_EQ(s.contrast, c.contrast) << c.json;
    EXPECT_EQ(s.zoom, c.zoom) << c.json;
  }

  // The stored true is not taken over, so a test that needs fn_dictate set has to assign the field
  // directly.
  EXPECT_FALSE(from(R"({"fnDictate": true})").fn_dictate);
  // captureDefaultsV1 is in both texts, so fontMigrated alone decides: without it geist is turned
  // into system and a save is asked for, with it geist counts as the user's choice and stays.
  LoadedSettings geist = parse_settings_text(R"({"font": "geist", "captureDefaultsV1": true})");
  EXPECT_EQ(geist.settings.font, "system");
  EXPECT_TRUE(geist.needs_save);
  LoadedSettings migrated =
      parse_settings_text(R"({"font": "geist", "fontMigrated": true, "captureDefaultsV1": true})");
  EXPECT_EQ(migrated.settings.font, "geist");
  EXPECT_FALSE(migrated.needs_save);

  // Locales are matched exactly: a region suffix, upper case or an unknown code falls back to
  // system, while plain de is kept.
  for (const char* locale : {"de-DE", "EN", "xx"})
    EXPECT_EQ(from((std::string(R"({"locale": ")") + locale + "\"}").c_str()).locale, "system");
  EXPECT_EQ(from(R"({"locale": "de"})").locale, "de");

  EXPECT_EQ(from(R"({"analyticsId": "0f8fad5b-d9cb-469f-a165-70867728950e"})").analytics_id,
            "0f8fad5b-d9cb-469f-a165-70867728950e");
  // An id must have the hyphenated UUID form with hexadecimal digits only. The first text here
  // lacks the hyphens and the second ends in g; both give an empty id.
  EXPECT_EQ(from(R"({"analyticsId": "0f8fad5bd9cb469fa16570867728950e"})").analytics_id, "");
  EXPECT_EQ(from(R"({"analyticsId": "0f8fad5b-d9cb-469f-a165-70867728950g"})").analytics_id, "");

  // One value of the wrong type discards the whole map or list, not just the entry that holds it.
  EXPECT_TRUE(from(R"({"speechModels": {"transcribe:openai": "whisper-1", "b": 2}})")
                  .speech_models.empty());
  EXPECT_TRUE(from(R"({"fnConflictDismissed": ["a", 1]})").fn_conflict_dismissed.empty());
  EXPECT_FALSE(from(R"({"screenAsked": 1})").screen_asked);
}

TEST_F(SettingsFile, LongTextsAreCutByCharacters) {
  std::string dictionary;
  // Four-byte emoji alternate with one-byte letters, so the 4000 characters kept take 2000 * 4 +
  // 2000 = 10000 bytes. A limit counted in bytes would cut at another place.
  for (int i = 0; i < 5000; ++i) dictionary += i % 2 ? "a" : "\U0001F600";
  Settings s = settings_from_object(Json{{"dictionary", dictionary}});
  std::string expected;
  for (int i = 0; i < 4000; ++i) expected += i % 2 ? "a" : "\U0001F600";
  EXPECT_EQ(s.dictionary, expected);
}

TEST_F(SettingsFile, UnknownKeysSurviveInSwapRemovedOrder) {
  // Taking out the known key zoom moves the last key into its slot: a, b, zoom, c, d becomes a, b,
  // d, c. The unknown keys are written in that order, ahead of accent.
  Json object = Json::parse(R"({"a": 1, "b": {"x": [1, 2]}, "zoom": 1.1, "c": 3, "d": 4})");
  Settings s = settings_from_object(object);
  std::string text = settings_file_text(s);
  auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\":"); };
  EXPECT_LT(at("a"), at("b"));
  EXPECT_LT(at("b"), at("d"));
  EXPECT_LT(at("d"), at("c"));
  EXPECT_LT(at("c"), at("accent"));
  EXPECT_EQ(parse_settings_text(text).settings.extra, s.extra);
}

TEST_F(SettingsFile, OlderKeysAreReadThenDropped) {
  Settings s = from(R"({"onboardedV1": true, "onboardSeenBuild": "2.3.1+5", "chord": "option"})");
  EXPECT_EQ(s.onboarded_build, "2.3.1+5");
  // The older chord names one modifier, which becomes a chord of two presses of that modifier.
  EXPECT_EQ(s.capture, (ChordList{"Option", "Option"}));
  std::string text = settings_file_text(s);
  for (const char* gone : {"onboardedV1", "onboardSeenBuild", "\"chord\""})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

TEST_F(SettingsFile, OnboardedBuildRules) {
  struct Case {
    const char* json;
    const char* build;
  };
  // A present onboardedBuild wins even when empty. Otherwise onboardedV1 decides: true gives the
  // seen build, or a star if none was stored, and false gives nothing even with a seen build. With
  // neither key, an object holding other settings gives the star and an empty one gives nothing.
  const Case cases[] = {
      {R"({"onboardedBuild": "", "onboardedV1": true})", ""},
      {R"({"onboardedV1": true})", "*"},
      {R"({"onboardedV1": true, "onboardSeenBuild": "b7"})", "b7"},
      {R"({"onboardedV1": false, "onboardSeenBuild": "b7"})", ""},
      {R"({})", ""},
      {R"({"vaultPath": "/x"})", "*"},
  };
  for (const auto& c : cases) EXPECT_EQ(onboarded_build(Json::parse(c.json)), c.build) << c.json;
}

TEST_F(SettingsFile, VaultFolderFromSettingsAndEnvironment) {
  struct Case {
    const char* vault_path;
    const char* expected;
  };
  // Only a leading ~/ is expanded, so ~ alone and ~bob stay as written. In ~//srv/notes the part
  // after ~/ is itself absolute, and joining an absolute path replaces HOME.
  const Case cases[] = {
      {"~/Notes", "/home/a/Notes"},   {"~", "~"},           {"~/", "/home/a"},
      {"~//srv/notes", "/srv/notes"}, {"~bob/x", "~bob/x"}, {"/srv/n", "/srv/n"},
  };
  for (const auto& c : cases) {
    Settings s;
    s.vault_path = c.vault_path;
    EXPECT_EQ(settings_vault_path(s), fs::path(c.expected)) << c.vault_path;
  }

  write(R"({"vaultPath": "~/Elsewhere"})");
  // KIV_VAULT set to an empty text counts as unset, so the settings file named by KIV_SETTINGS
  // decides. Once it has a value it beats both that file and a Settings passed in.
  testkit::ScopedEnv settings("KIV_SETTINGS", path().c_str()), vault("KIV_VAULT", "");
  EXPECT_EQ(vault_dir(), fs::path("/home/a/Elsewhere"));
  vault.set("/v");
  EXPECT_EQ(vault_dir(), fs::path("/v"));
  Settings loaded;
  loaded.vault_path = "/srv/notes";
  EXPECT_EQ(vault_dir(loaded), fs::path("/v"));
  vault.set("");
  EXPECT_EQ(vault_dir(loaded), fs::path("/srv/notes"));
}

TEST_F(SettingsFile, OnboardingGivesDictationAFreeChord) {
  // Control+Option+S is the first choice; the draw shortcut holds it here, so dictation gets J. In
  // the plain case below S is free, and receiving a chord also turns fn_dictate off.
  Settings s = from(R"({"dictateCapture": [], "drawCapture": ["Control+Option+S"]})");
  assign_onboarding_dictation_chord(s);
  EXPECT_EQ(s.dictate_capture, ChordList{"Control+Option+J"});
  Settings plain = from(R"({"dictateCapture": []})");
  plain.fn_dictate = true;
  assign_onboarding_dictation_chord(plain);
  EXPECT_EQ(plain.dictate_capture, ChordList{"Control+Option+S"});
  EXPECT_FALSE(plain.fn_dictate);
}

TEST(SettingsRoundTrip, GeneratedRecordsSurviveSaveAndLoad) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(7);
  auto pick = [&](std::initializer_list<const char*> values) {
    auto it = values.begin();
    std::advance(it, random() % values.size());
    return std::string(*it);
  };
  for (int round = 0; round < 50; ++round) {
    Settings s;
    s.accent = pick({"amber", "ink", "moss", "cobalt", "rose"});
    s.light_theme = pick({"paper", "ink", "midnight"});
    s.dark_theme = pick({"moss", "rose", "mono"});
    // The generated numbers must already be in the form loading produces, or the records would
    // differ after the round trip: contrast is whole and within 0 to 100, zoom is 0.8 to 1.5 in
    // tenths.
    s.contrast = static_cast<double>(random() % 101);
    s.zoom = static_cast<double>(8 + random() % 8) / 10;
    s.dictionary = "words \"quoted\" \\ and \t tabs \u00e9 " + std::to_string(random());
    s.speech_models = {{"transcribe:groq", "whisper"}, {"cleanup:openai", "gpt"}};
    s.vault_path = "/srv/" + std::to_string(round);
    s.extra = Json{{"zz" + std::to_string(round), Json::array({1, "two", nullptr})}};
    s.capture = {"Shift", "Shift"};
    s.voice_capture = {"Control+Option+V"};
    s.draw_capture = {"Control+Option+D"};
    s.note_capture = {"Control+Option+N"};
    s.annotate_out = {"Control+Option+A"};
    s.dictate_capture = {"Control+Command"};
    LoadedSettings loaded = parse_settings_text(settings_file_text(s));
    // Text just written must not ask for another save, or every load would ask again.
    EXPECT_FALSE(loaded.needs_save);
    EXPECT_EQ(loaded.settings, s) << settings_file_text(s);
  }
}

}  // namespace
}  // namespace kiv::core
