// The vault page's actions: shortened paths, the copied texts and their
// marker, the folder dialog's answer, and the skill and link operations
// against a temporary home folder.

#include "kiv-win-settings/vault_actions.h"

#include <gtest/gtest.h>

#include "kiv-core/skill.h"
#include "kiv-win-settings/settings_host.h"
#include "kiv-win-settings/settings_logic.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::settings_window {
namespace {

// Shared between a test and the state's settings callback, so that the test can read what was
// sent.
struct Sent {
  std::vector<core::Settings> messages;
};

// The callback holds its own reference to the record and stores a copy of each settings object,
// since the pointer it is handed dies when it returns. The vault starts at /home/ada/Kiv, which
// later tests rely on as the unchanged value.
SettingsWindowState state_with(std::shared_ptr<Sent> sent) {
  core::Settings settings;
  settings.vault_path = "/home/ada/Kiv";
  return new_settings_state(settings, [sent](std::unique_ptr<core::Settings> edited) {
    sent->messages.push_back(*edited);
  });
}

TEST(VaultPaths, HomeAndOtherUsersFoldersShortenToTilde) {
  struct Case {
    std::string_view path, home, shown;
  };
  // The home folder matches only as whole path parts, so /home/adam is not taken for /home/ada
  // plus an "m". A folder under /Users shortens even when it is not the given home, but needs a
  // user name: /Users//Kiv stays as it is.
  for (const Case& c : {Case{"/home/ada", "/home/ada", "~"},
                        Case{"/home/ada/Notes/Kiv", "/home/ada", "~/Notes/Kiv"},
                        Case{"/home/adam/Kiv", "/home/ada", "/home/adam/Kiv"},
                        Case{"/Users/bob/Kiv", "/home/ada", "~/Kiv"},
                        Case{"/Users//Kiv", "", "/Users//Kiv"}, Case{"/srv/Kiv", "", "/srv/Kiv"}})
    EXPECT_EQ(tilde_path(c.path, c.home), c.shown) << c.path;
}

TEST(VaultCopy, CommandsAndTheToolConfigurationGoToTheClipboardWithAMarker) {
  EXPECT_EQ(mcp_config("kiv"),
            "{\n  \"mcpServers\": {\n    \"kiv\": {\n      \"args\": [\n        \"mcp\"\n      ],\n"
            "      \"command\": \"kiv\"\n    }\n  }\n}");
  // A quote inside the command has to be escaped, or the copied configuration would not be valid
  // JSON.
  EXPECT_NE(mcp_config("/a \"b\"").find(R"("command": "/a \"b\"")"), std::string::npos);

  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // One fixed time is passed to both the press and the tick, so the marker's end can be compared
  // exactly.
  const Clock::time_point now = Clock::now();
  struct Case {
    shell::CliLinkState link;
    std::string_view kind;
    std::string command;
  };
  // The full link path goes into the tool configuration only when the link is installed. A foreign
  // link falls back to the plain command, and the "cli" copy uses the plain command even with the
  // link installed.
  for (const Case& c : {Case{shell::CliLinkState::installed, "mcp", "/home/ada/.local/bin/kiv"},
                        Case{shell::CliLinkState::foreign, "mcp", core::cli_command()},
                        Case{shell::CliLinkState::installed, "cli", core::cli_command()}}) {
    state.cli_link = shell::CliLinkStatus{"/home/ada/.local/bin/kiv", true, c.link};
    // Fresh requests for each case, so a clipboard text left by the case before cannot pass the
    // check.
    oskel::WindowRequests requests;
    copy_press(state, c.kind, requests, now);
    ASSERT_TRUE(requests.clipboard_write);
    const std::string copied(requests.clipboard_write->text.reveal());
    EXPECT_EQ(copied, c.kind == "mcp" ? mcp_config(c.command) : c.command);
    EXPECT_EQ(state.copied_kind, c.kind);
    EXPECT_EQ(state.copied_until, now + kCopiedLife);
    // The press also asks for a later wake, which lets the marker expire without any input.
    EXPECT_FALSE(requests.wake_after.empty());
  }
  oskel::WindowRequests later;
  // The end is inclusive: a tick at exactly now + kCopiedLife already clears the marker.
  settings_tick(state, now + kCopiedLife, later);
  EXPECT_FALSE(state.copied_until);
}

TEST(VaultFolder, OnlyAnotherChosenFolderBecomesTheVault) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // The outcome decides, not the path: this cancelled answer carries a folder and is still
  // ignored. The third answer is a real choice, but names the current vault, so nothing is sent
  // either.
  vault_folder_chosen(state, {oskel::FileDialogOutcome::cancelled, {"/elsewhere"}, ""});
  vault_folder_chosen(state, {oskel::FileDialogOutcome::failed, {}, "no portal"});
  vault_folder_chosen(state, {oskel::FileDialogOutcome::chosen, {"/home/ada/Kiv"}, ""});
  EXPECT_TRUE(sent->messages.empty());
  // The byte ff is never valid UTF-8, so it is stored as the replacement character, the three
  // bytes ef bf bd.
  vault_folder_chosen(state, {oskel::FileDialogOutcome::chosen, {"/home/ada/Notes\xff"}, ""});
  ASSERT_EQ(sent->messages.size(), 1u);
  EXPECT_EQ(sent->messages[0].vault_path, "/home/ada/Notes\xef\xbf\xbd");

  // The dialog asks for a folder, opening at the vault.
  oskel::WindowRequests requests;
  // The dialog's start folder comes from the state, so this also shows that the choice changed the
  // state itself and not just the copy that was sent.
  change_vault(state, requests);
  ASSERT_EQ(requests.file_dialogs.size(), 1u);
  const oskel::FileDialogCall& call = **requests.file_dialogs[0];
  EXPECT_EQ(call.request.kind, oskel::FileDialogKind::folder);
  EXPECT_EQ(call.request.directory, "/home/ada/Notes\xef\xbf\xbd");
}

// A desktop without a folder chooser says why and takes a typed absolute
// path instead; a relative one stays in the field and changes nothing.
TEST(VaultFolder, WithoutAFolderChooserATypedAbsolutePathBecomesTheVault) {
  testkit::ScopedEnv env("HOME", "/home/ada");
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // The failure keeps its message and fills the path field with the current vault, ready to be
  // edited.
  vault_folder_chosen(state, {oskel::FileDialogOutcome::failed, {}, "no file dialog portal"});
  ASSERT_EQ(state.folder_chooser_error, "no file dialog portal");
  ASSERT_TRUE(state.field_models.contains(kVaultPathField));
  EXPECT_EQ(state.field_models.at(std::string(kVaultPathField)).text, "/home/ada/Kiv");
  struct Case {
    std::string typed;
    std::optional<std::string> vault;
  };
  // The refused inputs have to come first, because the accepted one removes both the error and the
  // field. In the last case the outer spaces are trimmed and the tilde becomes HOME, so " ~/Notes
  // " gives /home/ada/Notes.
  for (const Case& c : {Case{"Notes", std::nullopt}, Case{"  ", std::nullopt},
                        Case{" ~/Notes ", "/home/ada/Notes"}}) {
    state.field_models.insert_or_assign(std::string(kVaultPathField),
                                        oskel::edit_model_from_str(c.typed));
    vault_path_typed(state);
    if (!c.vault) {
      EXPECT_TRUE(sent->messages.empty()) << c.typed;
      EXPECT_TRUE(state.folder_chooser_error) << c.typed;
      continue;
    }
    // One message in total, so the refused inputs before it sent nothing.
    ASSERT_EQ(sent->messages.size(), 1u);
    EXPECT_EQ(sent->messages[0].vault_path, *c.vault);
    EXPECT_FALSE(state.folder_chooser_error);
    EXPECT_FALSE(state.field_models.contains(kVaultPathField));
  }
}

TEST(VaultAgents, InstallingTheSkillAndLinkingShowWhatTheDiskSays) {
  // Declared before the environment override, which needs its path, and therefore destroyed after
  // it.
  testkit::TempFolder home;
  testkit::ScopedEnv env("HOME", home.path().c_str());
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // The host is made only once HOME points at the temporary folder, so the operations below work
  // there.
  state.host = make_desktop_settings_host({.cli_link = shell::cli_link_info()});
  install_skill(state);
  ASSERT_TRUE(state.skill_status);
  EXPECT_TRUE(state.skill_status->installed);
  EXPECT_FALSE(state.skill_status->outdated);
  EXPECT_EQ(state.skill_status->path, home.path() / ".agents/skills/kiv/SKILL.md");

  // Tests run without a kiv program beside them: nothing to link to.
  change_cli_link(state, true);
  // The busy flag is already down when the call returns, so the result can be read without
  // waiting. Asking for a link with no target leaves its state at missing.
  EXPECT_FALSE(state.cli_busy);
  ASSERT_TRUE(state.cli_link);
  EXPECT_FALSE(state.cli_link->has_target);
  EXPECT_EQ(state.cli_link->state, shell::CliLinkState::missing);
}

}  // namespace
}  // namespace kiv::settings_window
