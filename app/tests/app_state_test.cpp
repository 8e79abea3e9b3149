// The application state, its start-up pieces, the tick, the background
// results, the host messages and the exit hook.

#include "kiv-app/app_state.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <future>

#include "base/running_executable.h"
#include "kiv-app/background_results.h"
#include "kiv-app/build_identity.h"
#include "kiv-app/host_messages.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_links.h"
#include "kiv-app/quit.h"
#include "kiv-app/start_up.h"
#include "kiv-app/started_listing.h"
#include "kiv-app/window_specs.h"
#include "kiv-core/vault_updates.h"
#include "kiv-ui/window_list.h"
#include "oskel/edit_splice.h"
#include "testkit/http_server.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;
using kiv::app::Instant;
using kiv::testkit::ScopedEnv;
using std::chrono::milliseconds;

// The vault is taken by value and moved in, so a caller passing `*vault` hands over a copy and can
// go on using its own for later calls. A test that needs no notes leaves it out and gets a
// default-constructed vault.
kiv::app::AppStateEnvironment environment(bool tooling, kiv::core::Vault vault = {}) {
  kiv::app::AppStateEnvironment built;
  built.tooling = tooling;
  built.vault = std::move(vault);
  return built;
}

// Every test gets a temporary folder of its own as its configuration folder. The order of the
// members matters: `config` reads `folder.path()` as it is built, so `folder` has to be declared
// before it, and reverse destruction keeps the folder alive until both environment guards are
// gone.
class AppStateTest : public ::testing::Test {
 protected:
  kiv::testkit::TempFolder folder;
  // The code under test looks for its files in a `Kiv` folder below this one, which is why the
  // tests write or check `Kiv/folded-sections` and `Kiv/settings.json`.
  ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
};

TEST_F(AppStateTest, FoldedSectionsAreReadOnceAndNotInToolingRuns) {
  // The last newline ends a line and does not open another, so this text gives two entries and no
  // empty third one.
  EXPECT_EQ(kiv::app::folded_section_lines("Work\nHome\n"),
            (std::vector<std::string>{"Work", "Home"}));
  // The carriage return goes with the line end. If it stayed, "Work\r" would never match a section
  // called "Work".
  EXPECT_EQ(kiv::app::folded_section_lines("Work\r\nHome\r\n"),
            (std::vector<std::string>{"Work", "Home"}));
  // An empty line between two others is kept as an entry, and a last line without a newline still
  // counts.
  EXPECT_EQ(kiv::app::folded_section_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));

  // Written with Windows line ends, so the read at start-up has to go through the same splitting
  // as above.
  folder.write("Kiv/folded-sections", "Work\r\nHome\r\n");
  AppState normal = kiv::app::make_app_state(environment(false));
  EXPECT_EQ(normal.folded_sections, (std::vector<std::string>{"Work", "Home"}));
  // The file is still in place here, so the empty list can only come from the tooling flag.
  AppState tooling = kiv::app::make_app_state(environment(true));
  EXPECT_TRUE(tooling.folded_sections.empty());
}

TEST_F(AppStateTest, AFreshStateStartsEmptyWithTheVaultsNotes) {
  const auto root = folder.path() / "vault";
  auto vault = kiv::core::open_vault(root);
  ASSERT_TRUE(vault);
  ASSERT_TRUE(kiv::core::create_text_note(*vault, "first", ""));
  ASSERT_TRUE(kiv::core::create_text_note(*vault, "second", ""));
  // No listing was handed over in the environment, so the state has to read both notes from the
  // vault itself.
  AppState state = kiv::app::make_app_state(environment(true, *vault));
  EXPECT_EQ(state.notes.size(), 2u);
  EXPECT_FALSE(state.selected_id);
  EXPECT_FALSE(state.toast);
  EXPECT_FALSE(state.undo);
  // The three are joined so that a single one being set fails the check; the failure message will
  // not say which.
  EXPECT_FALSE(state.playback || state.transcription_job || state.summary_job);
  EXPECT_TRUE(state.search_field.text.empty() && state.composer.text.empty());
  EXPECT_FALSE(state.show_archive || state.cheat_open);
}

