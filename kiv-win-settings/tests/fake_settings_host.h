/*
 * Stands in for the desktop host so that page tests run without touching the system. Answers come
 * from public fields that a test sets before the call, and the calls that act are noted in lists
 * and counters to read afterwards. The two sides are not linked: an action is recorded but changes
 * no answer, so a test that wants a new status sets it itself.
 */
#pragma once
// A settings host for tests: every answer is a field the test sets, and
// the calls that change something are counted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kiv-win-settings/settings_host.h"

namespace kiv::settings_window {

class FakeSettingsHost : public SettingsHost {
 public:
  bool runs_inline() const override { return inline_calls; }
  bool login_item_enabled() const override { return login_on; }
  // Notes the wanted value and returns the error the test chose. The switch state in login_on
  // stays as it was, even when no error is returned.
  std::optional<LoginItemError> set_login_item(bool on) const override {
    login_sets.push_back(on);
    return login_error;
  }
  PermissionStatus permission_status(bool screen_asked) const override {
    ++permission_reads;
    PermissionStatus status = permissions;
    // The caller's flag replaces the one in the permissions field, so setting screen_asked there
    // has no effect.
    status.screen_asked = screen_asked;
    return status;
  }
  void request_permission(core::PermissionKind kind, bool) const override {
    requested.push_back(kind);
  }
  std::vector<RecordingAppEntry> list_recording_apps() const override { return recording; }
  account::UpdateState update_status() const override { return update; }
  void run_update_action(std::uint8_t kind) const override { update_actions.push_back(kind); }
  AgentSkillStatus agent_skill_status() const override { return skill; }
  AgentSkillStatus install_agent_skill() const override { return skill; }
  CliLinkStatus cli_link_status() const override { return link; }
  // Adding and removing return the same field, so a test sets the status that the change should
  // lead to beforehand.
  CliLinkStatus add_cli_link() const override { return link; }
  CliLinkStatus remove_cli_link() const override { return link; }
  void reveal(const std::string& path) const override { revealed.push_back(path); }
  void open(const std::string& target) const override { opened.push_back(target); }
  std::optional<speech::SpeechService> speech_service() const override {
    // Calling an empty std::function throws, so a test that sets no speech source gets an empty
    // result instead.
    return speech ? speech() : std::nullopt;
  }
  void replay_setup() const override { ++replays; }
  ShortcutHold shortcut_hold() const override { return hold; }

  bool inline_calls = false;
  bool login_on = false;
  std::optional<LoginItemError> login_error;
  PermissionStatus permissions{"granted", "granted", true, true, false};
  std::vector<RecordingAppEntry> recording;
  account::UpdateState update{account::state::Idle{}};
  AgentSkillStatus skill;
  CliLinkStatus link;
  std::function<std::optional<speech::SpeechService>()> speech;
  ShortcutHold hold = ShortcutHold::none;

  // The host's methods are const, so whatever they record has to be mutable.
  mutable std::vector<bool> login_sets;
  mutable int permission_reads = 0;
  mutable std::vector<core::PermissionKind> requested;
  mutable std::vector<std::uint8_t> update_actions;
  mutable std::vector<std::string> revealed;
  mutable std::vector<std::string> opened;
  mutable int replays = 0;
};

}  // namespace kiv::settings_window
