// The settings window drawn offscreen from its slot, page by page: the
// window's size, the sidebar's page tiles and the page that each scene opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_settings_host.h"
#include "kiv-win-settings/provider_actions.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_widgets.h"
#include "kiv-win-settings/settings_window_slot.h"
#include "kiv-win-settings/voice_models.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/edit_model.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::settings_window {
namespace {

struct Png {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
  }
};

// Empty when the file is missing or unreadable.
Png read_png(const std::filesystem::path& path) {
  auto png = kiv::testkit::read_png(path);
  if (!png) return {};
  return {png->width, png->height, std::move(png->rgba)};
}

bool near(const std::array<int, 3>& pixel, std::uint32_t code, int slack) {
  const int want[3] = {static_cast<int>(code >> 16), static_cast<int>((code >> 8) & 0xFF),
                       static_cast<int>(code & 0xFF)};
  for (int c = 0; c < 3; ++c)
    if (std::abs(pixel[c] - want[c]) > slack) return false;
  return true;
}

bool differs(const Png& a, const Png& b, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
             std::uint32_t y1) {
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      if (a.at(x, y) != b.at(x, y)) return true;
  return false;
}

struct Box {
  std::uint32_t x0, y0, x1, y1;
};

bool differs(const Png& a, const Png& b, const Box& box) {
  return differs(a, b, box.x0, box.y0, box.x1, box.y1);
}

class SettingsSnapshot : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }

  // `prepare`, when given, is a scene of its own that shapes the state.
  Png snap(const std::string& scene, core::Settings settings = {},
           std::function<void(SettingsWindowState&)> prepare = {}) {
    SettingsWindowSetup setup;
    setup.live_settings = [settings] { return settings; };
    setup.host_sink = [this](std::unique_ptr<core::Settings> sent) {
      if (sent) committed.push_back(*sent);
    };
    oskel::WindowSlot slot = settings_window_slot(settings, std::move(setup));
    if (prepare)
      slot.spec.scenes.push_back({scene, [prepare](oskel::WindowFrames& frames) {
                                    using Frames = oskel::RuntimeFrames<SettingsWindowState>;
                                    if (auto* settings = oskel::frames_as<Frames>(frames)) {
                                      prepare(settings->state());
                                      settings->mark_dirty();
                                    }
                                  }});
    oskel::ToolingOptions options;
    const auto path = folder.path() / (scene + ".png");
    options.snap = path.string();
    options.scale = 1;
    options.scene = scene;
    options.size = size;
    if (!script.empty()) {
      const auto events = folder.path() / (scene + ".json");
      std::ofstream(events) << script;
      options.script = events.string();
      options.at = 1.0;
    }
    oskel::run_headless(std::move(slot.spec), options);
    // Kept for looking at: KIV_SETTINGS_SNAPS names a folder to copy into.
    if (const char* keep = std::getenv("KIV_SETTINGS_SNAPS"))
      std::filesystem::copy_file(path, std::filesystem::path(keep) / path.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    return read_png(path);
  }

  kiv::testkit::TempFolder folder;
  // Every settings copy the window committed.
  std::vector<core::Settings> committed;
  // A taller window shows what lies below the fold.
  std::optional<std::pair<float, float>> size;
  // Input played into the run (the tooling's script text); the snap is then
  // taken a second in, once it has had its effect.
  std::string script;
};

TEST_F(SettingsSnapshot, GeneralPageAtTheDefaultSize) {
  const Png png = snap("general");
  ASSERT_EQ(png.width, 794u);
  ASSERT_EQ(png.height, 574u);
  // The sidebar's first tile is the general page's grey (probed inside its
  // corner, clear of the white icon in its middle).
  EXPECT_TRUE(near(png.at(24, 113), 0x8a8a8f, 6));
  // The capture tile's orange two rows down, with its white keyboard icon.
  EXPECT_TRUE(near(png.at(24, 142), 0xe07a10, 6));
  EXPECT_TRUE(near(png.at(26, 146), 0xffffff, 8));  // the keyboard's left edge
}