// The first listing is read on a worker while the window starts; the state
// takes it at its first use, and a listing read since wins over it.
TEST_F(AppStateTest, AListingStartedEarlyIsTakenAtFirstUseAndNotAfterAFresherOne) {
  auto vault = kiv::core::open_vault(folder.path() / "vault");
  ASSERT_TRUE(vault);
  ASSERT_TRUE(kiv::core::create_text_note(*vault, "first", ""));
  ASSERT_TRUE(kiv::core::create_text_note(*vault, "second", ""));
  // Each call starts a listing of its own over whatever the vault holds at that moment, so the two
  // halves of the test do not share a worker or a result.
  auto with_listing = [&] {
    kiv::app::AppStateEnvironment started = environment(true, *vault);
    started.listing = kiv::app::start_listing(*vault);
    // An ASSERT would not compile here: it returns without a value, and this lambda returns a
    // state.
    EXPECT_TRUE(started.listing);
    return kiv::app::make_app_state(std::move(started));
  };

  AppState state = with_listing();
  // Building the state only carries the pending listing along. It is still there afterwards, for
  // the first use to take.
  EXPECT_TRUE(state.started_listing);
  kiv::app::take_started_listing(state);
  // Taking the listing also clears it, which is what makes the second call below do nothing.
  EXPECT_FALSE(state.started_listing);
  ASSERT_EQ(state.notes.size(), 2u);
  // The whole list is compared with one read directly from the vault, so the order has to agree as
  // well as the number.
  EXPECT_EQ(state.notes, *kiv::core::vault_list_notes(*vault));
  kiv::app::take_started_listing(state);  // taken once
  EXPECT_EQ(state.notes.size(), 2u);

  AppState later = with_listing();
  // Without this wait the worker might still be reading when "third" is written, and could find
  // three notes itself. Waiting fixes the early listing at two, so the count at the end tells
  // which listing won.
  later.started_listing->wait();
  ASSERT_TRUE(kiv::core::create_text_note(*vault, "third", ""));
  // This reads three notes while the early listing of two is still waiting to be taken. The next
  // call must not put the older two back.
  kiv::app::reload_notes(later);
  kiv::app::take_started_listing(later);
  EXPECT_EQ(later.notes.size(), 3u);

  // No vault, no worker: the state lists by itself as before.
  EXPECT_FALSE(kiv::app::start_listing(kiv::core::Vault{}));
}

TEST_F(AppStateTest, LinksCreateOrSelectNotesAndVaultFilesOpenAsTheirNotes) {
  auto vault = kiv::core::open_vault(folder.path() / "vault");
  ASSERT_TRUE(vault);
  AppState state = kiv::app::make_app_state(environment(true, *vault));
  // Text left in the search field could hide the note a link has just made, so following the link
  // is expected to empty it.
  state.search_field.text = "old search";
  // The text is decoded as a query value: "+" becomes a space and "%21" an exclamation mark, so
  // "Buy+milk%21" is stored as "Buy milk!".
  kiv::app::open_note_link(state, "kiv://new?text=Buy+milk%21");
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes[0]->body, "Buy milk!");
  EXPECT_EQ(state.selected_id, state.notes[0]->note.id);
  EXPECT_TRUE(state.search_field.text.empty());

  // An archived note's link shows the archive with the note selected.
  kiv::core::NoteRecord archived = *state.notes[0];
  // The flag is set on a copy and saved through the vault, not through the state. The link
  // therefore has to go by what the vault holds and not by the state's earlier listing.
  archived.note.archived = true;
  ASSERT_TRUE(kiv::core::save_note(*vault, archived));
  // The note is still selected from the first link. Without this reset the check below would pass
  // even if the second link did nothing.
  state.selected_id.reset();
  kiv::app::open_note_link(state, "kiv://open/" + archived.note.id);
  EXPECT_TRUE(state.show_archive);
  EXPECT_EQ(state.selected_id, archived.note.id);

  state.selected_id.reset();
  // Neither an id that no note has nor a link with another scheme may select anything; one check
  // after both calls covers the two.
  kiv::app::open_note_link(state, "kiv://open/zzzzzz");
  kiv::app::open_note_link(state, "https://example.com");
  EXPECT_FALSE(state.selected_id);

  // A path inside the vault's folder leads to the note kept in that file, and the note is selected
  // as if its link had been followed.
  kiv::app::open_note_file(state, folder.path() / "vault" / archived.file_name);
  EXPECT_EQ(state.selected_id, archived.note.id);
  state.selected_id.reset();
  // A copy outside the vault's folder is not the vault's note.
  std::filesystem::copy_file(folder.path() / "vault" / archived.file_name,
                             folder.path() / archived.file_name);
  // The name and the content are the same as before and only the folder differs, so a match on the
  // file name alone would wrongly select the note.
  kiv::app::open_note_file(state, folder.path() / archived.file_name);
  EXPECT_FALSE(state.selected_id);
}

