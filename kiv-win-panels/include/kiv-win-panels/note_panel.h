#pragma once
// The quick-note panel: one multi-line field over other programs. Enter
// hands the trimmed text to the application as a new note and waits for
// its answer; only a saved note closes the panel, a failure keeps the text
// and says so. A text typed but not saved stays for the next opening. The
// panel closes on Escape, on an empty Enter and when it
// loses the focus (after a 300 ms grace from opening), and gives the focus
// back to the window that was active when it opened. The application is
// reached through `NotePanelHost`, the window through its handle and the
// focus hand-back through `activate`, so the logic stands on its own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kiv-core/vault.h"
#include "kiv-os/active_window.h"
#include "oskel-app/window_spec.h"
#include "oskel/edit_model.h"

namespace kiv::panels {

using NoteClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kNoteFocusGrace{300};
inline constexpr std::chrono::milliseconds kNoteFocusRecheck{20};
inline constexpr float kNotePanelWidth = 534;
inline constexpr float kNotePanelHeight = 162;

// How far below the top edge of a display of `display_height` points the
// panel sits: 18% of the height, at least 48 points.
float note_panel_offset(float display_height);

// The application's side: its message sink.
class NotePanelHost {
 public:
  virtual ~NotePanelHost() = default;
  // Hands the note to the application, which answers through
  // `note_save_result`.
  virtual void add_note(core::NewNote note) = 0;
  // Tells the application the panel hid itself.
  virtual void notify_hidden() = 0;
};

// Gives the focus back to a window; called off the UI thread.
using NoteActivate = std::shared_ptr<const std::function<void(os::WindowIdentity)>>;

// What the panel's state is built from.
struct NotePanelInitParts {
  std::shared_ptr<NotePanelHost> host;
  // The note window's own handle: its queue, visibility and loop wake.
  std::shared_ptr<oskel::WindowAppHandle> window;
  NoteActivate activate;
};

struct NotePanelState {
  oskel::EditModel editor;
  // The window active when the panel opened; none when it was one of ours.
  std::optional<os::WindowIdentity> context;
  NoteClock::time_point grace_until = NoteClock::now();
  std::shared_ptr<NotePanelHost> host;
  std::shared_ptr<oskel::WindowAppHandle> window;
  NoteActivate activate;
  std::uint64_t generation = 0;
  bool open = false;
  bool focused = false;
  bool saving = false;
  bool failed = false;
  // Set by an opening: the window puts the keyboard focus into the field.
  bool focus_requested = false;
  // The trimmed text handed over while `saving`.
  std::string sent_text;
  // The logical height of the display the panel opens on (900 without one).
  std::function<float()> reference_height;
};

NotePanelState note_panel_init(NotePanelInitParts parts);

// Opening (again): a fresh focused field, the new context, a new grace.
void note_panel_reset(NotePanelState& state, std::optional<os::WindowIdentity> context,
                      NoteClock::time_point now = NoteClock::now());
void note_panel_submit(NotePanelState& state);
void note_panel_dismiss(NotePanelState& state);
void note_save_result(NotePanelState& state, bool saved);
void note_dismiss_if_unfocused(NotePanelState& state, std::uint64_t token);
void note_panel_focus_changed(NotePanelState& state, bool focused,
                              NoteClock::time_point now = NoteClock::now());
// A changed text clears the failure line.
void note_panel_text_changed(NotePanelState& state);

// The two sample states the window's scenes show.
void note_panel_scene_empty(NotePanelState& state);
void note_panel_scene_typed(NotePanelState& state);

}  // namespace kiv::panels