// The language dropdown and the "Show setup again" button: each lightens
// under the pointer, and only the one the pointer is over.
TEST_F(SettingsSnapshot, ButtonsAndDropdownsLightenUnderThePointer) {
  const Png plain = snap("general");
  const Box dropdown{606, 192, 700, 212}, button{622, 242, 738, 260};
  script = R"({"events": [{"type": "move", "key": "language-select", "t": 0.1}]})";
  const Png over_dropdown = snap("general");
  EXPECT_TRUE(differs(plain, over_dropdown, dropdown.x0, dropdown.y0, dropdown.x1, dropdown.y1));
  EXPECT_FALSE(differs(plain, over_dropdown, button.x0, button.y0, button.x1, button.y1));
  script = R"({"events": [{"type": "move", "key": "replay", "t": 0.1}]})";
  const Png over_button = snap("general");
  EXPECT_TRUE(differs(plain, over_button, button.x0, button.y0, button.x1, button.y1));
  EXPECT_FALSE(differs(plain, over_button, dropdown.x0, dropdown.y0, dropdown.x1, dropdown.y1));
}

// The page rows take a faint fill under the pointer; the current page's row
// keeps its own tint.
TEST_F(SettingsSnapshot, PageRowsLightenUnderThePointerButNotTheCurrentOne) {
  const Png plain = snap("general");
  const Box general_row{30, 102, 200, 124}, capture_row{30, 131, 200, 153};
  script = R"({"events": [{"type": "move", "key": "nav-capture", "t": 0.1}]})";
  const Png over_capture = snap("general");
  EXPECT_TRUE(differs(plain, over_capture, capture_row));
  EXPECT_FALSE(differs(plain, over_capture, general_row));
  script = R"({"events": [{"type": "move", "key": "nav-general", "t": 0.1}]})";
  const Png over_general = snap("general");
  EXPECT_FALSE(differs(plain, over_general, general_row));
  EXPECT_FALSE(differs(plain, over_general, capture_row));
}

// The search results while a query is typed: the pointer moving onto a row
// highlights it, the arrow keys in the field move on from there, and the
// pointer leaving the row takes nothing back.
TEST_F(SettingsSnapshot, TheHighlightFollowsThePointerOntoARowAndTheKeysFromThere) {
  const std::string query = "capture";
  const std::vector<core::SettingsSearchEntry> results = [&] {
    SettingsWindowState state = new_settings_state({}, {});
    state.search.text = query;
    return current_search_results(state);
  }();
  ASSERT_GE(results.size(), 3u);
  const std::string second =
      "hit-" + std::string(settings_page_table().at(results[1].page).id) + "-" + results[1].id;
  const auto searching = [query](std::optional<std::size_t> highlight) {
    return [query, highlight](SettingsWindowState& state) {
      state.search.text = query;
      state.search.focused = true;
      if (!highlight) return;
      state.search_query = query;
      state.search_highlight = *highlight;
    };
  };
  // The results below the search box, clear of the field's caret.
  const Box results_area{12, 80, 220, 400};
  const Png first = snap("search-first", {}, searching(std::nullopt));
  const Png third = snap("search-third", {}, searching(2));
  ASSERT_TRUE(differs(first, third, results_area));
  script = R"({"events": [{"type": "move", "key": ")" + second +
           R"(", "t": 0.1}, {"type": "key", "name": "Down", "t": 0.3},)"
           R"( {"type": "move", "at": [500, 400], "t": 0.5}]})";
  const Png moved = snap("search-moved", {}, searching(std::nullopt));
  EXPECT_FALSE(differs(moved, third, results_area));
}