// The default size is 360 by 600 times the zoom, rounded to whole units with halves going up: at
// 1.0125 the products are 364.5 and 607.5, which give 365 and 608.
TEST(WindowSpecs, ZoomScalesTheMainWindowsDefaultSize) {
  const struct {
    double zoom;
    float width, height;
  } cases[] = {{1.0, 360, 600}, {1.25, 450, 750}, {1.5, 540, 900}, {1.0125, 365, 608}};
  for (const auto& c : cases) {
    const auto size = kiv::app::main_window_default_size(c.zoom);
    EXPECT_EQ(size.width, c.width) << c.zoom;
    EXPECT_EQ(size.height, c.height) << c.zoom;
  }
  kiv::core::Settings settings;
  settings.zoom = 1.25;
  const auto slot = kiv::app::main_window_slot(settings, nullptr);
  EXPECT_EQ(slot.key, "inbox");
  EXPECT_EQ(slot.options.min_size, (oskel::LogicalSize{272, 416}));
  std::vector<std::string> scenes;
  // The names are compared as an ordered list, so adding, removing or moving a scene means
  // changing the expectation below too.
  for (const auto& scene : slot.spec.scenes) scenes.push_back(scene.name);
  EXPECT_EQ(scenes, (std::vector<std::string>{"cheatsheet", "palette", "fn-conflict",
                                              "editor-caret", "editor"}));
  std::vector<std::string> keys;
  // The main window, whose key is "inbox", is not part of this list. Here too the order is checked
  // along with the keys.
  for (const auto& other : kiv::app::other_window_slots()) keys.push_back(other.key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"draw", "annotate", "region", "onboarding", "grant", "voice",
                                      "note", "preview", "remind", "settings", "file", "update"}));
}

// Setting values are matched with their case: "Geist" is not "geist" and gets the general list
// that starts with the system font.
TEST(WindowSpecs, FontSettingChoosesTheFamilyExactly) {
  EXPECT_EQ(kiv::app::font_family_for("geist"), "Geist, System Font, Inter");
  EXPECT_EQ(kiv::app::font_family_for("Geist"), "System Font, Inter");
  EXPECT_EQ(kiv::app::font_family_for("serif"), "ui-serif, Iowan Old Style, Palatino, serif");
  EXPECT_EQ(kiv::app::font_family_for("news"), "Newsreader, ui-serif, Iowan Old Style, serif");
  EXPECT_EQ(kiv::app::font_family_for("mono"), "ui-monospace, SF Mono, Menlo, Consolas, monospace");
}

TEST(WindowSpecs, TheNotePanelLearnsThePrimaryScreensLogicalWidth) {
  // The height is the same for all monitors made here, since only the width, the scale and the
  // primary flag matter to the result.
  auto monitor = [](std::uint32_t width, double scale, bool primary) {
    kiv::window::MonitorInfo info;
    info.size = {width, 1000};
    info.scale_factor = scale;
    info.primary = primary;
    return info;
  };
  // The primary screen is taken although it comes second, and its width is divided by its scale:
  // 2560 / 2 = 1280.
  EXPECT_EQ(kiv::app::primary_logical_width({monitor(1920, 1, false), monitor(2560, 2, true)}),
            1280.0f);
  // Without a primary screen the one present is used. A scale below 1 does not widen it: the
  // answer stays 1920, not 1920 / 0.5 = 3840.
  EXPECT_EQ(kiv::app::primary_logical_width({monitor(1920, 0.5, false)}), 1920.0f);
  // With no screens there is no width to report, and the result is empty instead of zero.
  EXPECT_EQ(kiv::app::primary_logical_width({}), std::nullopt);
}

// The main window takes the always-on-top value the shared model holds when
// it opens, not the one of the start, and joins the list later changes reach.
TEST(WindowSpecs, TheMainWindowTakesTheModelsAlwaysOnTopAsItOpens) {
  AppState state;
  // The state says true and the model below says false. The two must differ, or the payload could
  // not show which of them was read.
  state.settings.always_on_top = true;
  // The services are optional in the state and hold the shared settings, so they have to exist
  // before the model can be put in place.
  state.services.emplace();
  kiv::ui::AppModelFields fields;
  fields.settings.always_on_top = false;  // changed since the start
  state.services->shared_settings.model = std::make_shared<kiv::ui::AppModel>(std::move(fields));
  const auto handle = std::make_shared<oskel::WindowHandle>();
  kiv::app::register_main_window(state, handle);
  // Taking the messages also empties the queue, so the count after the broadcast covers only what
  // the broadcast sent.
  const std::vector<oskel::WakeEvent> sent = handle->take_messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, oskel::WakeKind::always_on_top);
  ASSERT_TRUE(std::holds_alternative<bool>(sent[0].payload));
  EXPECT_FALSE(std::get<bool>(sent[0].payload));
  // The list of windows is reached without passing any state, so it belongs to the process. The
  // main window has to be in it exactly once, or a later change would reach it twice.
  EXPECT_EQ(std::ranges::count(kiv::ui::registered_window_keys(), std::string("inbox")), 1);
  kiv::ui::broadcast_window_flag(true);
  EXPECT_EQ(handle->take_messages().size(), 1u);
}

