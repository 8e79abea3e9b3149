// What the settings window decides without drawing: sizes, font stacks,
// commits, the show and save requests, section jumps, keys and the tick.

#include "kiv-win-settings/settings_logic.h"

#include <gtest/gtest.h>

#include "fake_settings_host.h"
#include "kiv-shell/autostart.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_view.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::settings_window {
namespace {

// Collects each settings copy the window sends, in order. The test and the callback stored in the
// state share one instance through a shared_ptr, so a test can read the messages after the state
// has sent them.
struct Sent {
  std::vector<core::Settings> messages;
};

// Builds a state whose send callback records into `sent`. The lambda holds its own share of the
// recorder, so the recorder lives at least as long as the callback does.
SettingsWindowState state_with(std::shared_ptr<Sent> sent, core::Settings settings = {}) {
  return new_settings_state(std::move(settings), [sent](std::unique_ptr<core::Settings> edited) {
    // Copies the value, because the unique_ptr and the settings it owns are gone when the callback
    // returns.
    sent->messages.push_back(*edited);
  });
}

oskel::KeyInput key(oskel::KeyKind kind, oskel::KeyModifiers modifiers = {}) {
  return {oskel::KeyValue::of(kind), modifiers};
}
// Builds a character key with the cmd modifier held. The character goes in as a command key rather
// than as a named key kind, which is what the page, search and close shortcuts are matched with
// below.
oskel::KeyInput command(char32_t c) {
  oskel::KeyModifiers held;
  held.cmd = 1;
  return {oskel::KeyValue::command_key(c), held};
}

TEST(SettingsWindowSize, DefaultSizeFollowsTheZoomRoundingHalvesAway) {
  struct Case {
    double zoom;
    float width, height;
  };
  // At zoom 1.25 both sides land on a half: 794 * 1.25 = 992.5 gives 993 and 574 * 1.25 = 717.5
  // gives 718. The width tells the rounding modes apart, since rounding halves to even would give
  // 992. At 0.5 both results are whole: 397 and 287.
  for (const Case& c : {Case{1.0, 794, 574}, Case{1.25, 993, 718}, Case{0.5, 397, 287}}) {
    const auto [width, height] = settings_default_size(c.zoom);
    EXPECT_EQ(width, c.width) << c.zoom;
    EXPECT_EQ(height, c.height) << c.zoom;
  }
}

TEST(SettingsWindowSize, ZoomChangeScalesTheKnownSize) {
  // The size scales by new zoom over old zoom: 900 * 1.25 / 1.0 = 1125 and 600 * 1.25 / 1.0 = 750.
  EXPECT_EQ(zoom_resize(1.0, 1.25, std::pair{900.0f, 600.0f}), (std::pair{1125.0f, 750.0f}));
  // Never painted, or no previous zoom: nothing to follow.
  EXPECT_EQ(zoom_resize(1.0, 1.25, std::nullopt), std::nullopt);
  EXPECT_EQ(zoom_resize(0.0, 1.25, std::pair{900.0f, 600.0f}), std::nullopt);
}

TEST(SettingsWindowFonts, StackByExactFontSetting) {
  // The match is case-sensitive: "Geist" misses the "geist" entry and gets the same default stack
  // as an empty setting.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"geist", "Geist, System Font, Inter"},
      {"news", "Newsreader, ui-serif, Iowan Old Style, serif"},
      {"serif", "ui-serif, Iowan Old Style, Palatino, serif"},
      {"mono", "ui-monospace, SF Mono, Menlo, Consolas, monospace"},
      {"Geist", "System Font, Inter"},
      {"", "System Font, Inter"},
  };
  for (const auto& [font, stack] : cases) EXPECT_EQ(settings_font_stack(font), stack) << font;
}

TEST(SettingsCommit, UnchangedCopySendsNothingAndAChangeSendsOne) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  commit_settings(state, state.settings);
  EXPECT_TRUE(sent->messages.empty());

  // The edit is made on a copy because the commit looks for a difference from `state.settings`.
  // Changed in place, the two would be equal and nothing would be sent.
  core::Settings edited = state.settings;
  edited.locale = "fr";
  commit_settings(state, edited);
  ASSERT_EQ(sent->messages.size(), 1u);
  // One commit has three effects that must agree: the message carries the new locale, the state
  // keeps it, and the interface language is worked out from it again.
  EXPECT_EQ(sent->messages[0].locale, "fr");
  EXPECT_EQ(state.settings.locale, "fr");
  EXPECT_EQ(state.ui_language, i18n::ui_language_from_code("fr"));
}