// The focused search box wears a wide accent ring outside its border.
TEST_F(SettingsSnapshot, TheFocusedSearchBoxIsRinged) {
  const auto focus = [](bool focused) {
    return [focused](SettingsWindowState& state) { state.search.focused = focused; };
  };
  const Png quiet = snap("search-quiet", {}, focus(false));
  const Png focused = snap("search-focused", {}, focus(true));
  // Just above the box's top edge, across its middle.
  EXPECT_TRUE(differs(quiet, focused, Box{60, 42, 150, 44}));
  // Inside the results list nothing changes.
  EXPECT_FALSE(differs(quiet, focused, Box{30, 100, 200, 400}));
}

// A selection in the search box shows in the theme's accent wash, not in a
// default that white boxes would hide.
TEST_F(SettingsSnapshot, TheSearchBoxShowsItsSelectionInTheAccentWash) {
  const auto typed = [](bool selected) {
    return [selected](SettingsWindowState& state) {
      state.search.text = "update";
      state.search.focused = true;
      oskel::edit_set_selection(state.search, selected ? 0 : 6, 6);
    };
  };
  // Pixels of the word "update" inside the box taking the amber accent.
  const auto tinted = [](const Png& png) {
    int count = 0;
    for (std::uint32_t y = 50; y < 68; ++y)
      for (std::uint32_t x = 44; x < 92; ++x) {
        const auto pixel = png.at(x, y);
        if (pixel[0] - pixel[2] > 30) ++count;
      }
    return count;
  };
  EXPECT_EQ(tinted(snap("search-caret", {}, typed(false))), 0);
  EXPECT_GT(tinted(snap("search-selected", {}, typed(true))), 100);
}

TEST_F(SettingsSnapshot, PrivacyPageShowsUsageDataAndPermissionCards) {
  core::Settings settings;
  settings.analytics = true;
  const Png png = snap("privacy", settings);
  ASSERT_EQ(png.width, 794u);
  // The analytics switch is on: the accent fills its track.
  const Png off = [&] {
    core::Settings quiet;
    quiet.analytics = false;
    return snap("privacy", quiet);
  }();
  EXPECT_TRUE(differs(png, off, 705, 160, 750, 190));
}

TEST_F(SettingsSnapshot, UnknownTrayIconShowsTheDrovTileSelected) {
  core::Settings unknown, drov, fold;
  unknown.tray_icon = "sparkle";
  drov.tray_icon = "drov";
  fold.tray_icon = "fold";
  const Png shown = snap("menubar", unknown);
  // The tray row lies between y 120 and 195.
  EXPECT_FALSE(differs(shown, snap("menubar", drov), 240, 120, 780, 195));
  EXPECT_TRUE(differs(shown, snap("menubar", fold), 240, 120, 780, 195));
}

TEST_F(SettingsSnapshot, EveryScenePutsItsPageInTheSidebarAndHost) {
  const Png general = snap("general");
  for (const SettingsScene& scene : settings_scene_table()) {
    if (scene.name == "general") continue;
    const Png other = snap(std::string(scene.name));
    ASSERT_EQ(other.width, 794u) << scene.name;
    // The general row is no longer the current one, and the page title
    // changed.
    EXPECT_TRUE(differs(general, other, 50, 108, 200, 130)) << scene.name;
    EXPECT_TRUE(differs(general, other, 240, 10, 400, 40)) << scene.name;
  }
}

TEST_F(SettingsSnapshot, VoicePageOpensTheChosenProvidersFormAndTheLargeDownloadDialog) {
  core::Settings openai;
  openai.transcribe_provider = "openai";
  const Png automatic = snap("voice");
  const Png form = snap("voice", openai);
  // The form opens under the OpenAI row and pushes the rows below it down.
  EXPECT_TRUE(differs(automatic, form, 260, 340, 760, 470));

  static const std::vector<speech::LocalModel> catalogue = [] {
    speech::LocalModel large;
    large.id = "owner/large";
    large.name = "Large model";
    large.size = 3'500'000'000;
    return std::vector{large};
  }();
  const Png dialog = snap("voice-dialog", {}, [](SettingsWindowState& state) {
    state.page = SettingsPage::voice;
    state.local_catalogue = &catalogue;
    state.pending_large_download = PendingDownload{"owner/large", true};
  });
  // The scrim darkens the whole window, the sidebar too.
  const auto sidebar = automatic.at(60, 500), dimmed = dialog.at(60, 500);
  EXPECT_LT(dimmed[0] + dimmed[1] + dimmed[2], sidebar[0] + sidebar[1] + sidebar[2]);
}

