// The vault page: the vault folder, and what agents and terminals need to
// reach the notes (the skill file, the command, its terminal link and the
// tool-server configuration).

#include <cstdlib>

#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/settings_view.h"
#include "kiv-win-settings/vault_actions.h"
#include "voice_views.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

std::string t(const SettingsWindowState& state, std::string_view key,
              std::initializer_list<i18n::Arg> args = {}) {
  return i18n::i18n_translate(state.ui_language, key, args);
}

// When HOME is unset an empty home is passed, which switches off the home match; the /Users form
// is still shortened.
std::string shown_path(const std::filesystem::path& path) {
  const char* home = std::getenv("HOME");
  return tilde_path(path.string(), home ? home : "");
}

// This only dims the button and does not stop presses. Callers have to leave off the press handler
// themselves, as cli_link_row does.
Element disabled(Element button, bool off) {
  return off ? std::move(button).opacity(0.5f) : std::move(button);
}

// The kind does three jobs: it makes the element key, tells which button shows the copied mark,
// and selects what copy_press puts on the clipboard. The state remembers one kind, so copying with
// the other button takes the mark away from the first.
Element copy_button(const SettingsWindowState& state, const SettingsView& view,
                    std::string_view kind, const std::string& label) {
  // Tests whether a deadline is set, not whether it has passed. The normal label therefore returns
  // when the deadline is cleared, not by the clock alone.
  const bool copied = state.copied_until && state.copied_kind == kind;
  // The press handler outlives this call, so it captures an owned string and not the view it was
  // given.
  const std::string k(kind);
  Element button =
      setting_button(view, "copy-" + k, copied ? t(state, "settings.copied") : label,
                     ButtonLook::secondary, copied ? "lucide-check" : "lucide-copy")
          .min_width(96)
          .on_press<SettingsWindowState>([k](SettingsWindowState& s, HandlerContext& cx, Point) {
            if (cx.requests) copy_press(s, k, *cx.requests, Clock::now());
          });
  return button;
}

// Shows one of three conditions: missing, installed but outdated, or current. They decide the text
// under the title, the badge and whether there is a button at all.
Element skill_row(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  // A status that has not arrived yet counts as not installed, so the row offers the install
  // button meanwhile.
  const bool installed = state.skill_status && state.skill_status->installed;
  // Can be true only together with installed, which makes it fine to read skill_status here.
  const bool stale = installed && state.skill_status->outdated;
  SettingRow row = setting_row("skill", t(state, "settings.skill"), view);
  row = installed
            ? setting_row_place(std::move(row), view, shown_path(state.skill_status->path), true)
            : setting_row_place(std::move(row), view, t(state, "settings.skillDetail"), false);
  const bool current = installed && !stale;
  const oskel::Color colour = current ? p.accent : p.muted;
  // Missing is tested first; of the installed cases, an outdated skill gets its own text and
  // shares the muted colour of a missing one.
  const std::string status = t(state, !installed ? "settings.skillMissing"
                                      : stale    ? "settings.skillStale"
                                                 : "common.installed");
  row.controls.push_back(
      Element()
          .key("skill-status")
          .row()
          .height(24)
          .padding_x(8)
          .gap(6)
          .radius(999)
          .align_items(AlignKeyword::center)
          .background(current ? with_alpha(p.accent, 0.12f) : p.fill)
          .child(Element().size(6, 6).radius(3).background(colour).opacity(current ? 1.0f : 0.6f))
          .child(ui::text_line(status, 11, 500, 16.5f, colour)));
  // Install and update are the same action, and only the label differs. A current skill gets no
  // button.
  if (!current)
    row.controls.push_back(
        setting_button(view, "install-skill",
                       t(state, installed ? "common.update" : "common.install"),
                       ButtonLook::primary)
            .on_press<SettingsWindowState>(
                [](SettingsWindowState& s, HandlerContext&, Point) { install_skill(s); }));
  return setting_row_finish(std::move(row), state, view);
}

