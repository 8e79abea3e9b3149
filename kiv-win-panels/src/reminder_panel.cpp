/*
 * Shows a queue of reminders, or a short notice while the queue is empty, in a window that opens
 * and closes in two steps. To open, the host shows the window first and shown turns true only at
 * the reveal, which comes from the hook or from a fallback timer. To close, shown turns false
 * first and the window is hidden after a delay. Timers cannot be cancelled here, so each callback
 * checks the state again before acting.
 */
#include "kiv-win-panels/reminder_panel.h"

#include <algorithm>
#include <string_view>

namespace kiv::panels {

namespace {

// Does nothing while a reminder or notice remains, or if hiding has already begun.
void reminder_hide_if_idle(ReminderPanelState& state) {
  if (!state.queue.empty() || state.notice || !state.shown) return;
  state.shown = false;
  if (state.host)
    state.host->later(kReminderHideDelay, [](ReminderPanelState& s) { reminder_hide_step(s); });
}

void reminder_show(ReminderPanelState& state) {
  if (state.shown) return;
  // Until a housing is set again, reminder_notch_size returns its default.
  state.housing.reset();
  if (!state.host) return;
  state.host->show_window(kReminderWindowWidth, kReminderWindowHeight);
  // The flag goes to whoever exchanges it first, the hook or the timer, so one request is not
  // revealed twice.
  state.reveal_pending->store(true);
  state.host->later(kReminderRevealFallback, [](ReminderPanelState& s) {
    if (s.reveal_pending->exchange(false)) reminder_reveal(s);
  });
}

// The press handlers act on the front item only.
std::optional<ReminderItem> take_front(ReminderPanelState& state) {
  if (state.queue.empty()) return std::nullopt;
  ReminderItem front = std::move(state.queue.front());
  state.queue.erase(state.queue.begin());
  return front;
}

}  // namespace

ReminderPanelState reminder_panel_init(std::shared_ptr<ReminderPanelHost> host) {
  ReminderPanelState state;
  state.host = std::move(host);
  return state;
}

void reminder_add(ReminderPanelState& state, std::string note_id, std::string title) {
  // A reminder takes precedence over a notice, which is dropped for good.
  state.notice.reset();
  // A note already queued keeps its place and only gets the new title, so it does not appear
  // twice.
  auto same = std::ranges::find(state.queue, note_id, &ReminderItem::note_id);
  if (same != state.queue.end())
    same->title = std::move(title);
  else
    state.queue.push_back({std::move(note_id), std::move(title)});
  reminder_show(state);
}

void reminder_notice(ReminderPanelState& state, std::string text, NoticeKind kind) {
  if (!state.queue.empty()) return;
  // Each notice has its own token: when a second one replaces the first, the first timer finds a
  // newer number and leaves it alone.
  const std::uint64_t token = ++state.notice_generation;
  state.notice = std::move(text);
  state.notice_kind = kind;
  reminder_show(state);
  if (state.host)
    state.host->later(kNoticeLife,
                      [token](ReminderPanelState& s) { reminder_notice_expired(s, token); });
}

void reminder_notice_expired(ReminderPanelState& state, std::uint64_t token) {
  if (state.notice_generation != token || !state.notice) return;
  state.notice.reset();
  reminder_hide_if_idle(state);
}

bool reminder_reveal_hook(ReminderPanelState& state) {
  if (!state.reveal_pending->exchange(false)) return false;
  reminder_reveal(state);
  return true;
}

void reminder_reveal(ReminderPanelState& state) {
  // Computed rather than set to true, as the content may have gone before the reveal.
  state.shown = !state.queue.empty() || state.notice.has_value();
}

void reminder_hide_step(ReminderPanelState& state) {
  // Something may have been added during the delay; the window then stays.
  if (state.shown || !state.queue.empty() || state.notice) return;
  if (state.host) state.host->hide_window();
}

void reminder_open(ReminderPanelState& state) {
  if (auto front = take_front(state); front && state.host) state.host->open_note(front->note_id);
  reminder_hide_if_idle(state);
}

void reminder_done(ReminderPanelState& state) {
  if (auto front = take_front(state); front && state.host) state.host->mark_done(front->note_id);
  reminder_hide_if_idle(state);
}

// Drops the front reminder without telling the host anything about its note.
void reminder_dismiss(ReminderPanelState& state) {
  take_front(state);
  reminder_hide_if_idle(state);
}

std::pair<float, float> reminder_notch_size(const ReminderPanelState& state) {
  if (!state.housing) return {372, 84};
  // A housing of 185 by 32 gives 377 by 84.
  return {state.housing->first + 192, state.housing->second + 52};
}

// Counts the reminders behind the front one: three queued give "+2", and one gives no text.
std::string reminder_more_text(const ReminderPanelState& state) {
  if (state.queue.size() < 2) return "";
  return "+" + std::to_string(state.queue.size() - 1);
}

bool reminder_panel_scene(ReminderPanelState& state, std::string_view name) {
  const ReminderItem bank{"abc123", "Call the bank about the new card"};
  const ReminderItem figures{"abc123",
                             "Reply to Dana about the quarterly figures before the review"};
  const ReminderItem room{"def456", "Book a room for Thursday"};
  const ReminderItem passport{"ghi789", "Renew the passport"};
  state.housing = std::pair{185.0f, 32.0f};
  state.shown = true;
  if (name == "one" || name == "rest") {
    state.queue = {bank};
    // "rest" has the same queue as "one" but stays unrevealed.
    state.shown = name == "one";
  } else if (name == "three") {
    state.queue = {figures, room, passport};
  } else if (name == "no-housing") {
    state.queue = {bank, room};
    state.housing.reset();
  } else if (name == "captured") {
    state.notice = "Buy milk on the way home";
    state.notice_kind = NoticeKind::added;
  } else {
    return false;
  }
  return true;
}

}  // namespace kiv::panels