// Only "1" forces the onboarding; a build that finished it opens the main
// window, and a tooling run always does.
TEST(StartWindow, TheOnboardingComesFirstUntilABuildFinishedItOrWhenForced) {
  using kiv::app::StartWindow;
  // The last row has both reasons for the onboarding, the forcing value and no finished build, and
  // still shows the main window: the tooling flag outranks them. In the third row forcing outranks
  // a finished build.
  const struct {
    bool tooling;
    const char* onboard;
    const char* onboarded_build;
    StartWindow shown;
  } cases[] = {
      {false, "", "", StartWindow::onboarding},       {false, "", "2.3.3", StartWindow::main},
      {false, "1", "2.3.3", StartWindow::onboarding}, {false, "true", "2.3.3", StartWindow::main},
      {false, " 1", "2.3.3", StartWindow::main},      {true, "1", "", StartWindow::main},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kiv::app::start_window_for(c.tooling, c.onboard, c.onboarded_build), c.shown)
        << c.tooling << " '" << c.onboard << "' '" << c.onboarded_build << "'";
}

TEST(BuildIdentity, TrimsKivBuildElseStampsTheExecutable) {
  {
    // Spaces around the value are cut off. The inner block ends this guard before the next one for
    // the same variable begins.
    ScopedEnv build("KIV_BUILD", "  nightly-7 ");
    EXPECT_EQ(kiv::app::build_identity(), "nightly-7");
  }
  // A value of nothing but spaces counts as none, so the identity falls back to the version and
  // the executable's modification time.
  ScopedEnv build("KIV_BUILD", "   ");
  const auto executable = kiv::running_executable();
  ASSERT_TRUE(executable);
  // The stamp is in whole seconds with the rest cut off, not rounded: 1999 ms gives 1. The
  // expectation has to be computed the same way or it would be off by one about half the time.
  const auto seconds = static_cast<long long>(kiv::modified_millis(*executable) / 1000);
  EXPECT_EQ(kiv::app::build_identity(), "2.3.3+" + std::to_string(seconds));
  // A file that does not exist gives a time of zero instead of an error.
  EXPECT_EQ(kiv::modified_millis("/nonexistent/kiv"), 0.0);
}

// The bundle is the path itself or a folder above it whose name ends in ".app" in upper or lower
// case, returned as it was spelt. The ending must close the name, so "Kiv.apps" and "Kiv.app.old"
// do not count, and something must stand before it, so a folder called just ".app" does not
// either.
TEST(BuildIdentity, FindsTheBundleAroundTheExecutable) {
  using kiv::app_bundle_path;
  EXPECT_EQ(app_bundle_path("/usr/bin/kiv"), std::nullopt);
  EXPECT_EQ(app_bundle_path("/Applications/Kiv.app/Contents/MacOS/kiv"), "/Applications/Kiv.app");
  EXPECT_EQ(app_bundle_path("/Applications/Kiv.APP/kiv"), "/Applications/Kiv.APP");
  EXPECT_EQ(app_bundle_path("/tmp/x.app"), "/tmp/x.app");
  EXPECT_EQ(app_bundle_path("/a/.app/kiv"), std::nullopt);
  EXPECT_EQ(app_bundle_path("/a/Kiv.apps/kiv"), std::nullopt);
  EXPECT_EQ(app_bundle_path("/a/Kiv.app.old/kiv"), std::nullopt);
}

