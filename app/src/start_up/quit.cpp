#include "kiv-app/quit.h"
#include "kiv-app/note_writes.h"

#include <atomic>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "kiv-app/app_updates.h"
#include "kiv-app/main_post.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/panel_windows.h"
#include "kiv-core/trash.h"
#include "kiv-shell/quit_fallback.h"

namespace kiv::app {

namespace {

struct ExitContext {
  ui::SharedAppModel model;
  account::AnalyticsClient analytics;
};

// Set once and never freed: the hook may run while other threads still use
// the model.
std::atomic<ExitContext*> g_exit_context{nullptr};
std::atomic<bool> g_exit_hook_ran{false};

constexpr auto kFlushLimit = std::chrono::seconds(2);

// Filled once by the start hook and kept for the rest of the process.
std::mutex g_quit_hook_mutex;
std::function<void()> g_quit_hook;

}  // namespace

void exit_hook() {
  ExitContext* context = g_exit_context.load();
  if (!context || g_exit_hook_ran.exchange(true)) return;
  if (auto locked = context->model->try_lock()) {
    if ((*locked)->vault.cache) (void)core::empty_vault_trash((*locked)->vault);
  }
  account::flush_analytics(context->analytics, kFlushLimit);
}

bool install_exit_hook(ui::SharedAppModel model, account::AnalyticsClient analytics) {
  auto* context = new ExitContext{std::move(model), std::move(analytics)};
  ExitContext* expected = nullptr;
  if (!g_exit_context.compare_exchange_strong(expected, context)) {
    delete context;
    return false;
  }
  std::atexit(exit_hook);
  std::at_quick_exit(exit_hook);
  return true;
}

bool set_quit_hook(std::function<void()> hook) {
  std::lock_guard lock(g_quit_hook_mutex);
  if (g_quit_hook || !hook) return false;
  g_quit_hook = std::move(hook);
  return true;
}

bool request_quit() {
  std::function<void()> hook;
  {
    std::lock_guard lock(g_quit_hook_mutex);
    hook = g_quit_hook;
  }
  if (!hook) return false;
  hook();
  return true;
}

void start_quit_fallback(std::chrono::milliseconds wait) {
  // Each quit's state stays for the rest of the process, so no fallback is
  // ever stood down.
  static std::mutex kept_mutex;
  static std::list<shell::QuitFallback> kept;
  std::lock_guard lock(kept_mutex);
  shell::QuitFallback& fallback = kept.emplace_back();
  fallback.action = std::make_shared<const std::function<void()>>([] { std::quick_exit(0); });
  shell::start_quit_fallback(fallback, wait);
}

void quit_app(AppState& state, oskel::WindowRequests& requests) {
  start_quit_fallback(std::chrono::seconds(15));
  save_edited_note(state);
  // The trash goes after every note write still queued, and the quit waits
  // for all of them.
  empty_trash_in_background(state);
  finish_note_writes(state);
  bool file_window_saves = false;
  if (state.services) {
    // An update question left open would hold its update thread until the
    // fallback ends the process.
    if (state.services->updates && state.services->updates->host)
      state.services->updates->host->cancel_questions();
    // The loop ends without running what other windows still have queued:
    // a file window on screen saves first and then hands the quit back.
    if (state.app)
      file_window_saves = save_file_window(state.services->file_window, [app = state.app] {
        post_to_main(app, [](AppState&, oskel::WindowRequests& then) {
          then.dismissal = oskel::WindowDismissal::quit;
        });
      });
    account::flush_analytics(state.services->analytics, kFlushLimit);
  }
  if (!file_window_saves) requests.dismissal = oskel::WindowDismissal::quit;
}

}  // namespace kiv::app
