#pragma once
// Updates joined to the application: the host the updater talks to (the
// questions in Kiv's update window, the desktop notice, the log, the
// "checkUpdates" setting), the periodic check, and what a start does about
// the previous run's update (its install result, its work folders).

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "kiv-account/update_schedule.h"
#include "kiv-account/updater.h"
#include "kiv-app/update_dialog.h"
#include "kiv-ui/app_model.h"

namespace kiv::app {

// How the host asks a question; the update window's in the program.
using AskUpdate = std::function<std::future<bool>(UpdateQuestion)>;

class AppUpdateHost final : public account::UpdateHost {
 public:
  // `open_settings` shows the settings window at its updates section; none
  // leaves that request unanswered.
  AppUpdateHost(ui::SharedAppModel model, AskUpdate ask,
                std::function<void(const account::UpdateState&)> state_changed,
                std::function<void()> open_settings = {});

  void state_changed(const account::UpdateState& state) override;
  bool offer_update(const std::string& version, const account::AccountText& notes) override;
  bool offer_install(const std::string& version) override;
  bool prompts_muted() override { return false; }
  bool auto_check_enabled() override;
  void show_update_alert(const std::string& title, const std::string& body) override;
  void notify_installing() override;
  void host_log(const std::string& line) override;
  void open_update_settings() override;

  // Unanswered questions count as "later" from now on, so update threads
  // never wait on a window that is going away.
  void cancel_questions();

  // The translated text of a key with "product" (and "version").
  std::string update_text(std::string_view key, std::optional<std::string> version = {}) const;
  // An updater message in the interface language.
  std::string message_text(const account::AccountText& message) const;

 private:
  bool ask(UpdateQuestion question);

  ui::SharedAppModel m_model;
  AskUpdate m_ask;
  std::function<void(const account::UpdateState&)> m_state_changed;
  std::function<void()> m_open_settings;
  std::atomic<bool> m_cancelled{false};
};

// The updater with its host and periodic check; destroyed, it stops the
// check first and lets no question hold it up.
struct UpdateServices {
  std::unique_ptr<AppUpdateHost> host;
  std::unique_ptr<account::Updater> updater;
  std::unique_ptr<account::AutoCheck> auto_check;
  UpdateServices() = default;
  UpdateServices(const UpdateServices&) = delete;
  UpdateServices& operator=(const UpdateServices&) = delete;
  ~UpdateServices();
};

// What an update step's outcome asks of the application: a web page to
// open, or a quit for the restart.
void handle_update_outcome(const account::UpdateOutcome& outcome);

struct AppState;
// At start (not in tooling runs): clears earlier work folders, reports the
// previous run's install when it failed, builds the updater and starts the
// periodic check whose outcomes open the download page or quit for the
// restart.
void start_updates(AppState& state);

}  // namespace kiv::app