TEST(MainTick, ClearsDueDeadlinesAndAsksForThoseAheadAndThePeriodicFrame) {
  using kiv::app::MainWake;
  // A tick records both wakes it wants and wakes it ends in the same list. The counts below are
  // about wanted ones, so the ends are filtered out.
  const auto asked = [](const oskel::WindowRequests& requests) {
    std::vector<oskel::WakeAfter> kept;
    for (const oskel::WakeAfter& wake : requests.wake_after)
      if (wake.change == oskel::WakeChange::request) kept.push_back(wake);
    return kept;
  };
  AppState state;
  // Time starts from the state's own last look at the grants. The elapsed time is then exactly
  // zero, and the results do not depend on the clock.
  const Instant now = state.grants_checked_at;
  // Nothing ahead: the idle window asks only for the frame 30 s on.
  for (int tick = 0; tick < 3; ++tick) {
    // Each round gets empty requests, so the single wake found was asked for by that very tick and
    // not left over from an earlier one.
    oskel::WindowRequests idle;
    EXPECT_FALSE(kiv::app::main_window_tick(state, idle, now));
    const std::vector<oskel::WakeAfter> ahead = asked(idle);
    ASSERT_EQ(ahead.size(), 1u) << tick;
    EXPECT_EQ(ahead[0].key, oskel::wake_key(MainWake::periodic));
    EXPECT_EQ(ahead[0].seconds, 30u);
    EXPECT_EQ(ahead[0].nanos, 0u);
  }

  state.toast = kiv::app::Toast{"Added", now + milliseconds(2200)};
  state.redraw_at = now + milliseconds(500);
  oskel::WindowRequests early;
  EXPECT_FALSE(kiv::app::main_window_tick(state, early, now));
  const std::vector<oskel::WakeAfter> ahead = asked(early);
  // The three are checked by position: redraw, toast, then periodic.
  ASSERT_EQ(ahead.size(), 3u);
  EXPECT_EQ(ahead[0].key, oskel::wake_key(MainWake::redraw));
  EXPECT_EQ(ahead[0].nanos, 500'000'000u);
  EXPECT_EQ(ahead[1].key, oskel::wake_key(MainWake::toast));
  // A delay is split into seconds and nanoseconds: 2200 ms gives 2 s here, with the other 200 ms
  // in the nanosecond part.
  EXPECT_EQ(ahead[1].seconds, 2u);
  EXPECT_EQ(ahead[2].key, oskel::wake_key(MainWake::periodic));
  EXPECT_TRUE(state.toast);

  oskel::WindowRequests late;
  // A deadline counts as reached at the very instant it names. The toast is due exactly now and
  // the redraw was due 1700 ms ago, so one tick clears both and reports a change.
  EXPECT_TRUE(kiv::app::main_window_tick(state, late, now + milliseconds(2200)));
  EXPECT_FALSE(state.toast);
  EXPECT_FALSE(state.redraw_at);
  // Both reached: only the periodic frame is asked for, and the toast's reason ends.
  ASSERT_EQ(asked(late).size(), 1u);
  EXPECT_EQ(asked(late)[0].key, oskel::wake_key(MainWake::periodic));
  EXPECT_TRUE(std::any_of(late.wake_after.begin(), late.wake_after.end(), [](const auto& w) {
    return w.key == oskel::wake_key(MainWake::toast) && w.change == oskel::WakeChange::end;
  }));
}

TEST(MainTick, ATemporaryWidthLastsUntilItsDeadline) {
  AppState state;
  const Instant now = state.grants_checked_at;
  state.width_override = 360.0f;
  state.width_override_until = now + milliseconds(300);
  oskel::WindowRequests early;
  EXPECT_FALSE(kiv::app::main_window_tick(state, early, now));
  EXPECT_EQ(state.width_override, 360.0f);
  // The wait until the deadline is 300 ms, all of it in the nanosecond part. The list is searched
  // instead of indexed because other wakes are in it too.
  EXPECT_TRUE(std::any_of(early.wake_after.begin(), early.wake_after.end(), [](const auto& w) {
    return w.key == oskel::wake_key(kiv::app::MainWake::width_override) &&
           w.change == oskel::WakeChange::request && w.nanos == 300'000'000u;
  }));
  oskel::WindowRequests due;
  // Reaching the deadline exactly is enough, and the width and its deadline are cleared together.
  EXPECT_TRUE(kiv::app::main_window_tick(state, due, now + milliseconds(300)));
  EXPECT_FALSE(state.width_override);
  EXPECT_FALSE(state.width_override_until);
}

