/*
 * Carries out what the vault page's controls ask for: showing or changing the folder, installing
 * the skill, managing the terminal link and filling the clipboard. Host calls run as settings
 * jobs, and the step a job returns writes its outcome into the state. A picked folder and a typed
 * path both end in commit_settings with an edited copy of the settings.
 */
#include "kiv-win-settings/vault_actions.h"

#include "base/utf8.h"
#include "json/json.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {

// The /Users form is shortened whatever the user name is, without looking at home: /Users/x/Notes
// becomes ~/Notes. A path that stops at the name has no further slash and goes on to the home
// check.
std::string tilde_path(std::string_view path, std::string_view home) {
  constexpr std::string_view kUsers = "/Users/";
  if (path.starts_with(kUsers)) {
    const std::size_t slash = path.find('/', kUsers.size());
    if (slash != std::string_view::npos && slash > kUsers.size())
      return "~" + std::string(path.substr(slash));
  }
  if (!home.empty() && path.starts_with(home)) {
    const std::string_view rest = path.substr(home.size());
    // The match must end at a separator. With home /home/a, the path /home/a/v becomes ~/v, while
    // /home/ab stays whole.
    if (rest.empty() || rest.front() == '/' || rest.front() == '\\') return "~" + std::string(rest);
  }
  return std::string(path);
}

// Built from the inside out and written by the JSON library, which escapes quotes and backslashes
// in the command.
std::string mcp_config(std::string_view command) {
  json::Json kiv = json::Json::object();
  kiv["args"] = json::Json::array({"mcp"});
  kiv["command"] = std::string(command);
  json::Json servers = json::Json::object();
  servers["kiv"] = std::move(kiv);
  json::Json document = json::Json::object();
  document["mcpServers"] = std::move(servers);
  return json::dump_json(document, 2);
}

void reveal_vault(SettingsWindowState& state) {
  if (!state.host) return;
  // The job takes its own copies of host and path, so it does not touch the state while running.
  // There is nothing to write back, hence the empty step.
  run_settings_job(state, [host = state.host, path = state.settings.vault_path]() {
    host->reveal(path);
    return SettingsUiStep{};
  });
}

// Only queues the dialog, opened at the current vault folder; the answer arrives later in
// vault_folder_chosen.
void change_vault(SettingsWindowState& state, oskel::WindowRequests& requests) {
  oskel::FileDialogCall call;
  call.request.kind = oskel::FileDialogKind::folder;
  call.request.directory = state.settings.vault_path;
  call.callback = oskel::completion<SettingsWindowState>(
      [](SettingsWindowState& s, const oskel::FileDialogResult& result, oskel::WindowRequests&) {
        vault_folder_chosen(s, result);
      });
  requests.file_dialogs.push_back(
      std::make_shared<std::optional<oskel::FileDialogCall>>(std::move(call)));
}

void vault_folder_chosen(SettingsWindowState& state, const oskel::FileDialogResult& result) {
  if (result.outcome == oskel::FileDialogOutcome::failed) {
    // No portal answers on this desktop: say so and take a typed path.
    state.folder_chooser_error = result.error.empty() ? std::string("no answer") : result.error;
    // Overwrites text left from an earlier failure, so the field starts from the current vault
    // path.
    state.field_models.insert_or_assign(std::string(kVaultPathField),
                                        oskel::edit_model_from_str(state.settings.vault_path));
    return;
  }
  // Any outcome other than a choice changes nothing, and an earlier chooser error stays in place
  // too.
  if (result.outcome != oskel::FileDialogOutcome::chosen || result.paths.empty()) return;
  state.folder_chooser_error.reset();
  std::string path = decode_utf8_lossy(result.paths.front());
  // Choosing the folder already in use clears the error above but saves nothing.
  if (path.empty() || path == state.settings.vault_path) return;
  core::Settings edited = state.settings;
  edited.vault_path = std::move(path);
  commit_settings(state, std::move(edited));
}

void vault_path_typed(SettingsWindowState& state) {
  const auto found = state.field_models.find(kVaultPathField);
  if (found == state.field_models.end()) return;
  std::optional<std::string> path = core::typed_vault_path(found->second.text);
  // A path that is not accepted leaves both the field and the error in place, so the user can go
  // on editing.
  if (!path) return;
  state.folder_chooser_error.reset();
  // The path is a separate string by now, so the model can be erased; found must not be used after
  // this.
  state.field_models.erase(found);
  if (*path == state.settings.vault_path) return;
  core::Settings edited = state.settings;
  edited.vault_path = std::move(*path);
  commit_settings(state, std::move(edited));
}

void install_skill(SettingsWindowState& state) {
  if (!state.host) return;
  run_settings_job(state, [host = state.host]() -> SettingsUiStep {
    return
        [status = host->install_agent_skill()](SettingsWindowState& s) { s.skill_status = status; };
  });
}

void change_cli_link(SettingsWindowState& state, bool add) {
  if (!state.host) return;
  // Set before the job starts and cleared in the step that stores the new status. Until then the
  // page offers no press on the link button, which keeps a second change from starting there.
  state.cli_busy = true;
  run_settings_job(state, [host = state.host, add]() -> SettingsUiStep {
    const CliLinkStatus status = add ? host->add_cli_link() : host->remove_cli_link();
    return [status](SettingsWindowState& s) {
      s.cli_link = status;
      s.cli_busy = false;
    };
  });
}

void copy_press(SettingsWindowState& state, std::string_view kind, oskel::WindowRequests& requests,
                Clock::time_point now) {
  std::string text = core::cli_command();
  if (kind == "mcp") {
    // An installed link is preferred, so the copied configuration names the link's path; in every
    // other state, or with no status yet, it names the plain command.
    const bool linked = state.cli_link && state.cli_link->state == shell::CliLinkState::installed;
    text = mcp_config(linked ? state.cli_link->link.string() : text);
  }
  oskel::ClipboardContent content;
  content.text.assign(text);
  requests.clipboard_write = std::move(content);
  state.copied_kind = std::string(kind);
  state.copied_until = now + kCopiedLife;
  settings_tick(state, now, requests);
}

}  // namespace kiv::settings_window
