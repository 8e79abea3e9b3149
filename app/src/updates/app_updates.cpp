/*
 * Connects the account updater to the app's windows, settings and translations. start_updates
 * builds an AppUpdateHost, an Updater that calls it and an AutoCheck that uses the updater, and
 * keeps the three in UpdateServices. Questions go through ask, which blocks its caller until the
 * dialog answers or the questions are cancelled. Pages to open and restarts are left to
 * handle_update_outcome.
 */
#include "kiv-app/app_updates.h"

#include <chrono>
#include <cstdio>

#include "base/app_identity.h"
#include "base/log.h"
#include "kiv-account/install.h"
#include "kiv-account/install_detect.h"
#include "kiv-account/update_download.h"
#include "kiv-account/update_schedule.h"
#include "kiv-app/app_actions.h"
#include "kiv-app/app_state.h"
#include "kiv-app/main_post.h"
#include "kiv-app/quit.h"
#include "kiv-i18n/translate.h"
#include "kiv-shell/desktop_open.h"
#include "kiv-shell/notification.h"
#include "kiv-win-settings/settings_window_slot.h"

namespace kiv::app {

namespace {

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  // Both ends are indexes, hence the + 1: " a b" followed by a line break has first 1 and last 3,
  // so 3 characters are kept.
  return text.substr(first, last - first + 1);
}

// The model's lock is held only while the language is read, not during the translation that
// follows.
i18n::UiLanguage language_of(const ui::SharedAppModel& model) {
  return model ? model->lock()->language : i18n::kEnglish;
}

}  // namespace

AppUpdateHost::AppUpdateHost(ui::SharedAppModel model, AskUpdate ask,
                             std::function<void(const account::UpdateState&)> state_changed,
                             std::function<void()> open_settings)
    : m_model(std::move(model)),
      m_ask(std::move(ask)),
      m_state_changed(std::move(state_changed)),
      m_open_settings(std::move(open_settings)) {}

std::string AppUpdateHost::update_text(std::string_view key,
                                       std::optional<std::string> version) const {
  const i18n::UiLanguage language = language_of(m_model);
  if (version)
    return i18n::i18n_translate(language, key, {{"product", "Kiv"}, {"version", *version}});
  return i18n::i18n_translate(language, key, {{"product", "Kiv"}});
}

std::string AppUpdateHost::message_text(const account::AccountText& message) const {
  const i18n::UiLanguage language = language_of(m_model);
  // Plain text is first looked up among the known messages and shown unchanged if it has no
  // translation key. The other form names its key and is translated with its parameters.
  if (const auto* text = std::get_if<account::AccountText::Text>(&message.value)) {
    if (auto key = i18n::message_translation_key(text->text))
      return i18n::i18n_translate(language, *key);
    return text->text;
  }
  const auto& key = std::get<account::AccountText::Key>(message.value);
  std::vector<i18n::Arg> args;
  for (const auto& [name, value] : key.params) args.emplace_back(name, value);
  return i18n::i18n_translate(language, key.key, std::span<const i18n::Arg>(args));
}

void AppUpdateHost::state_changed(const account::UpdateState& state) {
  if (m_state_changed) m_state_changed(state);
}

// Meant for the update thread, not the one that runs the dialog, which could not answer during the
// wait. A cancel, an empty m_ask and a dialog that goes away unanswered all count as no.
bool AppUpdateHost::ask(UpdateQuestion question) {
  if (m_cancelled || !m_ask) return false;
  std::future<bool> answer = m_ask(std::move(question));
  // Checked now and then, so cancelling lets the update thread go.
  while (answer.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
    if (m_cancelled) return false;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return false;  // the window went away unanswered
  }
}

bool AppUpdateHost::offer_update(const std::string& version, const account::AccountText& notes) {
  return ask({update_text("update.title"), update_text("update.available", version),
              message_text(notes), update_text("update.download"), update_text("update.later")});
}