// The hint and the button are chosen separately. The hint explains the link's condition, while the
// button removes an installed link or adds one, and is dimmed without a handler when adding is not
// possible.
Element cli_link_row(const SettingsWindowState& state, const SettingsView& view) {
  const std::optional<shell::CliLinkStatus>& link = state.cli_link;
  std::string hint;
  if (!link) {
    // Before the first status arrives there is no path to show, so the hint uses a fixed one.
    hint = t(state, "settings.cliLinkHint", {{"link", "~/.local/bin/kiv"}});
  } else {
    const std::string path = shown_path(link->link);
    // A missing target takes precedence over the link's state, so this hint appears even for a
    // link that is installed.
    if (!link->has_target)
      hint = t(state, "settings.cliLinkUnavailable", {{"link", path}});
    else
      switch (link->state) {
        case shell::CliLinkState::installed:
          hint = t(state, "settings.cliLinked", {{"link", path}});
          break;
        case shell::CliLinkState::missing:
          hint = t(state, "settings.cliLinkHint", {{"link", path}});
          break;
        case shell::CliLinkState::foreign:
          hint = t(state, "settings.cliLinkOther", {{"link", path}});
          break;
        case shell::CliLinkState::blocked:
          hint = t(state, "settings.cliLinkTaken", {{"link", path}});
          break;
      }
  }
  SettingRow row = setting_row("cli-link", t(state, "settings.cliLink"), view);
  row = setting_row_place(std::move(row), view, hint, false);
  // Removing depends only on the link being installed; unlike adding, it does not ask for a
  // target.
  if (link && link->state == shell::CliLinkState::installed) {
    Element button = setting_button(view, "cli-unlink", t(state, "settings.cliLinkRemove"),
                                    ButtonLook::secondary);
    // The handler is left off while a change is running, because dimming alone would still let a
    // press through.
    if (!state.cli_busy)
      button = std::move(button).on_press<SettingsWindowState>(
          [](SettingsWindowState& s, HandlerContext&, Point) { change_cli_link(s, false); });
    row.controls.push_back(disabled(std::move(button), state.cli_busy));
  } else {
    // With a target present and no change running, adding is open for a missing link and for a
    // foreign one. A blocked link, an absent target or an unknown status leaves the button dead.
    const bool enabled =
        link && link->has_target && !state.cli_busy && link->state != shell::CliLinkState::blocked;
    Element button =
        setting_button(view, "cli-link", t(state, "settings.cliLinkAdd"), ButtonLook::primary);
    if (enabled)
      button = std::move(button).on_press<SettingsWindowState>(
          [](SettingsWindowState& s, HandlerContext&, Point) { change_cli_link(s, true); });
    row.controls.push_back(disabled(std::move(button), !enabled));
  }
  return setting_row_finish(std::move(row), state, view);
}

// Where the desktop has no folder chooser: why, and a field for the path.
Element typed_vault_path(const SettingsWindowState& state, const SettingsView& view) {
  // The error is dereferenced below without a test, so this may be called only while
  // folder_chooser_error is set; vault_page checks that first.
  const ui::Palette& p = view.palette;
  // Submitting the field and pressing the button beside it lead to the same function, so both
  // follow the same rules for a typed path.
  const auto submit = [](SettingsWindowState& s, HandlerContext&) { vault_path_typed(s); };
  return Element()
      .key("vault-path-row")
      .column()
      .gap(8)
      .padding_x(14)
      .padding_y(10)
      .child(ui::text_line(
                 t(state, "settings.noFolderChooser", {{"error", *state.folder_chooser_error}}),
                 11.5f, view.weight, 17.25f, status_inks(p).red)
                 .key("vault-chooser-missing")
                 .wrap())
      .child(
          Element()
              .row()
              .gap(8)
              .align_items(AlignKeyword::center)
              .child(setting_text_field(
                  state, view,
                  TextFieldSpec{.key = std::string(kVaultPathField),
                                .placeholder = t(state, "settings.vault"),
                                .accessor = oskel::edit_accessor<SettingsWindowState>(
                                    [](SettingsWindowState& s) -> oskel::EditModel& {
                                      // Looking up by operator[] creates an empty model when the
                                      // key is absent, so the reference is valid even after
                                      // vault_path_typed has erased the entry. The key must stay
                                      // the one that vault_folder_chosen fills.
                                      return s.field_models[std::string(kVaultPathField)];
                                    }),
                                .submit = oskel::edit_notify<SettingsWindowState>(submit),
                                .initial = state.settings.vault_path,
                                .width = 320}))
              .child(setting_button(view, "vault-path-use", t(state, "action.use"),
                                    ButtonLook::primary)
                         .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&,
                                                           Point) { vault_path_typed(s); })));
}

}  // namespace