TEST_F(SettingsSnapshot, CapturePageSaysWhatTheDesktopCanBindOnWayland) {
  const Png x11 = snap("capture", {}, [](SettingsWindowState& state) {
    state.page = SettingsPage::capture;
    state.portal_shortcuts = false;
  });
  const Png wayland = snap("capture-wayland", {}, [](SettingsWindowState& state) {
    state.page = SettingsPage::capture;
    state.portal_shortcuts = true;
  });
  // The note sits under the lede and pushes the first section down.
  EXPECT_TRUE(differs(x11, wayland, 250, 100, 760, 160));

  // The note ends with what holding a chord does on this desktop.
  const auto with_hold = [](ShortcutHold hold) {
    return [hold](SettingsWindowState& state) {
      state.page = SettingsPage::capture;
      state.portal_shortcuts = true;
      auto host = std::make_shared<FakeSettingsHost>();
      host->hold = hold;
      state.host = std::move(host);
    };
  };
  const Png hold = snap("capture-wayland-hold", {}, with_hold(ShortcutHold::hold));
  const Png tap = snap("capture-wayland-tap", {}, with_hold(ShortcutHold::tap_only));
  const Png none = snap("capture-wayland-none", {}, with_hold(ShortcutHold::none));
  EXPECT_TRUE(differs(hold, tap, 250, 100, 760, 200));
  EXPECT_TRUE(differs(tap, none, 250, 100, 760, 200));
  EXPECT_FALSE(differs(wayland, none, 250, 100, 760, 200));
}

// The voice-edit choice is one track of segments: a click on "Ctrl" stores
// the double Control and moves the raised surface under it.
TEST_F(SettingsSnapshot, TheVoiceEditChoiceIsASegmentedTrack) {
  script = R"({"events": [{"type": "click", "key": "voice-edit-keys-Control", "t": 0.2}]})";
  const Png png = snap("capture");
  ASSERT_GT(png.width, 0u);
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(committed.back().edit_capture, (keys::ChordList{"Control", "Control"}));
}

// With the presets beside it, the selection well names any double tap
// "Custom…" (the preset list marks which): Shift twice reads as Option twice.
TEST_F(SettingsSnapshot, TheSelectionWellNamesEveryDoubleTapPresetAlike) {
  const auto chord = [](std::string modifier) {
    return [modifier](SettingsWindowState& state) {
      state.page = SettingsPage::capture;
      state.settings.capture = {modifier, modifier};
    };
  };
  const Png shift = snap("capture-shift", {}, chord("Shift"));
  const Png option = snap("capture-option", {}, chord("Option"));
  const Png keys = snap("capture-keys", {}, [](SettingsWindowState& state) {
    state.page = SettingsPage::capture;
    state.settings.capture = {"Control", "Shift", "S"};
  });
  // The well, right of the preset list and left of the clear button.
  EXPECT_FALSE(differs(shift, option, 648, 145, 715, 180));
  EXPECT_TRUE(differs(shift, keys, 648, 145, 715, 180));
}

