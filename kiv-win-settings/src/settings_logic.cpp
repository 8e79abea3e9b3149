#include "kiv-win-settings/settings_logic.h"

#include <cmath>

#include "kiv-keys/chord_text.h"
#include "kiv-keys/key_input_event.h"
#include "kiv-win-settings/capture_recording.h"
#include "kiv-win-settings/language_menu.h"
#include "kiv-win-settings/provider_actions.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/voice_models.h"

namespace kiv::settings_window {

oskel::WakeAfter settings_wake_in(Clock::duration delay, SettingsWake key) {
  if (delay < Clock::duration::zero()) delay = Clock::duration::zero();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
  return {static_cast<std::uint64_t>(nanos / 1'000'000'000),
          static_cast<std::uint32_t>(nanos % 1'000'000'000), oskel::wake_key(key)};
}

namespace {

// The window's notices and highlight share one deadline: the earliest.
oskel::WakeAfter wake_in(Clock::duration delay) {
  return settings_wake_in(delay, SettingsWake::marks);
}

void ask_close(oskel::WindowRequests& requests) {
  if (requests.dismissal == oskel::WindowDismissal::none)
    requests.dismissal = oskel::WindowDismissal::close;
}

bool menu_key(SettingsWindowState& state, const oskel::KeyInput& key,
              oskel::WindowRequests& requests) {
  SettingsMenu& menu = *state.settings_menu;
  switch (key.value.kind) {
    case oskel::KeyKind::enter: {
      std::optional<std::string> value;
      if (menu.highlighted < menu.items.size()) value = menu.items[menu.highlighted].value;
      std::shared_ptr<SettingsMenuAction> action = menu.on_select;
      state.settings_menu.reset();
      if (value && action && *action) (*action)(state, *value, requests);
      return true;
    }
    case oskel::KeyKind::up:
    case oskel::KeyKind::down: {
      std::vector<std::size_t> selectable;
      for (std::size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].enabled && !menu.items[i].heading) selectable.push_back(i);
      if (selectable.empty()) return false;
      const std::size_t n = selectable.size();
      std::size_t p = 0;
      for (std::size_t i = 0; i < n; ++i)
        if (selectable[i] == menu.highlighted) p = i;
      p = key.value.kind == oskel::KeyKind::up ? (p + n - 1) % n : (p + 1) % n;
      menu.highlighted = selectable[p];
      return true;
    }
    case oskel::KeyKind::escape:
      state.settings_menu.reset();
      return true;
    default:
      return false;
  }
}

}  // namespace

const std::array<SettingsPageInfo, kSettingsPageCount>& settings_page_table() {
  static const std::array<SettingsPageInfo, kSettingsPageCount> table = {{
      {SettingsPage::general, "general", "settings.page.general", "settings.group.app", 0x8a8a8f,
       "lucide-sliders-horizontal-2.2"},
      {SettingsPage::capture, "capture", "settings.capture", "settings.group.app", 0xe07a10,
       "lucide-keyboard-2.2"},
      {SettingsPage::voice, "voice", "settings.page.voice", "settings.group.app", 0x7c4ddb,
       "lucide-mic-2.2"},
      {SettingsPage::appearance, "appearance", "settings.appearance", "settings.group.look",
       0x2f6fe4, "lucide-palette-2.2"},
      {SettingsPage::menubar, "menubar", "settings.page.menubar", "settings.group.look", 0x13998a,
       "lucide-app-window-2.2"},
      {SettingsPage::vault, "vault", "settings.page.vault", "settings.group.data", 0x5d8a1c,
       "lucide-folder-open-2.2"},
      {SettingsPage::privacy, "privacy", "settings.page.privacy", "settings.group.data", 0x2a8bd0,
       "lucide-shield-2.2"},
  }};
  return table;
}

const std::array<SettingsScene, kSettingsPageCount>& settings_scene_table() {
  static const std::array<SettingsScene, kSettingsPageCount> table = {{
      {"general", SettingsPage::general},
      {"appearance", SettingsPage::appearance},
      {"capture", SettingsPage::capture},
      {"voice", SettingsPage::voice},
      {"menubar", SettingsPage::menubar},
      {"vault", SettingsPage::vault},
      {"privacy", SettingsPage::privacy},
  }};
  return table;
}

SettingsWindowState new_settings_state(core::Settings settings, SettingsSink host_sink) {
  SettingsWindowState state;
  state.host_sink = std::move(host_sink);
  state.ui_language = i18n::resolve_ui_language(settings.locale);
  state.settings = std::move(settings);
  state.search_index = core::settings_search_entries(voice_search_rows(state.ui_language));
  return state;
}

std::pair<float, float> settings_default_size(double zoom) {
  const float z = static_cast<float>(zoom);
  return {std::round(794.0f * z), std::round(574.0f * z)};
}

std::string settings_font_stack(std::string_view font) {
  if (font == "geist") return "Geist, System Font, Inter";
  if (font == "news") return "Newsreader, ui-serif, Iowan Old Style, serif";
  if (font == "serif") return "ui-serif, Iowan Old Style, Palatino, serif";
  if (font == "mono") return "ui-monospace, SF Mono, Menlo, Consolas, monospace";
  return "System Font, Inter";
}

void commit_settings(SettingsWindowState& state, core::Settings edited) {
  if (edited == state.settings) return;
  if (state.host_sink) state.host_sink(std::make_unique<core::Settings>(edited));
  state.settings = std::move(edited);
  state.ui_language = i18n::resolve_ui_language(state.settings.locale);
}

void refresh_from_app(SettingsWindowState& state) {
  if (state.live_settings) {
    state.settings = state.live_settings();
    state.ui_language = i18n::resolve_ui_language(state.settings.locale);
  }
  refresh_permissions(state);
  refresh_update_status(state);
}

void settings_focus_changed(SettingsWindowState& state, bool focused) {
  if (!focused) return;
  refresh_from_app(state);
  refresh_recording_apps(state);
  refresh_provider_statuses(state);
}

void settings_closed(SettingsWindowState& state) {
  state.size_pending = true;
}

void apply_show_request(SettingsWindowState& state, std::optional<std::string> section,
                        oskel::WindowRequests& requests) {
  if (state.size_pending) {
    state.size_pending = false;
    const auto [width, height] = settings_default_size(state.settings.zoom);
    oskel::WindowSizeRequest size;
    size.width = width;
    size.height = height;
    size.keep = true;
    requests.size = size;
  }
  if (section) jump_to_section(state, *section, requests, Clock::now());
}

void apply_save_result(SettingsWindowState& state, bool saved, const core::Settings& kept,
                       Clock::time_point now) {
  if (saved) {
    state.saved_until = now + std::chrono::milliseconds(1400);
    state.save_failed_until.reset();
    return;
  }
  // The application went back to its previous settings; the window takes
  // them again, with the permissions and the updater asked anew as on a
  // show, and says the change was not saved instead of failing quietly.
  state.saved_until.reset();
  state.save_failed_until = now + kSaveFailedNotice;
  if (!state.live_settings) {
    state.settings = kept;
    state.ui_language = i18n::resolve_ui_language(state.settings.locale);
  }
  refresh_from_app(state);
}

std::optional<std::pair<float, float>> zoom_resize(double old_zoom, double new_zoom,
                                                   std::optional<std::pair<float, float>> size) {
  if (!(old_zoom > 0) || !size) return std::nullopt;
  const float ratio = static_cast<float>(new_zoom / old_zoom);
  return std::pair{std::round(size->first * ratio), std::round(size->second * ratio)};
}

void highlight_section(SettingsWindowState& state, std::string_view key,
                       oskel::WindowRequests& requests, Clock::time_point now) {
  const auto hold = std::chrono::milliseconds(900);
  state.highlight = std::string(key);
  state.highlight_until = now + hold;
  oskel::RevealRequest reveal;
  reveal.key = "row-" + std::string(key);
  reveal.center = true;
  reveal.animate = true;
  requests.reveals.push_back(std::move(reveal));
  requests.wake_after.push_back(settings_wake_in(hold, SettingsWake::highlight));
}

namespace {

// The gateway's key is asked for where it is used: the clean-up step when
// only clean-up goes through the gateway, else transcription. Its form opens
// and the key field takes focus once drawn.
void open_gateway_key(SettingsWindowState& state, oskel::WindowRequests& requests) {
  const bool cleanup_only = state.settings.cleanup_provider == "gateway" &&
                            state.settings.transcribe_provider != "gateway";
  select_voice_step(state, cleanup_only ? "cleanup" : "transcribe");
  state.expanded_provider = "gateway";
  const std::string field = "cred-gateway-apiKey";
  state.field_models.try_emplace(field).first->second.focused = true;
  oskel::RevealRequest reveal;
  reveal.key = field + "-box";
  reveal.center = true;
  reveal.animate = true;
  requests.reveals.push_back(std::move(reveal));
}

}  // namespace

void jump_to_section(SettingsWindowState& state, std::string_view name,
                     oskel::WindowRequests& requests, Clock::time_point now) {
  struct Section {
    std::string_view name;
    SettingsPage page;
    std::string_view key;
  };
  static constexpr Section kSections[] = {{"dictate", SettingsPage::capture, "dictate"},
                                          {"updates", SettingsPage::general, "updates"},
                                          {"permissions", SettingsPage::privacy, "permissions"},
                                          {"key", SettingsPage::voice, "speech"}};
  for (const Section& section : kSections) {
    if (section.name != name) continue;
    if (section.page != state.page) requests.instant = true;
    state.page = section.page;
    highlight_section(state, section.key, requests, now);
    if (name == "key") open_gateway_key(state, requests);
    return;
  }
}

void jump_to_search_hit(SettingsWindowState& state, SettingsPage page, std::string_view id,
                        oskel::WindowRequests& requests, Clock::time_point now) {
  if (page != state.page) requests.instant = true;
  state.page = page;
  state.settings_menu.reset();
  open_voice_search_hit(state, id);
  highlight_section(state, id, requests, now);
}

bool search_query_present(const SettingsWindowState& state) {
  return state.search.text.find_first_not_of(" \t\n\r\f\v") != std::string::npos;
}

std::vector<core::SettingsSearchEntry> current_search_results(const SettingsWindowState& state) {
  if (!search_query_present(state)) return {};
  return core::settings_search(state.search_index, state.search.text);
}

std::size_t search_highlighted_row(const SettingsWindowState& state, std::size_t count) {
  if (count == 0) return 0;
  const std::size_t h = state.search_query == state.search.text ? state.search_highlight : 0;
  return std::min(h, count - 1);
}

bool search_field_keys(SettingsWindowState& state, const oskel::KeyInput& key,
                       oskel::WindowRequests& requests) {
  using oskel::KeyKind;
  const std::vector<core::SettingsSearchEntry> results =
      core::settings_search(state.search_index, state.search.text);
  const std::size_t n = results.size();
  const std::size_t h = state.search_query == state.search.text ? state.search_highlight : 0;
  state.search_query = state.search.text;
  switch (key.value.kind) {
    case KeyKind::down:
      state.search_highlight = n > 0 ? (h + 1) % n : 0;
      return true;
    case KeyKind::up:
      state.search_highlight = n > 0 ? (h + n - 1) % n : 0;
      return true;
    case KeyKind::escape:
      if (state.search.text.empty()) return false;
      oskel::edit_model_clear(state.search);
      return true;
    case KeyKind::enter: {
      if (n == 0) return false;
      const core::SettingsSearchEntry& hit = results[std::min(h, n - 1)];
      jump_to_search_hit(state, static_cast<SettingsPage>(hit.page), hit.id, requests,
                         Clock::now());
      return true;
    }
    default:
      return false;
  }
}

void select_settings_page(SettingsWindowState& state, SettingsPage page,
                          oskel::WindowRequests& requests) {
  state.page = page;
  state.settings_menu.reset();
  requests.instant = true;
  requests.scroll_to.push_back({.key = "content", .x = 0.0f, .y = 0.0f});
}

bool settings_key_handler(SettingsWindowState& state, const oskel::KeyInput& key,
                          oskel::WindowRequests& requests) {
  using oskel::KeyKind;
  if (recording_key(state, key, Clock::now())) return true;
  if (key.value.kind == KeyKind::modifier) return false;
  if (state.settings_menu) return menu_key(state, key, requests);

  const oskel::KeyModifiers& held = key.modifiers;
  if (key.value.kind == KeyKind::command && !held.shift && !held.alt) {
    const char32_t c = key.value.character;
    if (c >= U'1' && c <= U'7') {
      select_settings_page(state, static_cast<SettingsPage>(c - U'1'), requests);
      return true;
    }
    if (c == U'f') {
      state.search.focused = true;
      oskel::edit_set_selection(state.search, 0, state.search.text.size());
      return true;
    }
    if (c == U'w') {
      ask_close(requests);
      return true;
    }
  }
  if (key.value.kind == KeyKind::escape && state.pending_large_download) {
    state.pending_large_download.reset();
    return true;
  }
  if (key.value.kind == KeyKind::escape && state.language_menu) {
    close_language_menu(state);
    return true;
  }
  const auto dismiss = state.settings.shortcuts.find("dismiss");
  const std::string chord = dismiss == state.settings.shortcuts.end() ? "" : dismiss->second;
  const auto event = keys::binding_key_event(key);
  if (event && !chord.empty() && keys::binding_chord_matches(chord, *event)) {
    ask_close(requests);
    return true;
  }
  return false;
}

bool settings_tick(SettingsWindowState& state, Clock::time_point now,
                   oskel::WindowRequests& requests) {
  bool rebuild = false;
  std::optional<Clock::time_point> next;
  const auto watch = [&](std::optional<Clock::time_point>& mark) {
    if (!mark) return;
    if (*mark <= now) {
      mark.reset();
      rebuild = true;
    } else if (!next || *mark < *next) {
      next = *mark;
    }
  };
  watch(state.saved_until);
  watch(state.save_failed_until);
  watch(state.copied_until);
  if (state.row_notice) {
    std::optional<Clock::time_point> until = state.row_notice->until;
    watch(until);
    if (!until) state.row_notice.reset();
  }
  if (state.highlight) {
    std::optional<Clock::time_point> until = state.highlight_until;
    watch(until);
    if (!until) state.highlight.reset();
  }
  const std::string wanted = state.settings.font;
  if (state.applied_font != wanted) {
    state.applied_font = wanted;
    requests.font_config = std::pair{settings_font_stack(wanted), std::string("ui-monospace")};
    rebuild = true;
  }
  if (next) requests.wake_after.push_back(wake_in(*next - now));
  return rebuild;
}

}  // namespace kiv::settings_window