TEST(MainTick, LooksAtTheBannersAgainOnceThirtyWholeSecondsHavePassed) {
  AppState state;
  const Instant start = state.grants_checked_at;
  oskel::WindowRequests before;
  // 29,999 ms is 29 whole seconds, one short of the limit.
  EXPECT_FALSE(kiv::app::main_window_tick(state, before, start + milliseconds(29'999)));
  // A tick that comes too early must leave this time alone. If every tick moved it, a window with
  // frequent ticks would never reach thirty seconds.
  EXPECT_EQ(state.grants_checked_at, start);
  oskel::WindowRequests due;
  EXPECT_TRUE(kiv::app::main_window_tick(state, due, start + std::chrono::seconds(30)));
  // The next interval counts from this tick, so the one at 31 s is only 1 s into it and reports
  // nothing.
  EXPECT_EQ(state.grants_checked_at, start + std::chrono::seconds(30));
  oskel::WindowRequests after;
  EXPECT_FALSE(kiv::app::main_window_tick(state, after, start + std::chrono::seconds(31)));
}

TEST(BackgroundResults, OnlyTheCurrentVaultsListingAsksTheTagJob) {
  AppState state;
  state.vault.root = "/home/a/Kiv";
  state.settings.suggest_tags = true;
  state.settings.cleanup_provider = "local";
  state.settings.speech_models = {{"cleanup.local", "small"}};
  auto [sender, receiver] = kiv::make_channel<kiv::app::TagRequest>();
  // The tag job's sender is an optional argument of the call; the test below leaves it out and
  // only the listing is handled.
  const std::optional<kiv::Sender<kiv::app::TagRequest>> tags = sender;
  auto note = std::make_shared<const kiv::core::NoteRecord>();

  // A listing of the vault the user left: its tag job must not be woken to
  // write suggestions there.
  kiv::app::on_vault_listing(state, "/home/a/Old", {note}, tags);
  // The receive does not wait, so an empty answer right after the call shows that nothing was
  // sent.
  EXPECT_FALSE(receiver.try_recv());

  kiv::app::on_vault_listing(state, "/home/a/Kiv", {note}, tags);
  auto request = receiver.try_recv();
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->suggest_tags);
  EXPECT_EQ(request->cleanup_provider, "local");
  // The request carries the settings the tag job goes by, so all three values are compared with
  // those set above.
  EXPECT_EQ(request->speech_models, state.settings.speech_models);
  EXPECT_EQ(state.notes.size(), 1u);
  // One listing sends one request, not one for each setting or a repeat.
  EXPECT_FALSE(receiver.try_recv());
}

TEST(BackgroundResults, AListingForAReplacedVaultIsDropped) {
  AppState state;
  state.vault.root = "/home/a/Kiv";
  auto note = std::make_shared<const kiv::core::NoteRecord>();
  kiv::app::on_vault_listing(state, "/home/a/Old", {note});
  EXPECT_TRUE(state.notes.empty());
  kiv::app::on_vault_listing(state, "/home/a/Kiv", {note});
  EXPECT_EQ(state.notes.size(), 1u);
  // The same root spelt with a dot and a trailing slash, where nothing on
  // disk could say the two are one folder.
  kiv::app::on_vault_listing(state, "/home/a/./Kiv/", {note, note});
  // This listing has two entries where the last had one, so the new count shows that it was
  // accepted and replaced the old list.
  EXPECT_EQ(state.notes.size(), 2u);

  state.permission_banner = "Microphone";
  kiv::app::GrantsResult grants;
  grants.conflicts = {{"a", "A"}};
  grants.key_flag = true;
  EXPECT_TRUE(kiv::app::on_grants_refreshed(state, grants));
  // The refreshed result names no banner, so the one set before has to go.
  EXPECT_FALSE(state.permission_banner);
  EXPECT_TRUE(state.key_flag);
  EXPECT_EQ(state.conflict_apps.size(), 1u);
  // A look that found nothing new still counts as handled.
  EXPECT_TRUE(kiv::app::on_grants_refreshed(state, grants));

  oskel::WindowRequests requests;
  // The last argument decides the movement: false animates the new size, true, further down, sets
  // it at once.
  kiv::app::apply_deferred_resize(requests, 797, 700, false);
  ASSERT_TRUE(requests.size);
  EXPECT_TRUE(requests.size->animate);
  // The spring the window's size step animates the record's size with.
  EXPECT_EQ(requests.spring, (oskel::SpringRequest{0.28f, 0.0f}));
  // The same requests are used again. The second size replaces the first, while the wakes of both
  // calls stay in the list, two in all.
  kiv::app::apply_deferred_resize(requests, 400, 700, true);
  ASSERT_TRUE(requests.size);
  EXPECT_EQ(requests.size->width, 400);
  EXPECT_FALSE(requests.size->animate);
  EXPECT_EQ(requests.wake_after.size(), 2u);
}

TEST(HostMessages, RecentDictationsAreTrimmedUniqueAndAtMostTen) {
  std::vector<std::string> recent;
  kiv::app::remember_dictation(recent, "hello");
  // Trimming comes before the comparison, so this is the same entry as "hello" and adds nothing.
  // The blank text that follows trims to nothing and is not kept.
  kiv::app::remember_dictation(recent, "  hello \n");
  kiv::app::remember_dictation(recent, "   ");
  EXPECT_EQ(recent, std::vector<std::string>{"hello"});
  // Newest entries go to the front. With "hello" these make eleven, one over the limit, so "hello"
  // falls off the end and "d0" becomes the last.
  for (int i = 0; i < 10; ++i) kiv::app::remember_dictation(recent, "d" + std::to_string(i));
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), "d9");
  EXPECT_EQ(recent.back(), "d0");
}

