/*
 * Builds the welcome, capture, preferences and resume pages from a const OnboardState, with
 * onboarding_pages choosing one by step. Building a page leaves the state alone; changes come
 * later, when a press, a submitted text or a finished folder dialog runs its handler with the
 * mutable state, and new settings go out through commit_settings. The welcome page also carries an
 * error path: a folder dialog that fails sets folder_chooser_error, the next build then adds a
 * field for typing the path, and an accepted path clears the error and removes the field.
 */
#include <array>
#include <cstdio>

#include "kiv-icon/program_icon.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/surfaces.h"
#include "kiv-win-setup/named_images.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/scheme_preview.h"
#include "kiv-win-setup/setup_text.h"
#include "kiv-win-setup/setup_widgets.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/edit_binding.h"

namespace kiv::setup {

namespace {

using core::OnboardStep;
using core::PermissionKind;
using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

// The name is what settings.accent stores and is compared with. Both colours are 0xRRGGBB values,
// drawn side by side in the swatch.
struct AccentChoice {
  std::string_view name;
  std::uint32_t first, second;
};
constexpr std::array<AccentChoice, 5> kAccents = {{{"amber", 0x934800, 0xf0b429},
                                                   {"ink", 0x161616, 0xf4f1ea},
                                                   {"moss", 0x1a6b32, 0x74d392},
                                                   {"cobalt", 0x1d4ed8, 0x8eb4ff},
                                                   {"rose", 0xb4234a, 0xf2a3b2}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kSchemes = {
    {{"system", "scheme.system"}, {"light", "scheme.light"}, {"dark", "scheme.dark"}}};

Element card(const ui::Palette& p) {
  return Element().column().background(p.surface).radius(16.8f).border(p.border, 1);
}

std::string keys_of(const OnboardState& state, const keys::ChordList& chords) {
  return chord_list_label(chords, interface_language(state));
}

// Null means there is no row for that kind, which the pages here treat like a granted permission.
// The pointer leads into state.permissions, so it is good only while that vector stays unchanged.
const core::PermissionRow* first_row(const OnboardState& state, PermissionKind kind) {
  for (const core::PermissionRow& row : state.permissions)
    if (row.kind == kind) return &row;
  return nullptr;
}

std::string vault_path_text(const core::Settings& settings) {
  return core::settings_vault_path(settings).string();
}

Element app_icon_tile(const ui::Palette& p, float size, float radius, float shadow_alpha) {
  return Element()
      .key("app-icon")
      .size(size, size)
      .radius(radius)
      .background(p.background)
      .shadow({.x = 0,
               .y = 1,
               .blur = 2,
               .spread = 0,
               .color = oskel::with_alpha(oskel::Color{0, 0, 0, 1}, shadow_alpha)})
      .child(icon::program_icon(size, radius));
}

// A failure turns on the typed path field. A dialog closed without a choice changes nothing, not
// even an earlier error. A chosen folder clears the error and is committed if it differs from the
// stored one.
void on_vault_folder_chosen(OnboardState& state, const oskel::FileDialogResult& result) {
  if (result.outcome == oskel::FileDialogOutcome::failed) {
    // The presence of a value, not its text, makes welcome_page show the field. The fallback text
    // fills the message when the dialog gave no reason.
    state.folder_chooser_error = result.error.empty() ? std::string("no answer") : result.error;
    state.vault_path_entry = oskel::edit_model_from_str(vault_path_text(state.settings));
    return;
  }
  if (result.outcome != oskel::FileDialogOutcome::chosen || result.paths.empty() ||
      result.paths.front().empty())
    return;
  state.folder_chooser_error.reset();
  const std::string& path = result.paths.front();
  if (path == state.settings.vault_path) return;
  state.settings.vault_path = path;
  commit_settings(state);
}

void on_vault_path_typed(OnboardState& state) {
  std::optional<std::string> path = core::typed_vault_path(state.vault_path_entry.text);
  // Text that gives no path leaves the settings and the error as they are, so the field stays on
  // the page for another try.
  if (!path) return;
  state.folder_chooser_error.reset();
  if (*path == state.settings.vault_path) return;
  state.settings.vault_path = std::move(*path);
  commit_settings(state);
}

// Returns a reference to the model inside the state, so edits in the text box land there and
// on_vault_path_typed reads them on submit.
oskel::EditModel& vault_entry_lens(OnboardState& state) {
  return state.vault_path_entry;
}

// Without a folder chooser: why, and a field that takes the folder's path.
Element typed_vault_path(const OnboardState& state, const ui::Palette& p, float weight) {
  // folder_chooser_error must hold a value when this is called, because the message below reads it
  // without a test. welcome_page calls it only then.
  oskel::TextStyle style;
  style.font_size = 12;
  style.weight = weight;
  style.line_height = 18;
  Element field = oskel::text_box_element(state.vault_path_entry, style)
                      .key("vault-path")
                      .fill_width()
                      .single_line()
                      .color(p.text)
                      .selection_color(ui::selection_wash(p))
                      .edits<OnboardState>(vault_entry_lens)
                      .on_submit<OnboardState>(
                          [](OnboardState& s, HandlerContext&) { on_vault_path_typed(s); });
  return Element()
      .column()
      .gap(6)
      .margin_top(8)
      .child(ui::text_line(onboard_text(state, "settings.noFolderChooser",
                                        {{"error", *state.folder_chooser_error}}),
                           11.5f, weight, 15.8125f, p.accent)
                 .key("vault-chooser-missing")
                 .wrap())
      .child(Element()
                 .row()
                 .height(28)
                 .padding_x(10)
                 .radius(8)
                 .align_items(AlignKeyword::center)
                 .border(state.vault_path_entry.focused ? p.accent : p.border, 1)
                 .child(std::move(field)));
}

Element welcome_page(const OnboardState& state, const ui::Palette& p) {
  const float weight = onboard_weight(state);
  Element header = Element()
                       .row()
                       .gap(10)
                       .align_items(AlignKeyword::center)
                       .child(app_icon_tile(p, 28, 7, 0.12f))
                       .child(onboarding_step_title("Kiv", p));
  Element features =
      card(p)
          .margin_top(20)
          .padding_x(12)
          .padding_y(4)
          .child(key_row(onboard_text(state, "onboard.featureSave"),
                         onboarding_keycaps(keys_of(state, state.settings.capture), p), state, p))
          .child(key_row(onboard_text(state, "onboard.featureDictate"), hold_key_hint(state, p),
                         state, p))
          .child(key_row(onboard_text(state, "onboard.featureAnnotate"),
                         onboarding_keycaps(keys_of(state, state.settings.annotate_out), p), state,
                         p));
  // min_width(0) lets this column become narrower than its text, so a long path is cut short
  // instead of pushing the buttons out. With an empty vault_path, the path that
  // settings_vault_path yields is shown.
  Element folder_texts =
      ui::flex_fill(Element().column())
          .min_width(0)
          .child(
              ui::text_line(onboard_text(state, "onboard.notesFolder"), 13, weight, 19.5f, p.text))
          .child(ui::text_line(vault_breadcrumb(state.settings.vault_path.empty()
                                                    ? vault_path_text(state.settings)
                                                    : state.settings.vault_path),
                               12, weight, 18, p.muted)
                     .single_line()
                     .truncate()
                     .margin_top(2));
  Element buttons =
      ui::margins(Element().row().gap(2), std::nullopt, -4, std::nullopt, std::nullopt)
          .child(onboarding_button("show-vault", onboard_text(state, "settings.showInFinder"),
                                   ButtonStyle::plain, ButtonSize::small, false, p)
                     .kind_name("button")
                     .on_press<OnboardState>([](OnboardState& s, HandlerContext&, Point) {
                       if (s.host) s.host->open_folder(vault_path_text(s.settings));
                     }))
          .child(onboarding_button("change-vault", onboard_text(state, "common.change"),
                                   ButtonStyle::plain, ButtonSize::small, false, p)
                     .kind_name("button")
                     .on_press<OnboardState>([](OnboardState& s, HandlerContext& context, Point) {
                       // Without a request queue there is nowhere to put the dialog, so the press
                       // does nothing.
                       if (!context.requests) return;
                       auto call = std::make_shared<std::optional<oskel::FileDialogCall>>();
                       oskel::FileDialogCall dialog;
                       dialog.request.kind = oskel::FileDialogKind::folder;
                       dialog.request.directory = vault_path_text(s.settings);
                       // The dialog answers after this press has ended, so the callback captures
                       // nothing and gets the state handed to it then; keeping s would risk a
                       // dangling reference.
                       dialog.callback = oskel::completion<OnboardState>(
                           [](OnboardState& later, const oskel::FileDialogResult& result,
                              oskel::WindowRequests&) { on_vault_folder_chosen(later, result); });
                       *call = std::move(dialog);
                       context.requests->file_dialogs.push_back(call);
                     }));
  Element folder = card(p)
                       .margin_top(12)
                       .padding_x(12)
                       .padding_y(10)
                       .child(Element()
                                  .row()
                                  .gap(12)
                                  .align_items(AlignKeyword::center)
                                  .child(std::move(folder_texts))
                                  .child(std::move(buttons)))
                       .child(ui::text_line(onboard_text(state, "onboard.vaultDetail"), 11.5f,
                                            weight, 15.8125f, p.muted)
                                  .wrap()
                                  .margin_top(6));
  if (state.folder_chooser_error)
    folder = std::move(folder).child(typed_vault_path(state, p, weight));
  return Element()
      .column()
      .child(std::move(header))
      .child(onboarding_lead_text(onboard_text(state, "onboard.welcome"), p, weight))
      .child(std::move(features))
      .child(std::move(folder));
}

Element capture_page(const OnboardState& state, const ui::Palette& p) {
  const float weight = onboard_weight(state);
  const std::string capture_keys = keys_of(state, state.settings.capture);
  Element body = Element().column().margin_top(20).gap(10);
  const core::PermissionRow* screen = first_row(state, PermissionKind::screen);
  // The restart row needs both halves: the permission was missing at an earlier sync and is no
  // longer missing now. While it is still missing, or if it was never missing, the row stays away.
  if (state.screen_missing_on_entry && (!screen || screen->granted))
    body = std::move(body).child(
        restart_row(state,
                    onboard_text(state, "onboard.screenRestartHint",
                                 {{"keys", keys_of(state, state.settings.annotate_out)}}),
                    p));
  // Must stay selectable, since the page asks the user to select this text and press the capture
  // keys.
  body = std::move(body).child(card(p).key("sample").padding(12).child(
      ui::text_line(onboard_text(state, "onboard.sample"), 15, weight, 20.625f, p.text)
          .wrap()
          .selectable()
          .selection_color(ui::selection_wash(p))
          .cursor(oskel::CursorKind::Text)));
  const core::PermissionRow* access = first_row(state, PermissionKind::access);
  // The order sets the priority. A saved note wins over all, as it shows that capture worked; then
  // a missing access permission asks the user to allow it first; otherwise the plain instruction
  // is shown.
  if (state.note_saved)
    body =
        std::move(body).child(onboarding_success_note(onboard_text(state, "onboard.inInbox"), p));
  else if (access && !access->granted)
    body = std::move(body).child(onboarding_note(
        onboard_text(state, "onboard.selectAfterAllow", {{"keys", capture_keys}}), p, weight));
  else
    body = std::move(body).child(onboarding_note(
        onboard_text(state, "onboard.selectThen", {{"keys", capture_keys}}), p, weight));
  return Element()
      .column()
      .child(onboarding_step_title(onboard_text(state, "onboard.capture"), p))
      .child(onboarding_lead_text(
          onboard_text(state, "onboard.captureLead", {{"keys", capture_keys}}), p, weight))
      .child(std::move(body));
}

Element accent_swatch(const AccentChoice& accent, bool selected, const ui::Palette& p) {
  // The two colours split along the diagonal, drawn as a small picture.
  char colours[2][8];
  // Eight bytes hold the # sign, six digits and the final zero byte exactly, so a colour must not
  // exceed 0xffffff. The zero padding keeps six digits for small values: 0x00ff00 gives #00ff00,
  // not #ff00.
  std::snprintf(colours[0], sizeof colours[0], "#%06x", accent.first);
  std::snprintf(colours[1], sizeof colours[1], "#%06x", accent.second);
  // The first triangle has its corners at 0,0, 22,0 and 0,22 and the second at 22,0, 22,22 and
  // 0,22, so they share the diagonal and fill the square, which the clip path cuts to a circle of
  // radius 11.
  const std::string svg =
      std::string(
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"22\" height=\"22\" "
          "viewBox=\"0 0 22 22\"><clipPath id=\"c\"><circle cx=\"11\" cy=\"11\" "
          "r=\"11\"/></clipPath><g clip-path=\"url(#c)\"><path d=\"M0 0H22L0 22Z\" "
          "fill=\"") +
      colours[0] + "\"/><path d=\"M22 0V22H0Z\" fill=\"" + colours[1] + "\"/></g></svg>";
  // The cache in named_svg_picture is keyed by this name, so each accent needs its own; a shared
  // one would force a new rasterization for every swatch in each build.
  Element swatch = named_svg_picture("accent-" + std::string(accent.name), svg, 22, 22)
                       .key("accent-" + std::string(accent.name))
                       .kind_name("button")
                       .radius(11)
                       .cursor(oskel::CursorKind::Pointer)
                       .press_scale(0.96f)
                       .on_press<OnboardState>(
                           [name = std::string(accent.name)](OnboardState& s, HandlerContext&,
                                                             Point) { set_accent(s, name); });
  // The rings reach 3.5 and 2 beyond the swatch, so between 2 and 3.5 only the accent colour
  // shows. Unselected swatches get a thin inner line instead, which gives a pale colour an edge.
  if (selected)
    return std::move(swatch)
        .shadow({.x = 0, .y = 0, .blur = 0, .spread = 3.5f, .color = p.accent})
        .shadow({.x = 0, .y = 0, .blur = 0, .spread = 2, .color = p.surface});
  return std::move(swatch).shadow({.x = 0,
                                   .y = 0,
                                   .blur = 0,
                                   .spread = 1,
                                   .color = oskel::with_alpha(oskel::Color{0, 0, 0, 1}, 0.12f),
                                   .inset = true});
}

Element preferences_page(const OnboardState& state, const ui::Palette& p) {
  const float weight = onboard_weight(state);
  // An unavailable login item shows as off with its own hint. Otherwise a choice not yet made
  // shows as on, which matches what onboard_next applies at the end.
  const bool login_known = state.login_state != LoginItemState::unavailable;
  Element toggles =
      card(p)
          .margin_top(20)
          .padding_y(4)
          .child(toggle_row(
              "login", onboard_text(state, "onboard.startLogin"),
              onboard_text(state, login_known ? "settings.loginHint" : "onboard.loginOff"),
              login_known && state.login_choice != LoginChoice::off, !login_known,
              toggle_login_choice, state, p))
          .child(toggle_row("analytics", onboard_text(state, "settings.analytics"),
                            onboard_text(state, "settings.analyticsDetail"),
                            state.settings.analytics, false, toggle_analytics, state, p));
  Element schemes = Element().key("schemes").row().gap(8).margin_top(12);
  for (const auto& [value, caption] : kSchemes)
    schemes = std::move(schemes).child(
        scheme_preview_card(value, onboard_text(state, caption), state.settings.scheme == value,
                            state.settings, p, weight)
            .kind_name("button")
            .on_press<OnboardState>([value = std::string(value)](OnboardState& s, HandlerContext&,
                                                                 Point) { set_scheme(s, value); }));
  Element swatches = Element().row().gap(8);
  for (const AccentChoice& accent : kAccents)
    swatches =
        std::move(swatches).child(accent_swatch(accent, state.settings.accent == accent.name, p));
  Element accent_card = card(p).margin_top(12).padding_x(12).padding_y(10).child(
      Element()
          .row()
          .gap(12)
          .align_items(AlignKeyword::center)
          .child(ui::flex_fill(
              ui::text_line(onboard_text(state, "settings.accent"), 13, weight, 19.5f, p.text)
                  .single_line()
                  .truncate()))
          .child(std::move(swatches)));
  return Element()
      .column()
      .child(onboarding_step_title(onboard_text(state, "onboard.preferences"), p))
      .child(onboarding_lead_text(onboard_text(state, "onboard.preferencesLead"), p, weight))
      .child(std::move(toggles))
      .child(std::move(schemes))
      .child(std::move(accent_card));
}

Element resume_page(const OnboardState& state, const ui::Palette& p) {
  const float weight = onboard_weight(state);
  // Only access and input are listed here; a missing screen or microphone permission does not show
  // on this page. If nothing is missing, the rows and the relist note are left out and the lead
  // text changes to captureAllowed.
  std::vector<PermissionKind> missing;
  for (const core::PermissionRow& row : state.permissions)
    if ((row.kind == PermissionKind::access || row.kind == PermissionKind::input) && !row.granted)
      missing.push_back(row.kind);
  Element rows = Element().column().margin_top(20).gap(8);
  for (PermissionKind kind : missing)
    rows = std::move(rows).child(microphone_row(state, kind, std::nullopt, std::nullopt, false, p));
  if (!missing.empty())
    rows = std::move(rows).child(onboarding_note(onboard_text(state, "onboard.relist"), p, weight));
  const core::PermissionRow* input = first_row(state, PermissionKind::input);
  // The range test guards the index into kTips: a usage of 2 picks entry 1, onboard.fnTip, while 0
  // or 4 gives no tip. The tip also needs fn_dictate on and the input permission still missing.
  if (state.fn_usage && *state.fn_usage >= 1 && *state.fn_usage <= 3 && state.settings.fn_dictate &&
      input && !input->granted) {
    constexpr std::array<std::string_view, 3> kTips = {"fnConflict.inputSource", "onboard.fnTip",
                                                       "fnConflict.dictation"};
    rows = std::move(rows).child(
        onboarding_note(onboard_text(state, kTips[*state.fn_usage - 1]), p, weight));
  }
  return Element()
      .column()
      .child(onboarding_step_title(onboard_text(state, "onboard.permissions"), p))
      .child(onboarding_lead_text(
          onboard_text(state, missing.empty() ? "onboard.captureAllowed" : "onboard.needs"), p,
          weight))
      .child(std::move(rows));
}

}  // namespace

// Turns a path into its folder names joined by arrows, without the home folder. For
// /Users/me/Notes/Kiv the prefix of 7 characters goes, the slash after me is found at 2, and
// /Notes/Kiv gives Notes › Kiv.
std::string vault_breadcrumb(std::string_view path) {
  std::string_view rest = path;
  if (rest.starts_with("/Users/")) {
    rest.remove_prefix(7);
    const std::size_t slash = rest.find('/');
    // Starts at the slash after the user name. Without one, as in /Users/me, nothing is left and
    // the function returns the full path at the end.
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  std::string out;
  std::size_t start = 0;
  // Runs one past the end so that the last part is added too; the size test comes first, so
  // rest[i] is not read there.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != '/' && rest[i] != '\\') continue;
    // Skips the empty parts that a leading, doubled or trailing separator makes. Both separators
    // split, so C:\Notes gives C: › Notes.
    if (i > start) {
      if (!out.empty()) out += " \u203a ";
      out += rest.substr(start, i - start);
    }
    start = i + 1;
  }
  return out.empty() ? std::string(path) : out;
}

Element onboarding_pages(const OnboardState& state, std::optional<OnboardStep> page,
                         const ui::Palette& palette) {
  // No page means that the mode is undecided or the index is out of range, as current_step reports
  // it.
  if (!page) return Element().key("waiting");
  switch (*page) {
    case OnboardStep::welcome:
      return welcome_page(state, palette);
    case OnboardStep::capture:
      return capture_page(state, palette);
    case OnboardStep::preferences:
      return preferences_page(state, palette);
    case OnboardStep::resume:
      return resume_page(state, palette);
    // onboarding_view sends dictate and done to their own views, so this covers a caller that
    // passes them here.
    default:
      return Element().key("waiting");
  }
}

}  // namespace kiv::setup