// Builds the page from a state it cannot change; changes happen later in the press handlers. Rows
// are gathered in two lists, one for the folder and one for agents, and each list is moved into a
// wide row at the end.
Element vault_page(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  std::vector<Element> folder;
  {
    SettingRow row = setting_row("vault", t(state, "settings.vault"), view);
    row = setting_row_place(std::move(row), view, shown_path(state.settings.vault_path), true);
    row.controls.push_back(
        setting_button(view, "show-vault", t(state, "settings.showInFinder"), ButtonLook::secondary,
                       "lucide-folder")
            .on_press<SettingsWindowState>(
                [](SettingsWindowState& s, HandlerContext&, Point) { reveal_vault(s); }));
    row.controls.push_back(
        setting_button(view, "change-vault", t(state, "settings.changeFolder"),
                       ButtonLook::secondary)
            .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext& cx, Point) {
              // Opening the chooser means queuing a request, so a press without a request list
              // does nothing.
              if (cx.requests) change_vault(s, *cx.requests);
            }));
    folder.push_back(setting_row_finish(std::move(row), state, view));
  }
  // The typed field follows the folder row while a chooser error is held. Choosing a folder or
  // entering an accepted path resets the error, and the field goes away with it.
  if (state.folder_chooser_error) folder.push_back(typed_vault_path(state, view));

  std::vector<Element> agents;
  agents.push_back(skill_row(state, view));
  {
    SettingRow row = setting_row("cli", t(state, "settings.cli"), view);
    // This is the same text that copy_press puts on the clipboard for the cli kind, so what is
    // shown is what gets copied.
    row = setting_row_place(std::move(row), view, core::cli_command(), true);
    row.controls.push_back(copy_button(state, view, "cli", t(state, "settings.copyPath")));
    agents.push_back(setting_row_finish(std::move(row), state, view));
  }
  agents.push_back(cli_link_row(state, view));
  {
    SettingRow row = setting_row("mcp", t(state, "settings.mcp"), view);
    row = setting_row_place(std::move(row), view, t(state, "settings.mcpHint"), false);
    // The row shows a hint in place of the configuration. The text is made when the button is
    // pressed, so it follows the link's state at that moment.
    row.controls.push_back(copy_button(state, view, "mcp", t(state, "settings.copyConfig")));
    agents.push_back(setting_row_finish(std::move(row), state, view));
  }

  return Element()
      .kind_name("group")
      .column()
      .child(ui::text_line(t(state, "settings.lede.vault"), 12.5f, view.weight, 20, p.muted)
                 .wrap()
                 .max_width(403)
                 .margin_top(-4)
                 .padding_bottom(20))
      .child(setting_row_wide(view, t(state, "settings.folder"), std::nullopt, false,
                              std::move(folder)))
      .child(setting_row_wide(view, t(state, "settings.agents"), std::nullopt, false,
                              std::move(agents)));
}

}  // namespace kiv::settings_window
