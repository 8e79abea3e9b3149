#pragma once
// The reminder panel: a notch at the top edge of the screen that shows due
// reminders one at a time (the front of a queue, with the count of the
// others) and short notices after a capture ("Added", "Nothing selected").
// Reminders win over notices; a notice goes by itself after 2.2 s. The
// notch expands once the window is on screen and hides 260 ms after it
// collapsed, unless something new arrived. The window, the timers and the
// application are reached through `ReminderPanelHost`.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiv::panels {

inline constexpr std::chrono::milliseconds kNoticeLife{2200};
inline constexpr std::chrono::milliseconds kReminderRevealFallback{400};
inline constexpr std::chrono::milliseconds kReminderHideDelay{260};
inline constexpr float kReminderWindowWidth = 384;  // a body of 372 and two flares of 6
inline constexpr float kReminderWindowHeight = 84;

enum class NoticeKind : std::uint8_t { added = 0, nothing_selected = 1 };

struct ReminderItem {
  std::string note_id;
  std::string title;
  bool operator==(const ReminderItem&) const = default;
};

struct ReminderPanelState;

class ReminderPanelHost {
 public:
  virtual ~ReminderPanelHost() = default;
  virtual void open_note(const std::string& note_id) = 0;
  virtual void mark_done(const std::string& note_id) = 0;
  // Resizes the window, places it flush with the top edge of the active
  // display and shows it without taking the focus.
  virtual void show_window(float width, float height) = 0;
  virtual void hide_window() = 0;
  // Runs `step` on the UI thread with the state after `delay`.
  virtual void later(std::chrono::milliseconds delay,
                     std::move_only_function<void(ReminderPanelState&)> step) = 0;
};

struct ReminderPanelState {
  std::vector<ReminderItem> queue;
  std::optional<std::string> notice;
  std::shared_ptr<ReminderPanelHost> host;
  // Set by a show; taken by whichever of the window's hook and the 400 ms
  // timer comes first.
  std::shared_ptr<std::atomic<bool>> reveal_pending = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t notice_generation = 0;
  // A cut-out in the top edge the collapsed notch covers (width, height).
  std::optional<std::pair<float, float>> housing;
  NoticeKind notice_kind = NoticeKind::added;
  bool shown = false;
};

ReminderPanelState reminder_panel_init(std::shared_ptr<ReminderPanelHost> host);

void reminder_add(ReminderPanelState& state, std::string note_id, std::string title);
void reminder_notice(ReminderPanelState& state, std::string text, NoticeKind kind);
void reminder_notice_expired(ReminderPanelState& state, std::uint64_t token);
// The window was shown or resized; true when this revealed the content.
bool reminder_reveal_hook(ReminderPanelState& state);
void reminder_reveal(ReminderPanelState& state);
void reminder_hide_step(ReminderPanelState& state);
void reminder_open(ReminderPanelState& state);
void reminder_done(ReminderPanelState& state);
void reminder_dismiss(ReminderPanelState& state);

// The notch's expanded size: 372 × 84 without a housing, else the housing
// widened by 192 and deepened by 52.
std::pair<float, float> reminder_notch_size(const ReminderPanelState& state);
// "+N" for N reminders behind the shown one; empty for one or none.
std::string reminder_more_text(const ReminderPanelState& state);

// The scenes "one", "three", "no-housing", "captured" and "rest"; false
// for another name.
bool reminder_panel_scene(ReminderPanelState& state, std::string_view name);

}  // namespace kiv::panels
