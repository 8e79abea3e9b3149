/*
 * Runs the handler that belongs to an event text from the tray. read_tray_choice first resolves
 * the text against the tray's current menu; a stale or malformed text ends there with no effect.
 * Activation and the show_main command lead to the same handler, and a handler that is not set is
 * skipped.
 */
#include "kiv-shell/tray_commands.h"

namespace kiv::shell {
namespace {

template <class F, class... Args>
void call(const F& handler, Args&&... args) {
  if (handler) handler(std::forward<Args>(args)...);
}

}  // namespace

void run_tray_command(const AppTray& tray, std::string_view text,
                      const TrayCommandHandlers& handlers) {
  const TrayChoice choice = read_tray_choice(tray, text);
  if (choice.kind == TrayChoice::Kind::activate) return call(handlers.show_main);
  if (choice.kind != TrayChoice::Kind::action) return;
  const core::TrayCommand& command = choice.command;
  using K = core::TrayCommandKind;
  switch (command.kind) {
    case K::show_main:
      return call(handlers.show_main);
    case K::open_note:
      return call(handlers.open_note, command.text);
    case K::copy_note:
      return call(handlers.copy_note, command.text);
    case K::mark_done:
      return call(handlers.mark_done, command.text);
    case K::archive_note:
      return call(handlers.archive_note, command.text);
    case K::new_note:
      return call(handlers.new_note);
    case K::quick_note:
      return call(handlers.launch_toggle, 1);
    case K::voice_note:
      return call(handlers.launch_toggle, 4);
    case K::dictate:
      return call(handlers.launch_toggle, 5);
    case K::draw:
      return call(handlers.toggle_draw);
    case K::annotate:
      return call(handlers.annotate);
    case K::copy_dictation:
      return call(handlers.copy_dictation, command.text);
    case K::open_vault:
      return call(handlers.open_vault);
    case K::open_settings:
      return call(handlers.open_settings);
    case K::set_autostart:
      // A set handler replaces the built-in set_autostart instead of running besides it. The
      // refresh comes after either one, so a menu rebuilt by it can read the new autostart state.
      if (handlers.set_autostart)
        handlers.set_autostart(command.value);
      else
        set_autostart(command.value);
      return call(handlers.refresh_tray);
    case K::quit:
      return call(handlers.quit);
    case K::none:
      return;
  }
}

}  // namespace kiv::shell
