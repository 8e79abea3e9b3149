/*
 * Keeps a tray icon and its menu in step with the app state, and turns menu events back into
 * commands. Each refresh stores a new action list, raises the generation and builds menu ids from
 * the route prefix and that generation; the first refresh that succeeds also creates the icon. An
 * event travels from the icon through the router to the post callback, which gets the text without
 * the prefix. read_tray_choice checks such a text against the current generation before it picks
 * an action.
 */
#include "kiv-shell/tray.h"

#include <charconv>
#include <chrono>
#include <ostream>
#include <utility>

#include "kiv-core/local_time.h"
#include "kiv-shell/autostart.h"
#include "kiv-shell/router.h"

namespace kiv::shell {
namespace {

// The native ids of one refresh: route prefix, generation, ".", entry id.
std::string menu_prefix(const TrayHandle& handle, std::uint64_t generation) {
  return handle.route_prefix + std::to_string(generation) + ".";
}

std::vector<dbus::NativeMenuItem> native_menu(const TrayHandle& handle,
                                              const std::vector<MenuEntry>& entries,
                                              std::uint64_t generation) {
  std::vector<dbus::NativeMenuItem> menu;
  append_menu_entries(entries, menu_prefix(handle, generation), menu);
  return menu;
}

// One leading plus is dropped because from_chars takes none. An empty text, a minus sign, trailing
// characters or a value past 64 bits give nullopt: "+12" is 12, "12x" and "+" are nothing.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void report_failure(std::string_view error, std::ostream& errors) {
  errors << "kiv: no tray: " << error << "\n";
}

}  // namespace

// Emptying the source's prefix passes on the duty to unregister: a handle with an empty prefix
// leaves the router alone when it is destroyed.
TrayHandle::TrayHandle(TrayHandle&& other) noexcept
    : icon(std::move(other.icon)), route_prefix(std::exchange(other.route_prefix, {})) {}

TrayHandle& TrayHandle::operator=(TrayHandle&& other) noexcept {
  if (this == &other) return *this;
  // The route held so far has to go before its prefix is overwritten, or it would stay registered
  // with no handle left to remove it.
  if (!route_prefix.empty()) router_unregister(route_prefix);
  icon = std::move(other.icon);
  route_prefix = std::exchange(other.route_prefix, {});
  return *this;
}

TrayHandle::~TrayHandle() {
  if (!route_prefix.empty()) router_unregister(route_prefix);
}

core::TrayState tray_model_input(const core::Settings& settings,
                                 const std::vector<core::NoteRef>& notes,
                                 const std::vector<std::string>& dictations,
                                 i18n::UiLanguage language, std::uint8_t key_status) {
  const auto now = std::chrono::system_clock::now();
  const std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const AutostartState autostart = autostart_enabled(autostart_entry_path());
  // Key statuses 0 to 3 pass through and a higher one becomes 0, so 5 is cast as 0. Autostart is 1
  // for on and 2 for any other state.
  return {
      .product = "Kiv",
      .notes = notes,
      .dictations = dictations,
      .capture = {.capture = settings.capture,
                  .note = settings.note_capture,
                  .voice = settings.voice_capture,
                  .draw = settings.draw_capture,
                  .annotate = settings.annotate_out,
                  .dictate = settings.dictate_capture},
      .now = std::chrono::time_point_cast<std::chrono::nanoseconds>(now),
      .local_offset_seconds = core::local_utc_offset(seconds),
      .language = language,
      .capture_status = core::CaptureStatus(key_status <= 3 ? key_status : 0),
      .autostart = autostart == AutostartState::on ? 1 : 2,
  };
}

void tray_set_menu(TrayHandle& handle, const std::vector<MenuEntry>& entries,
                   std::uint64_t generation) {
  handle.icon->set_menu(native_menu(handle, entries, generation));
}

Result<void> tray_set_icon_style(TrayHandle& handle, TrayIconStyle style) {
  handle.icon->set_icon(KIV_TRY(tray_icon_image(style)));
  return {};
}

void tray_refresh(AppTray& tray, const core::TrayState& state, std::string_view icon_setting,
                  const TrayPost& post, std::ostream& errors) {
  const core::TrayTooltip texts = core::tray_tooltip(state);
  tray_refresh_with(tray, core::tray_menu(state), {texts.badge, texts.tooltip}, icon_setting, post,
                    errors);
}

void tray_refresh_with(AppTray& tray, const std::vector<core::TrayItem>& menu,
                       const TrayTexts& texts, std::string_view icon_setting, const TrayPost& post,
                       std::ostream& errors) {
  TrayEntries built = tray_menu_entries(menu);
  // Actions and generation change together, since a position in an id has meaning just for the
  // list it was built with.
  tray.actions = std::move(built.actions);
  ++tray.generation;
  const TrayIconStyle style = tray_icon_style(icon_setting).value_or(TrayIconStyle::drov);

  if (tray.handle) {
    tray_set_menu(*tray.handle, built.entries, tray.generation);
    tray.handle->icon->set_title(texts.title);
    tray.handle->icon->set_tooltip(texts.tooltip);
    (void)tray_set_icon_style(*tray.handle, style);  // the old icon stays on failure
    return;
  }

  // A failure below drops the handle, which unregisters the route again.
  TrayHandle handle("tray" + std::to_string(tray.next_counter++) + ":");
  // The route is in place before the icon exists, so its first event already finds it. The colon
  // that ends the prefix keeps "tray1:" from matching an id that begins with "tray10:".
  router_register(handle.route_prefix, std::make_shared<const TrayPost>(post));
  auto icon = tray_icon_image(style);
  if (!icon) return report_failure(icon.error().message, errors);
  dbus::StatusNotifierEvents events{
      .chosen = [](const std::string& id) { route_menu_event(id); },
      .activated = [prefix = handle.route_prefix] { route_menu_event(prefix + "activate"); },
  };
  auto made = dbus::StatusNotifier::create({kTrayId, texts.title, texts.tooltip, std::move(*icon),
                                            native_menu(handle, built.entries, tray.generation)},
                                           std::move(events));
  if (!made) return report_failure(made.error().message, errors);
  // From here the handle is complete; moving it empties the local prefix, so leaving the function
  // keeps the route.
  handle.icon = std::move(*made);
  tray.handle = std::move(handle);
}

TrayChoice read_tray_choice(const AppTray& tray, std::string_view text) {
  if (text == "activate") return {.kind = TrayChoice::Kind::activate};
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return {};
  const auto generation = decimal(text.substr(0, dot));
  const auto position = decimal(text.substr(dot + 1));
  // With generation 7 and three actions, "7.2" gives the third action; "6.2" from an older menu
  // and "7.3" past the end give a default choice.
  if (!generation || *generation != tray.generation || !position ||
      *position >= tray.actions.size())
    return {};
  return {.kind = TrayChoice::Kind::action, .command = tray.actions[*position]};
}

}  // namespace kiv::shell