TEST_F(AppStateTest, ASettingsChangeIsSavedAndAppliedOrRolledBack) {
  AppState state;
  state.services.emplace();
  state.services->shared_settings.model =
      std::make_shared<kiv::ui::AppModel>(kiv::ui::AppModelFields{});
  kiv::core::Settings changed = state.settings;
  changed.font = "geist";
  changed.locale = "de";
  oskel::WindowRequests requests;
  kiv::app::on_host_message(state, {kiv::app::HostMessageKind::settings_changed, 0, changed},
                            requests);
  EXPECT_EQ(state.settings.font, "geist");
  ASSERT_TRUE(requests.font_config);
  // The setting chooses the first name, the family list for ordinary text; the second is the
  // monospace family.
  EXPECT_EQ(requests.font_config->first, "Geist, System Font, Inter");
  EXPECT_EQ(requests.font_config->second, "ui-monospace");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Kiv" / "settings.json"));
  // Windows read their settings from the shared model, so a change has to arrive there as well as
  // in the state.
  EXPECT_EQ(state.services->shared_settings.model->lock()->settings.font, "geist");
  EXPECT_NE(state.language, kiv::i18n::kEnglish);

  // A settings file that cannot be written undoes the whole change.
  std::filesystem::remove(folder.path() / "Kiv" / "settings.json");
  // A folder in the file's place makes the write fail even for a user whom file permissions would
  // not stop. The file has to be removed first, since a folder cannot be created over it.
  std::filesystem::create_directories(folder.path() / "Kiv" / "settings.json");
  changed.font = "mono";
  changed.locale = "en";
  oskel::WindowRequests refused;
  kiv::app::on_host_message(state, {kiv::app::HostMessageKind::settings_changed, 0, changed},
                            refused);
  // The font stays at the last saved value, no font request goes to the window, and the language
  // is still the one from "de": had the "en" of this change stuck, the last check would fail.
  EXPECT_EQ(state.settings.font, "geist");
  EXPECT_FALSE(refused.font_config);
  EXPECT_NE(state.language, kiv::i18n::kEnglish);
}

TEST_F(AppStateTest, AFolderThatCannotBeAVaultKeepsTheOldVaultAndTheRestOfTheChange) {
  AppState state;
  state.settings.vault_path = (folder.path() / "vault").string();
  ASSERT_TRUE(kiv::core::open_vault(folder.path() / "vault"));
  // A path that names an ordinary file cannot be opened as a folder, which makes the vault part of
  // the change fail.
  const auto file = folder.write("not-a-folder", "x");
  kiv::core::Settings changed = state.settings;
  changed.vault_path = file.string();
  // Flipped instead of set, so the change is visible whatever the default is.
  changed.always_on_top = !state.settings.always_on_top;
  oskel::WindowRequests requests;
  ::testing::internal::CaptureStderr();
  kiv::app::apply_settings_change(state, changed, requests);
  // Reading the captured text also ends the capture, so it has to come before the checks for their
  // own output to be seen. Only the start is compared; the reason after the colon is left open.
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(printed,
              ::testing::StartsWith("kiv: can't use " + file.string() + " as the vault: "));
  EXPECT_EQ(state.settings.vault_path, (folder.path() / "vault").string());
  EXPECT_EQ(state.settings.always_on_top, changed.always_on_top);
}

// Reopening the vault would drop the open note and the undo history.
TEST_F(AppStateTest, AVaultPathSpelledFromTheHomeFolderIsTheSameVault) {
  // With the home folder set to the temporary one, "~/vault" and the full path name the same
  // folder.
  ScopedEnv home{"HOME", folder.path().c_str()};
  ScopedEnv vault_override{"KIV_VAULT", nullptr};
  ASSERT_TRUE(kiv::core::open_vault(folder.path() / "vault"));
  AppState state;
  // Both directions are tried, and the second full path also ends in a slash, which must not make
  // it a different vault.
  for (const auto& [before, after] :
       {std::pair{(folder.path() / "vault").string(), std::string("~/vault")},
        std::pair{std::string("~/vault"), (folder.path() / "vault/").string()}}) {
    state.settings.vault_path = before;
    // No such note exists, so this id survives only if the vault is not opened again.
    state.selected_id = "open-note";
    kiv::core::Settings changed = state.settings;
    changed.vault_path = after;
    oskel::WindowRequests requests;
    kiv::app::apply_settings_change(state, changed, requests);
    // The new spelling is stored as it was given, even though the folder stays the same.
    EXPECT_EQ(state.settings.vault_path, after);
    EXPECT_EQ(state.selected_id, "open-note") << before << " -> " << after;
  }
}

