#include "kiv-app/start_up.h"

#include "kiv-app/draw_window.h"
#include "kiv-app/region_window.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "base/app_identity.h"
#include "base/log.h"
#include "files/atomic_write.h"
#include "kiv-account/analytics.h"
#include "kiv-app/app_started.h"
#include "kiv-app/app_state.h"
#include "kiv-app/build_identity.h"
#include "kiv-app/incoming_content.h"
#include "kiv-app/main_post.h"
#include "kiv-app/note_links.h"
#include "kiv-app/pane_widening.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/quit.h"
#include "kiv-app/quit_signals.h"
#include "kiv-app/settings_window_link.h"
#include "kiv-app/setup_windows_link.h"
#include "kiv-app/single_instance.h"
#include "kiv-app/started_listing.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-app/window_specs.h"
#include "kiv-core/paths.h"
#include "kiv-os/deep_link.h"
#include "kiv-shell/file_arguments.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/vocabulary.h"
#include "oskel-app/application_id.h"
#include "oskel-tooling/run_app.h"

namespace kiv::app {

namespace {

// A launch the socket took: flags run as launch commands; otherwise links
// and files open, and the main window comes forward unless only files were
// named.
void deliver_launch(const std::shared_ptr<oskel::WindowAppHandle>& app,
                    std::vector<std::string> arguments) {
  LaunchRoute route = route_launch(arguments);
  if (!route.commands.empty()) {
    post_to_main(app,
                 [commands = std::move(route.commands)](AppState& state, oskel::WindowRequests&) {
                   for (const LaunchCommand& command : commands) run_launch_command(state, command);
                 });
    return;
  }
  post_to_main(app, [links = std::move(route.links), files = std::move(route.files)](
                        AppState& state, oskel::WindowRequests&) {
    for (const std::string& link : links) open_note_link(state, link);
    for (const auto& file : files) open_note_file(state, file);
  });
  if (route.show_main) app->activate();
}

// Stale temporary files go on a thread of their own: reading a folder of
// thousands of notes for them would hold up the first window.
void sweep_temp_files_aside(const std::filesystem::path& root) {
  try {
    std::thread([root] { files::sweep_temp_files(root); }).detach();
  } catch (const std::system_error&) {
    files::sweep_temp_files(root);
  }
}

core::Vault open_configured_vault(const core::Settings& settings) {
  const auto folder = core::vault_dir(settings);
  auto vault = core::open_vault(folder, core::TempFileSweep::by_caller);
  if (vault) {
    sweep_temp_files_aside(vault->root);
    return std::move(*vault);
  }
  log_line(kKivLogPrefix,
           "can't open the vault at " + folder.string() + ": " + vault.error().message);
  return core::Vault{folder, nullptr};
}

speech::SpeechService make_speech_service(const core::Settings& settings) {
  const auto config = core::config_dir();
  const char* tmp = std::getenv("TMPDIR");
  speech::SpeechServiceConfig service_config;
  service_config.companion_folder = companion_folder();
  service_config.models_folder = config / "models";
  service_config.config_folder = config;
  service_config.temporary_folder = tmp && *tmp ? tmp : "/tmp";
  service_config.credentials.base_folder = config;
  service_config.credentials.service_name = std::string(kApplicationId) + ".key";
  speech::SpeechService service = speech::new_speech_service(service_config);
  if (service.local && service.local->vocabulary)
    speech::set_local_vocabulary(*service.local->vocabulary, settings.dictionary);
  return service;
}

}  // namespace

bool is_tooling_run(const oskel::ToolingOptions& options) {
  // The playground on screen is a developer's run too.
  return oskel::tooling_requested(options) || options.native || options.playground.has_value();
}

StartWindow start_window_for(bool tooling, std::string_view onboard_variable,
                             std::string_view onboarded_build) {
  if (tooling) return StartWindow::main;
  return onboard_variable == "1" || onboarded_build.empty() ? StartWindow::onboarding
                                                            : StartWindow::main;
}

int run_kiv(std::vector<std::string> arguments, oskel::ToolingOptions options,
            window::LaunchTokens launch_tokens) {
  oskel::set_application_id(std::string(kApplicationId));
  const bool tooling = is_tooling_run(options);

  // One normal run per user; a later one hands its launch over and ends.
  std::unique_ptr<InstanceGuard> guard;
  auto inbox = std::make_shared<LaunchInbox>();
  if (!tooling) {
    InstanceAcquisition acquired =
        acquire_single_instance(core::config_dir(), absolute_file_arguments(arguments), inbox);
    if (acquired.outcome == InstanceOutcome::forwarded) {
      if (acquired.delivered) return 0;
      log_line(kKivLogPrefix, "the running Kiv did not answer");
      return 1;
    }
    guard = std::move(acquired.guard);
  }

  const auto settings_file = core::settings_path();
  core::LoadedSettings loaded = core::load_settings(settings_file);
  core::Settings settings = std::move(loaded.settings);
  if (!tooling && (loaded.needs_save || loaded.damaged))
    (void)core::save_settings(settings, settings_file, loaded.damaged);

  core::Vault vault = open_configured_vault(settings);
  // A tooling run lists at once: its scenes pick notes before the first commit.
  std::optional<StartedListing> listing = tooling ? std::nullopt : start_listing(vault);

  account::AnalyticsClient analytics = account::default_analytics_client();
  if (!tooling) {
    if (account::ensure_analytics_id(settings.analytics_id))
      (void)core::save_settings(settings, settings_file, false);
    account::configure_analytics(analytics, settings.analytics, settings.analytics_id);
    account::track_event(analytics, {account::UsageEventKind::app_launched, std::string(kVersion)});
  }

  const i18n::UiLanguage language = i18n::resolve_ui_language(settings.locale);
  auto model = std::make_shared<ui::AppModel>(ui::AppModelFields{settings, vault, 0, 0, language});
  if (!tooling) install_exit_hook(model, analytics);

  auto environment = std::make_shared<std::optional<AppStateEnvironment>>();
  oskel::WindowSlot main = main_window_slot(settings, environment);
  const std::shared_ptr<oskel::WindowAppHandle> app = main.spec.app;
  std::vector<oskel::WindowSlot> others = other_window_slots();
  others[0] = draw_window_slot(HostSender{model, app}, DrawWindowMode::draw);
  others[1] = draw_window_slot(HostSender{model, app}, DrawWindowMode::annotate);
  others[2] =
      region_window_slot(HostSender{model, app}, WindowLink{others[1].spec.app, others[1].handle});
  AppServices services;
  services.shortcuts = std::make_shared<oskel::ShortcutService>();
  main.spec.shortcuts = services.shortcuts;
  services.speech = make_speech_service(settings);
  install_settings_window(others, settings, HostSender{model, app}, services.speech,
                          services.capture_state, services.updater_link);
  auto preview_annotate = install_panel_windows(others, HostSender{model, app});

  services.guard = std::move(guard);
  services.analytics = analytics;
  install_setup_windows(others, HostSender{model, app}, services.speech, tooling);
  services.shared_settings = HostSender{model, app};
  VoicePanelSlot voice = voice_panel_slot(HostSender{model, app}, voice_services(services.speech));
  others[5] = std::move(voice.slot);
  services.voice_panel = voice.link;
  link_other_windows(services, others);
  services.preview_annotate = std::move(preview_annotate);
  const char* onboard = std::getenv("KIV_ONBOARD");
  services.start_window =
      start_window_for(tooling, onboard ? onboard : "", settings.onboarded_build);
  // The onboarding comes first: the main window waits hidden until it ends.
  if (services.start_window == StartWindow::onboarding) {
    main.spec.show_at_start = false;
    main.spec.activate_on_start = false;
  }
  if (!tooling)
    for (const std::string& argument : arguments)
      if (os::parse_deep_link(argument)) services.pending_links.push_back(argument);

  *environment = AppStateEnvironment{std::move(services), vault, settings, app, tooling, language,
                                     std::move(listing)};

  if (!tooling) {
    install_quit_signals(app);
    // The desktop side starts first, so the flags below find the capture
    // keys and the tray in place.
    post_to_main(app, [](AppState& state, oskel::WindowRequests&) {
      restore_collapsed_size(state);
      on_app_started(state);
    });
    route_incoming_content(app);
    // Launch flags of this first start run like those of a later launch;
    // files given on the command line open once the window exists, beside
    // what the flags opened.
    const auto commands = launch_flag_commands(arguments);
    if (!commands.empty()) {
      post_to_main(app, [commands](AppState& state, oskel::WindowRequests&) {
        for (const LaunchCommand& command : commands) run_launch_command(state, command);
      });
    }
    if (auto files = shell::file_arguments(arguments); !files.empty()) {
      post_to_main(app, [files = std::move(files)](AppState& state, oskel::WindowRequests&) {
        for (const auto& file : files) open_note_file(state, file);
      });
    }
    // From here on launches forwarded over the socket reach this
    // application, the ones that came early first.
    inbox->open([app](std::vector<std::string> launch) { deliver_launch(app, std::move(launch)); });
  }

  auto screen_width = std::make_shared<std::atomic<float>>(900.0f);
  auto setup = [main = std::move(main), others = std::move(others),
                screen_width](const std::vector<window::MonitorInfo>& monitors) mutable {
    return spawn_windows(monitors, std::move(main), std::move(others), screen_width);
  };
  // With the dock off, a reopen no window handles shows none (--desktop runs).
  auto failed = oskel::run_app(std::move(setup), std::move(options), launch_tokens, !settings.dock);
  // The services still finish their writes while this run holds the lock;
  // a launch meanwhile would go nowhere.
  inbox->close();
  if (failed) {
    log_line(kKivLogPrefix, *failed);
    return 1;
  }
  return 0;
}

}  // namespace kiv::app