TEST(SettingsCommit, LanguagePickTakesOnlyKnownCodes) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // Codes are compared whole and by case, so an upper-case code or one with a region is refused,
  // and so is the empty string. A refused pick sends nothing.
  for (std::string_view refused : {"xx", "FR", "fr-CA", ""}) language_pick(state, refused);
  EXPECT_TRUE(sent->messages.empty());
  language_pick(state, "de");
  // "system" is accepted like a language code. Coming after "de" it is a real change, so it sends
  // the second message.
  language_pick(state, "system");
  ASSERT_EQ(sent->messages.size(), 2u);
  EXPECT_EQ(state.settings.locale, "system");
}

TEST(SettingsShow, OnlyTheFirstShowAfterACloseAppliesTheDefaultSize) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  oskel::WindowRequests first;
  apply_show_request(state, std::nullopt, first);
  ASSERT_TRUE(first.size);
  EXPECT_EQ(first.size->width, 794);
  EXPECT_EQ(first.size->height, 574);
  EXPECT_TRUE(first.size->keep);
  EXPECT_FALSE(first.size->animate);

  // A fresh request object is used for each show, so a size left over from the first one can't be
  // taken for a new request.
  oskel::WindowRequests again;
  apply_show_request(state, std::nullopt, again);
  EXPECT_FALSE(again.size);

  // Closing arms the default size again. Without this call the third show would act like the
  // second and leave the window's size alone.
  settings_closed(state);
  oskel::WindowRequests reopened;
  apply_show_request(state, std::nullopt, reopened);
  EXPECT_TRUE(reopened.size);
}

TEST(SettingsShow, SectionJumpsSwitchPageAndHighlightTheRow) {
  struct Case {
    std::string_view section;
    SettingsPage page;
    std::optional<std::string> highlight;
  };
  // The section name and the highlighted row can differ: "key" opens the voice page but highlights
  // "speech". An unknown name gives no highlight and leaves the page as it was.
  const Case cases[] = {{"dictate", SettingsPage::capture, "dictate"},
                        {"updates", SettingsPage::general, "updates"},
                        {"permissions", SettingsPage::privacy, "permissions"},
                        {"key", SettingsPage::voice, "speech"},
                        {"nosuch", SettingsPage::vault, std::nullopt}};
  for (const Case& c : cases) {
    auto sent = std::make_shared<Sent>();
    SettingsWindowState state = state_with(sent);
    // No known section in the table leads to the vault page, so ending there shows that the page
    // was left untouched.
    state.page = SettingsPage::vault;
    oskel::WindowRequests requests;
    jump_to_section(state, c.section, requests, Clock::now());
    EXPECT_EQ(state.page, c.page) << c.section;
    EXPECT_EQ(state.highlight, c.highlight) << c.section;
    EXPECT_EQ(requests.instant, c.highlight.has_value()) << c.section;
    if (c.highlight) {
      ASSERT_FALSE(requests.reveals.empty());
      // Rows are revealed by element key, which is "row-" plus the highlight id. For section "key"
      // that is "row-speech".
      EXPECT_EQ(requests.reveals[0].key, "row-" + *c.highlight);
    }
  }
}

TEST(SettingsShow, KeySectionOpensTheGatewayKeyWhereItIsUsed) {
  struct Case {
    std::string_view cleanup;
    std::string_view transcribe;
    VoiceStep step;
  };
  // The cleanup step is chosen when cleanup uses the gateway and transcription does not. If both
  // use it, or neither does, the jump goes to the transcribe step.
  const Case cases[] = {{"gateway", "openai", VoiceStep::cleanup},
                        {"gateway", "gateway", VoiceStep::transcribe},
                        {"openai", "openai", VoiceStep::transcribe}};
  for (const Case& c : cases) {
    auto sent = std::make_shared<Sent>();
    SettingsWindowState state = state_with(sent);
    state.settings.cleanup_provider = c.cleanup;
    state.settings.transcribe_provider = c.transcribe;
    // Starts with another provider expanded, so the check below proves that the jump moved the
    // expansion to the gateway.
    state.expanded_provider = "openai";
    oskel::WindowRequests requests;
    jump_to_section(state, "key", requests, Clock::now());
    EXPECT_EQ(state.voice_step, c.step) << c.cleanup << " " << c.transcribe;
    EXPECT_EQ(state.expanded_provider, "gateway");
    const auto field = state.field_models.find("cred-gateway-apiKey");
    ASSERT_NE(field, state.field_models.end());
    EXPECT_TRUE(field->second.focused);
    // The order matters to the check: the first reveal is for the row, the second for the box
    // around the key field inside it.
    ASSERT_EQ(requests.reveals.size(), 2u);
    EXPECT_EQ(requests.reveals[1].key, "cred-gateway-apiKey-box");
  }
}