bool AppUpdateHost::offer_install(const std::string& version) {
  return ask({update_text("update.readyTitle"), update_text("update.ready", version), "",
              update_text("update.install"), update_text("update.later")});
}

bool AppUpdateHost::auto_check_enabled() {
  return m_model && m_model->lock()->settings.check_updates;
}

void AppUpdateHost::show_update_alert(const std::string& title, const std::string& body) {
  // If the title or body comes out empty, the blank line is left at one end and trimmed removes
  // it: "Failed" with no body becomes just "Failed".
  const std::string text = trimmed(message_text(account::account_text(title)) + "\n\n" +
                                   message_text(account::account_text(body)));
  (void)ask({"Kiv", text, "", "", i18n::i18n_translate(language_of(m_model), "common.ok")});
}

void AppUpdateHost::notify_installing() {
  shell::show_notification(update_text("update.noticeTitle"), update_text("update.noticeBody"));
}

void AppUpdateHost::host_log(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
}

void AppUpdateHost::open_update_settings() {
  if (m_open_settings) m_open_settings();
}

// A waiting ask sees the flag at its next check, within about 200 ms; later questions return false
// at once.
void AppUpdateHost::cancel_questions() {
  m_cancelled = true;
}

UpdateServices::~UpdateServices() {
  // Cancelled first: a check still waiting in ask could otherwise hold up the end of auto_check.
  // auto_check then goes while the updater and host it depends on still exist.
  if (host) host->cancel_questions();
  auto_check.reset();
}

// The restart script waits for this process to end: the quit hook ends it.
void handle_update_outcome(const account::UpdateOutcome& outcome) {
  if (const auto* page = std::get_if<account::outcome::OpenPage>(&outcome)) {
    // Only web pages: the address is handed to the desktop's opener.
    if (page->url.starts_with("https://")) (void)shell::open_path(page->url);
  } else if (std::holds_alternative<account::outcome::QuitForRestart>(outcome)) {
    (void)request_quit();
  }
}

void start_updates(AppState& state) {
  if (!state.services || state.services->updates) return;
  AppServices& services = *state.services;
  // Nothing of an earlier run's download outlives it.
  account::clear_update_work_folders();
  // The result is taken either way, but only a failed install is reported.
  if (auto result = account::take_install_result(); result && !result->installed) {
    log_line(kKivLogPrefix, result->text);
    shell::show_notification("Kiv", result->text);
  }
  auto updates = std::make_shared<UpdateServices>();
  // Weak, so the host does not keep the dialog alive. When the dialog is gone, the future handed
  // back already holds false and ask returns without waiting.
  std::weak_ptr<oskel::WindowAppHandle> dialog = services.update_window.app;
  updates->host = std::make_unique<AppUpdateHost>(
      services.shared_settings.model,
      [dialog](UpdateQuestion question) {
        if (auto app = dialog.lock()) return ask_in_update_dialog(*app, std::move(question));
        std::promise<bool> none;
        none.set_value(false);
        return none.get_future();
      },
      [settings = std::weak_ptr(services.settings_window.app)](const account::UpdateState& now) {
        if (auto app = settings.lock()) settings_window::post_update_state(*app, now);
      },
      // Through the main window, which hands the settings window the current
      // update state before showing it.
      [app = state.app] {
        post_to_main(
            app, [](AppState& main, oskel::WindowRequests&) { show_settings_at(main, "updates"); });
      });
  // Host, updater and auto_check are made in this order because each is given a reference to the
  // one before; the unique_ptrs keep those addresses fixed.
  updates->updater =
      std::make_unique<account::Updater>(account::make_update_config(kVersion), *updates->host);
  updates->auto_check =
      std::make_unique<account::AutoCheck>(*updates->updater, handle_update_outcome);
  {
    // Published only once all three parts are set, and under the link's mutex, so a reader that
    // takes it never sees them half built.
    std::lock_guard lock(services.updater_link->mutex);
    services.updater_link->updates = updates;
  }
  services.updates = std::move(updates);
}

}  // namespace kiv::app
