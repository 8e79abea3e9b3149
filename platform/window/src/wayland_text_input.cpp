/*
 * Turns text-input-v3 events into Ime events for the focused window, and sends that window's
 * permission and caret area back. Entering a surface sets m_focus, which the other steps look up
 * again, since the window may have gone meanwhile. Strings are only stored as they arrive, and
 * done queues them in order. Enabling, disabling and caret updates go through send_state while a
 * window has the focus; leave does the final disabling.
 */
#include "wayland_text_input.h"

#include <algorithm>
#include <cmath>

#include "wayland_window.h"

namespace kiv::window::detail {

namespace {

WaylandTextInput& input_of(void* data) {
  return *static_cast<WaylandTextInput*>(data);
}
void on_enter(void* data, zwp_text_input_v3*, wl_surface* surface) {
  input_of(data).enter(surface);
}
void on_leave(void* data, zwp_text_input_v3*, wl_surface*) {
  input_of(data).leave();
}
void on_preedit(void* data, zwp_text_input_v3*, const char* text, int32_t begin, int32_t end) {
  input_of(data).preedit_string(text, begin, end);
}
void on_commit(void* data, zwp_text_input_v3*, const char* text) {
  input_of(data).commit_string(text);
}
void on_delete_surrounding(void*, zwp_text_input_v3*, uint32_t, uint32_t) {
  // No surrounding text is ever sent, so there is none to delete.
}
void on_done(void* data, zwp_text_input_v3*, uint32_t) {
  input_of(data).done();
}
const zwp_text_input_v3_listener kListener = {
    on_enter, on_leave, on_preedit, on_commit, on_delete_surrounding, on_done};

}  // namespace

WaylandTextInput::WaylandTextInput(WaylandShared& shared, zwp_text_input_v3* input)
    : m_w(&shared), m_input(input) {
  // The listener keeps this object's address, so the object must stay in place while the input
  // exists.
  if (m_input) zwp_text_input_v3_add_listener(m_input, &kListener, this);
}

WaylandTextInput::~WaylandTextInput() {
  if (m_input) zwp_text_input_v3_destroy(m_input);
}

void WaylandTextInput::enter(wl_surface* surface) {
  WaylandWindow* window = m_w->find_surface(surface);
  if (!window) return;
  m_focus = window->id();
  send_state();
}

void WaylandTextInput::leave() {
  // If the window is already gone no events are queued, but the input method is still disabled
  // below.
  if (m_enabled && m_w->find(m_focus)) {
    if (m_showing_preedit) m_w->push(m_focus, Ime{Ime::Kind::preedit, {}, std::nullopt});
    m_w->push(m_focus, Ime{Ime::Kind::disabled, {}, std::nullopt});
  }
  if (m_enabled && m_input) {
    zwp_text_input_v3_disable(m_input);
    zwp_text_input_v3_commit(m_input);
  }
  m_enabled = false;
  m_showing_preedit = false;
  m_focus = 0;
  m_preedit.reset();
  m_commit.reset();
}

void WaylandTextInput::window_changed(WindowId window) {
  // Other windows need no request now: enter reads their state once they get the focus.
  if (window == m_focus) send_state();
}

void WaylandTextInput::send_state() {
  WaylandWindow* window = m_w->find(m_focus);
  if (!window) return;
  bool allowed = window->ime_allowed();
  if (allowed != m_enabled) {
    m_enabled = allowed;
    if (!allowed && m_showing_preedit) {
      m_showing_preedit = false;
      m_w->push(m_focus, Ime{Ime::Kind::preedit, {}, std::nullopt});
    }
    m_w->push(m_focus, Ime{allowed ? Ime::Kind::enabled : Ime::Kind::disabled, {}, std::nullopt});
    if (m_input) {
      if (allowed) {
        // Enabling resets the protocol's state, so the content type and the caret rectangle have
        // to follow it.
        zwp_text_input_v3_enable(m_input);
        zwp_text_input_v3_set_content_type(m_input, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE,
                                           ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL);
      } else {
        zwp_text_input_v3_disable(m_input);
      }
    }
  }
  if (m_enabled && m_input) {
    // The caret area is kept in physical pixels; the protocol wants
    // surface-local (logical) ones.
    auto [position, size] = window->ime_area();
    double scale = window->scale_factor();
    // The corner rounds down and the size up. At scale 1.5, x 100 and width 2 become x 66 and
    // width 2.
    zwp_text_input_v3_set_cursor_rectangle(m_input,
                                           static_cast<int32_t>(std::floor(position.x / scale)),
                                           static_cast<int32_t>(std::floor(position.y / scale)),
                                           static_cast<int32_t>(std::ceil(size.width / scale)),
                                           static_cast<int32_t>(std::ceil(size.height / scale)));
  }
  if (m_input) zwp_text_input_v3_commit(m_input);
}

void WaylandTextInput::preedit_string(const char* text, int32_t cursor_begin, int32_t cursor_end) {
  std::string value = text ? text : "";
  std::optional<std::pair<size_t, size_t>> cursor;
  // Negative positions hide the cursor; positions are byte offsets.
  if (cursor_begin >= 0 && cursor_end >= 0) {
    // Offsets past the end are clamped and a reversed pair is swapped: 6 and 2 in a 4-byte text
    // give 2 and 4.
    size_t begin = std::min<size_t>(static_cast<size_t>(cursor_begin), value.size());
    size_t end = std::min<size_t>(static_cast<size_t>(cursor_end), value.size());
    cursor = std::pair{std::min(begin, end), std::max(begin, end)};
  }
  m_preedit.emplace(std::move(value), cursor);
}

void WaylandTextInput::commit_string(const char* text) {
  m_commit = text ? text : "";
}

void WaylandTextInput::done() {
  // Taken out before the check, so strings that come while disabled are dropped and not applied by
  // a later done.
  auto preedit = std::exchange(m_preedit, std::nullopt);
  auto commit = std::exchange(m_commit, std::nullopt);
  if (!m_enabled || !m_w->find(m_focus)) return;
  // The old pre-edit goes first, then the commit, then the new pre-edit.
  if (m_showing_preedit && (commit || !preedit || preedit->first.empty())) {
    // Skipped when only a new non-empty pre-edit came, as that one replaces the old.
    m_w->push(m_focus, Ime{Ime::Kind::preedit, {}, std::nullopt});
    m_showing_preedit = false;
  }
  if (commit && !commit->empty()) m_w->push(m_focus, Ime{Ime::Kind::commit, *commit, std::nullopt});
  if (preedit && !preedit->first.empty()) {
    m_w->push(m_focus, Ime{Ime::Kind::preedit, preedit->first, preedit->second});
    m_showing_preedit = true;
  }
}

}  // namespace kiv::window::detail