TEST(SettingsSave, FailureGoesBackAndShowsTheNoticeUntilItsDeadline) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  core::Settings edited = state.settings;
  // Flipping the flag makes the edit differ from the current settings whatever the default is, so
  // the commit has something to save.
  edited.notify = !edited.notify;
  // Taken before the commit, because the commit replaces `state.settings`. This is the value the
  // failed save must restore.
  const core::Settings kept = state.settings;
  commit_settings(state, edited);

  const auto now = Clock::now();
  apply_save_result(state, false, kept, now);
  EXPECT_EQ(state.settings, kept);
  EXPECT_FALSE(state.saved_until);
  ASSERT_TRUE(state.save_failed_until);

  oskel::WindowRequests requests;
  // Marks the font as already handed over. Otherwise the tick would return true for the font and
  // hide what the notice does.
  state.applied_font = state.settings.font;
  // One second in, the notice is still showing: nothing changes, so the tick returns false, but it
  // asks for one wake-up so that the notice can end without any input.
  EXPECT_FALSE(settings_tick(state, now + std::chrono::seconds(1), requests));
  EXPECT_EQ(requests.wake_after.size(), 1u);
  // The deadline itself counts as passed. A tick at exactly `now + kSaveFailedNotice` clears the
  // notice and returns true to report the change.
  EXPECT_TRUE(settings_tick(state, now + kSaveFailedNotice, requests));
  EXPECT_FALSE(state.save_failed_until);

  apply_save_result(state, true, kept, now);
  EXPECT_TRUE(state.saved_until);
}

TEST(SettingsSave, FailureTakesTheLiveSettingsAndAsksThePermissionsAndUpdaterAgain) {
  core::Settings live;
  live.locale = "de";
  SettingsWindowState state = new_settings_state({}, {});
  // The lambda refers to `live`, which is declared before the state and so outlives it.
  state.live_settings = [&live] { return live; };
  auto host = std::make_shared<FakeSettingsHost>();
  host->update = account::state::Checking{};
  state.host = host;

  apply_save_result(state, true, core::Settings{}, Clock::now());
  // A successful save asks the host nothing: the permission count stays at 0 and the update state
  // stays Idle, although the host would answer Checking.
  EXPECT_EQ(host->permission_reads, 0);
  EXPECT_TRUE(std::holds_alternative<account::state::Idle>(state.update_state));

  apply_save_result(state, false, core::Settings{}, Clock::now());
  // With `live_settings` set, its answer wins over the fallback argument. The call passes default
  // settings, yet the state ends up with locale "de".
  EXPECT_EQ(state.settings, live);
  EXPECT_EQ(state.ui_language, i18n::resolve_ui_language("de"));
  EXPECT_EQ(host->permission_reads, 1);
  EXPECT_TRUE(std::holds_alternative<account::state::Checking>(state.update_state));
}

TEST(SettingsTick, FirstTickHandsTheFontsOverThenQuiet) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  oskel::WindowRequests first;
  // The tick returns true because it has something to hand over. The pair holds the text font
  // stack first and the monospace font second.
  EXPECT_TRUE(settings_tick(state, Clock::now(), first));
  ASSERT_TRUE(first.font_config);
  EXPECT_EQ(first.font_config->first, "System Font, Inter");
  EXPECT_EQ(first.font_config->second, "ui-monospace");

  oskel::WindowRequests quiet;
  EXPECT_FALSE(settings_tick(state, Clock::now(), quiet));
  EXPECT_FALSE(quiet.font_config);
  EXPECT_TRUE(quiet.wake_after.empty());
}

TEST(SettingsTick, AnEmptyFontSettingIsHandedOverOnceToo) {
  // An empty setting is the default font: applied by the first tick, and
  // no later tick asks the window to lay its text out again.
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // "Nothing applied yet" must stay distinct from "an empty font applied". If the two compared
  // equal, the first tick would hand over no fonts.
  state.settings.font.clear();
  oskel::WindowRequests first;
  EXPECT_TRUE(settings_tick(state, Clock::now(), first));
  EXPECT_TRUE(first.font_config);
  for (int tick = 0; tick < 3; ++tick) {
    oskel::WindowRequests quiet;
    EXPECT_FALSE(settings_tick(state, Clock::now(), quiet)) << tick;
    EXPECT_FALSE(quiet.font_config) << tick;
    EXPECT_TRUE(quiet.wake_after.empty()) << tick;
  }
}