TEST(HostMessages, ToastsQuitAndUnknownKinds) {
  AppState state;
  oskel::WindowRequests requests;
  kiv::app::on_host_message(state, {kiv::app::HostMessageKind::toast, 0, std::string("Saved")},
                            requests);
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Saved");
  // The toast has to go away by itself, so showing it asks for one wake.
  EXPECT_EQ(requests.wake_after.size(), 1u);
  // The number lies outside the known kinds. Such a message is passed over, and in particular does
  // not close the window.
  kiv::app::on_host_message(state, {static_cast<kiv::app::HostMessageKind>(99), 0, {}}, requests);
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);
}

// A quit arms the program's fallback exit, which would later end this test
// binary with success mid-run: the quit runs in a child process, which
// reads the vault back itself (it has a temporary folder of its own) and
// says what it found.
TEST_F(AppStateTest, QuitWithoutServicesSavesTheEditEmptiesTheVaultTrashAndEndsTheLoop) {
  ScopedEnv home{"HOME", folder.path().c_str()};
  ScopedEnv data{"XDG_DATA_HOME", (folder.path() / "data").c_str()};
  // In this style the child starts the binary afresh and runs this test from its beginning up to
  // the statement below. That is why it has a temporary folder of its own and why the fixture is
  // set up again there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The caret is put at 3 in "Buy milk", right after "Buy", so inserting " oat" gives "Buy oat
  // milk". Nothing saves the edit explicitly before the quit, so the body read back from the file
  // shows whether the quit did. The child reports on standard error, which is what the pattern is
  // matched against, and leaves through `_Exit`, which runs no exit handlers.
  EXPECT_EXIT(
      {
        const auto root = folder.path() / "vault";
        auto vault = kiv::core::open_vault(root);
        kiv::core::NewNote milk;
        milk.body = "Buy milk";
        auto created = kiv::core::create_note(*vault, milk);
        folder.write("vault/.trash/zz9999/2026-01-02-zz9999.md", "---\nid: zz9999\n---\nold\n");
        AppState state = kiv::app::make_app_state(environment(true, *vault));
        kiv::app::select_note(state, created->note.id);
        oskel::WindowRequests requests;
        oskel::edit_set_selection(state.note_editor, 3, 3);
        oskel::edit_replace_selection(state.note_editor, " oat");
        kiv::app::note_editor_changed(state, requests);
        kiv::app::quit_app(state, requests);
        const std::string body =
            kiv::core::parse_note_file(created->file_name,
                                       kiv::testkit::read_file(root / created->file_name))
                ->body;
        std::fprintf(stderr, "quit: %d, body: %s, trash left: %d\n",
                     requests.dismissal == oskel::WindowDismissal::quit, body.c_str(),
                     std::filesystem::exists(root / ".trash" / "zz9999"));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "quit: 1, body: Buy oat milk, trash left: 0");
}

TEST(ExitHook, FlushesEvenWhileAnotherThreadHoldsTheModel) {
  kiv::testkit::HttpServer api([](const kiv::testkit::RecordedRequest&) {
    return kiv::testkit::ScriptedReply{.status = 200};
  });
  kiv::account::AnalyticsClient analytics("http://127.0.0.1:" + std::to_string(api.port()), "key");
  kiv::account::configure_analytics(analytics, true, "install");
  kiv::account::track_event(analytics, {kiv::account::UsageEventKind::app_launched, "2.3.3"});
  auto model = std::make_shared<kiv::ui::AppModel>(kiv::ui::AppModelFields{});
  kiv::app::exit_hook();  // no context yet: nothing
  ASSERT_TRUE(kiv::app::install_exit_hook(model, analytics));
  // Only the first installation takes effect; a second one is refused and says so.
  EXPECT_FALSE(kiv::app::install_exit_hook(model, analytics));
  // The lock is kept to the end of the test, so the hook runs its whole course while the model is
  // taken.
  auto held = model->lock();
  // The hook needs a thread of its own, and the launch policy guarantees one. A deferred task
  // would not start until asked for its result, and the timed wait would never report it ready.
  auto ran = std::async(std::launch::async, [] { kiv::app::exit_hook(); });
  // The hook skips the trash step instead of waiting for the lock.
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // One event was recorded and one request arrived, so the flush took place although the lock was
  // held.
  EXPECT_EQ(api.requests().size(), 1u);
}

}  // namespace