TEST_F(SettingsSnapshot, LocalModelRowsShowTheirDownloads) {
  static const std::vector<speech::LocalModel> catalogue = [] {
    std::vector<speech::LocalModel> models(3);
    for (std::size_t i = 0; i < models.size(); ++i) {
      models[i].id = "owner/model-" + std::to_string(i);
      models[i].name = "Model " + std::to_string(i);
      models[i].size = 400'000'000;
      models[i].languages = {"en"};
    }
    return models;
  }();
  size = std::pair{794.0f, 1400.0f};
  const auto prepare = [](bool downloading) {
    return [downloading](SettingsWindowState& state) {
      state.page = SettingsPage::voice;
      state.local_catalogue = &catalogue;
      // The local provider's row holds its models.
      state.settings.transcribe_provider = "local";
      if (!downloading) return;
      state.downloads["owner/model-0"] =
          LocalDownload{200'000'000, speech::ModelFileState::downloading, false};
      state.use_when_ready = "owner/model-0";
      state.downloads["owner/model-1"] = LocalDownload{0, speech::ModelFileState::present, false};
      state.downloads["owner/model-2"] = LocalDownload{0, speech::ModelFileState::absent, true};
    };
  };
  const Png idle = snap("voice-idle", {}, prepare(false));
  const Png busy = snap("voice-downloads", {}, prepare(true));
  ASSERT_EQ(busy.height, 1400u);
  // The rows' controls change; the providers above them do not.
  EXPECT_FALSE(differs(idle, busy, 250, 100, 760, 360));
  EXPECT_TRUE(differs(idle, busy, 250, 450, 760, 700));
  const Png browsing = snap("voice-browse", {}, [&](SettingsWindowState& state) {
    prepare(true)(state);
    state.show_all_models = true;
    state.local_sort = speech::LocalModelSort::size;
  });
  EXPECT_TRUE(differs(busy, browsing, 250, 450, 760, 1250));
}

// The chooser suggests one model per trade-off: the fast tier shows the
// quick model, the accurate tier the careful one, in the same card.
TEST_F(SettingsSnapshot, TheTierChooserSwapsTheSuggestedModel) {
  static const std::vector<speech::LocalModel> catalogue = [] {
    std::vector<speech::LocalModel> models(2);
    models[0].id = "owner/careful";
    models[0].name = "Careful";
    models[0].size = 2'000'000'000;
    models[0].benchmark.accuracy["en"] = {"A", 2};
    models[0].benchmark.seconds_per_30s = 9;
    models[1].id = "owner/quick";
    models[1].name = "Quick";
    models[1].size = 100'000'000;
    models[1].benchmark.accuracy["en"] = {"C", 7};
    models[1].benchmark.seconds_per_30s = 0.5;
    for (speech::LocalModel& model : models) model.languages = {"en"};
    return models;
  }();
  size = std::pair{794.0f, 1000.0f};
  const auto tier = [](LocalTier chosen) {
    return [chosen](SettingsWindowState& state) {
      state.page = SettingsPage::voice;
      state.local_catalogue = &catalogue;
      state.settings.transcribe_provider = "local";
      state.local_tier = chosen;
    };
  };
  const Png fast = snap("voice-fast", {}, tier(LocalTier::fast));
  const Png accurate = snap("voice-accurate", {}, tier(LocalTier::accurate));
  const Png fast_again = snap("voice-fast-again", {}, tier(LocalTier::fast));
  EXPECT_TRUE(differs(fast, accurate, 320, 560, 740, 720));
  EXPECT_FALSE(differs(fast, fast_again, 250, 100, 760, 1000));
  // Above the chooser nothing moves.
  EXPECT_FALSE(differs(fast, accurate, 250, 100, 760, 360));
}

TEST_F(SettingsSnapshot, TheLanguageFilterMenuOpensUnderItsButton) {
  size = std::pair{794.0f, 1000.0f};
  const auto browsing = [](std::optional<std::string_view> menu) {
    return [menu](SettingsWindowState& state) {
      state.page = SettingsPage::voice;
      state.settings.transcribe_provider = "local";
      state.show_all_models = true;
      state.language_menu = menu;
    };
  };
  const Png closed = snap("voice-list", {}, browsing(std::nullopt));
  const Png open = snap("voice-list-menu", {}, browsing("filter"));
  EXPECT_TRUE(differs(closed, open, 320, 910, 560, 995));
  // Above the button nothing moves.
  EXPECT_FALSE(differs(closed, open, 250, 100, 760, 440));
}