TEST(SettingsKeys, EscapeClosesDialogThenMenuThenWindow) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // All three layers are open at once, and each Escape may close just the topmost one. The same
  // request object serves all three presses, so a dismissal asked for too early would show in the
  // checks between them.
  state.pending_large_download = PendingDownload{"model", false};
  state.language_menu = "filter";
  state.language_search.text = "fr";
  const oskel::KeyInput escape = key(oskel::KeyKind::escape);

  oskel::WindowRequests requests;
  EXPECT_TRUE(settings_key_handler(state, escape, requests));
  EXPECT_FALSE(state.pending_large_download);
  EXPECT_TRUE(state.language_menu);
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);

  EXPECT_TRUE(settings_key_handler(state, escape, requests));
  EXPECT_FALSE(state.language_menu);
  // Closing the language menu also empties its filter text, so "fr" does not linger for the next
  // opening.
  EXPECT_EQ(state.language_search.text, "");
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);

  EXPECT_TRUE(settings_key_handler(state, escape, requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::close);
}

TEST(SettingsKeys, RebindingDismissStopsEscapeClosing) {
  auto sent = std::make_shared<Sent>();
  core::Settings settings;
  // The new chord replaces Escape instead of adding to it. The key handler then returns false,
  // leaving Escape unhandled.
  settings.shortcuts["dismiss"] = "Mod+Shift+X";
  SettingsWindowState state = state_with(sent, settings);
  oskel::WindowRequests requests;
  EXPECT_FALSE(settings_key_handler(state, key(oskel::KeyKind::escape), requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);
}

TEST(SettingsKeys, PopupMenuTakesArrowsEnterAndEscape) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  std::string chosen;
  // The two flags of an item are enabled and heading, so only rows 1 ("a") and 3 ("c") can be
  // highlighted. The highlight index counts every row, headings and disabled ones included, which
  // is why opening on "a" gives 1.
  open_settings_menu(state, "anchor",
                     {{"h", "Heading", true, true},
                      {"a", "A", true, false},
                      {"b", "B", false, false},
                      {"c", "C", true, false}},
                     "a",
                     [&chosen](SettingsWindowState&, const std::string& value,
                               oskel::WindowRequests&) { chosen = value; });
  ASSERT_EQ(state.settings_menu->highlighted, 1u);
  oskel::WindowRequests requests;
  // Headings and disabled items are skipped; both directions wrap.
  EXPECT_TRUE(settings_key_handler(state, key(oskel::KeyKind::down), requests));
  // Down from 1 passes the disabled row 2 and stops at 3. The next Down wraps past heading 0 to 1,
  // and Up from there passes 0 again and wraps to 3.
  EXPECT_EQ(state.settings_menu->highlighted, 3u);
  EXPECT_TRUE(settings_key_handler(state, key(oskel::KeyKind::down), requests));
  EXPECT_EQ(state.settings_menu->highlighted, 1u);
  EXPECT_TRUE(settings_key_handler(state, key(oskel::KeyKind::up), requests));
  EXPECT_EQ(state.settings_menu->highlighted, 3u);
  // Escape drops the menu without its action, and the window stays.
  EXPECT_TRUE(settings_key_handler(state, key(oskel::KeyKind::escape), requests));
  EXPECT_FALSE(state.settings_menu);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);

  // Opening with "c" as the current value puts the highlight on it, so Enter alone picks it, runs
  // the action with "c" and closes the menu.
  open_settings_menu(state, "anchor", {{"a", "A", true, false}, {"c", "C", true, false}}, "c",
                     [&chosen](SettingsWindowState&, const std::string& value,
                               oskel::WindowRequests&) { chosen = value; });
  EXPECT_TRUE(settings_key_handler(state, key(oskel::KeyKind::enter), requests));
  EXPECT_EQ(chosen, "c");
  EXPECT_FALSE(state.settings_menu);
}

TEST(SettingsKeys, PageShortcutsSearchAndClose) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // The search field holds text here, and the page shortcut still has to work.
  state.search.text = "zoom";
  oskel::WindowRequests requests;
  EXPECT_TRUE(settings_key_handler(state, command(U'4'), requests));
  EXPECT_EQ(state.page, SettingsPage::appearance);
  // Switching pages also asks for a scroll of the "content" element, the area that the pages
  // share.
  ASSERT_EQ(requests.scroll_to.size(), 1u);
  EXPECT_EQ(requests.scroll_to[0].key, "content");
  EXPECT_TRUE(settings_key_handler(state, command(U'f'), requests));
  EXPECT_TRUE(state.search.focused);
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);
  EXPECT_TRUE(settings_key_handler(state, command(U'w'), requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::close);
  // "8" is no page.
  EXPECT_FALSE(settings_key_handler(state, command(U'8'), requests));
}

}  // namespace
}  // namespace kiv::settings_window

namespace kiv::settings_window {
namespace {

TEST(SettingsLogin, SwitchWritesTheAutostartEntryAndShowsWhatIsOnDisk) {
  testkit::TempFolder config;
  // Points the configuration folder at a temporary one, so the real desktop host writes its
  // autostart entry there and not in the account running the test. The folder is declared first
  // and so is removed after the variable is restored.
  testkit::ScopedEnv env("XDG_CONFIG_HOME", config.path().c_str());
  SettingsWindowState state = new_settings_state({}, {});
  state.host = make_desktop_settings_host({});
  // The second argument is what the switch shows now, not what is wanted: false asks for on, true
  // asks for off.
  login_switch_press(state, false);
  EXPECT_EQ(state.login_item, LoginItemState::on);
  EXPECT_TRUE(std::filesystem::exists(config.path() / "autostart/kiv.desktop"));
  login_switch_press(state, true);
  EXPECT_EQ(state.login_item, LoginItemState::off);
  // Reads the entry back from disk, so the state and the file are checked separately.
  EXPECT_EQ(shell::autostart_enabled(shell::autostart_entry_path()), shell::AutostartState::off);
}

TEST(SettingsLogin, AFailedChangeShowsWhatTheHostReadsBack) {
  struct Case {
    std::optional<LoginItemError> error;
    bool on_disk;
    LoginItemState shown;
  };
  // After a success the switch shows what was asked for. A lack of an executable makes it
  // unavailable. For a failed write the host's reading decides, so the same error shows off or on
  // depending on `on_disk`.
  for (const Case& c :
       std::vector<Case>{{std::nullopt, false, LoginItemState::on},
                         {LoginItemError::no_executable, false, LoginItemState::unavailable},
                         {LoginItemError::not_written, false, LoginItemState::off},
                         {LoginItemError::not_written, true, LoginItemState::on}}) {
    auto host = std::make_shared<FakeSettingsHost>();
    host->login_error = c.error;
    host->login_on = c.on_disk;
    SettingsWindowState state = new_settings_state({}, {});
    state.host = host;
    login_switch_press(state, false);
    // The host gets exactly one request, to turn the entry on. A failure is not retried.
    EXPECT_EQ(host->login_sets, std::vector<bool>{true});
    EXPECT_EQ(state.login_item, c.shown) << static_cast<int>(c.shown);
  }
}

TEST(SettingsHostCalls, LeaveTheUiThreadUnlessTheHostWantsThemInline) {
  for (const bool inline_calls : {false, true}) {
    auto host = std::make_shared<FakeSettingsHost>();
    host->inline_calls = inline_calls;
    SettingsWindowState state = new_settings_state({}, {});
    state.host = host;
    int speech_asks = 0;
    host->speech = [&speech_asks] {
      ++speech_asks;
      return std::optional<speech::SpeechService>{};
    };
    std::vector<SettingsJob> queued;
    // Holds the jobs back instead of running them, so the test can look at the state between
    // asking and answering.
    state.job_runner = [&queued](SettingsJob job) { queued.push_back(std::move(job)); };
    initial_status_load(state);
    // Inline calls leave the queue empty and the answers already in the state. Otherwise jobs are
    // waiting and `cli_link` has no value yet.
    EXPECT_EQ(queued.empty(), inline_calls);
    EXPECT_EQ(state.cli_link.has_value(), inline_calls);
    // An applied answer may start further jobs.
    while (!queued.empty()) {
      // The batch is moved out before it runs, because a step may queue more jobs and growing the
      // vector during the loop would invalidate its iterators. The clear puts the moved-from
      // vector into a known empty state.
      std::vector<SettingsJob> now = std::move(queued);
      queued.clear();
      for (SettingsJob& job : now)
        if (SettingsUiStep step = job()) step(state);
    }
    EXPECT_TRUE(state.cli_link);
    // The voice pages' provider statuses come with the first answers too.
    EXPECT_GT(speech_asks, 0);
    EXPECT_TRUE(state.skill_status);
    EXPECT_EQ(state.login_item, LoginItemState::off);
    EXPECT_EQ(state.permission_rows.size(),
              core::permission_rows(host->permissions, state.ui_language).size());
  }
}

}  // namespace
}  // namespace kiv::settings_window