TEST_F(SettingsSnapshot, TheModelPickerGroupsRecommendedModelsInItsPopup) {
  size = std::pair{794.0f, 700.0f};
  const auto cleanup = [](bool open) {
    return [open](SettingsWindowState& state) {
      state.page = SettingsPage::voice;
      state.voice_step = VoiceStep::cleanup;
      state.settings.cleanup_provider = "gateway";
      state.expanded_provider = "gateway";
      speech::ModelOption fast;
      fast.id = "vendor/fast";
      fast.name = "Fast";
      fast.recommended = true;
      speech::ModelOption other;
      other.id = "vendor/other";
      other.name = "Other";
      state.model_lists["cleanup:gateway"] = {other, fast};
      if (!open) return;
      const std::string current = current_model(state, VoiceStep::cleanup, "gateway");
      open_settings_menu(state, "model-cleanup-gateway",
                         model_picker_items(state, state.model_lists["cleanup:gateway"], current),
                         current,
                         [](SettingsWindowState&, const std::string&, oskel::WindowRequests&) {});
    };
  };
  const Png closed = snap("voice-cleanup", {}, cleanup(false));
  const Png open = snap("voice-cleanup-menu", {}, cleanup(true));
  // The popup hangs under the gateway's picker, over its details.
  EXPECT_TRUE(differs(closed, open, 330, 560, 500, 690));
  EXPECT_FALSE(differs(closed, open, 250, 100, 760, 480));
}

TEST_F(SettingsSnapshot, AnotherDictationProgramReplacesTheDictateHint) {
  size = std::pair{794.0f, 800.0f};
  const auto capture = [](std::vector<RecordingAppEntry> apps) {
    return [apps](SettingsWindowState& state) {
      state.page = SettingsPage::capture;
      state.recording_apps = apps;
    };
  };
  const Png quiet = snap("capture-quiet", {}, capture({}));
  const Png conflict = snap("capture-conflict", {}, capture({{"wispr-flow", "Wispr Flow"}}));
  // Only the dictation section, at the bottom, changes.
  EXPECT_FALSE(differs(quiet, conflict, 250, 60, 760, 520));
  EXPECT_TRUE(differs(quiet, conflict, 250, 540, 760, 800));
}

TEST_F(SettingsSnapshot, TheSystemTileIsLightOnTheLeftAndDarkOnTheRight) {
  core::Settings settings;
  settings.light_theme = "paper";
  settings.dark_theme = "midnight";
  const Png png = snap("appearance", settings);
  const auto brightness = [&](std::uint32_t x, std::uint32_t y) {
    const auto pixel = png.at(x, y);
    return pixel[0] + pixel[1] + pixel[2];
  };
  // Probed in the picture's margins, clear of its pills and bars: the left
  // edge in Paper's light background, the right in Midnight's dark one.
  EXPECT_GT(brightness(269, 150), brightness(405, 150) + 300);
  // The light tile is light on both sides.
  EXPECT_GT(brightness(574, 150), brightness(405, 150) + 300);
}

TEST_F(SettingsSnapshot, UpdatesRowDrawsTheDownloadShare) {
  size = std::pair{794.0f, 900.0f};
  const auto downloading = [](std::uint64_t done) {
    return [done](SettingsWindowState& state) {
      state.update_state = account::state::Downloading{"2.0.0", done, 100};
    };
  };
  const Png quarter = snap("general-quarter", {}, downloading(25));
  const Png most = snap("general-most", {}, downloading(90));
  ASSERT_EQ(most.height, 900u);
  // Only the bar's fill differs between the two shares.
  EXPECT_FALSE(differs(quarter, most, 250, 0, 760, 500));
  EXPECT_TRUE(differs(quarter, most, 250, 500, 760, 900));
}

}  // namespace
}  // namespace kiv::settings_window
