/*
 * Widens the main window when a note is open in the pane and narrows it again once none is.
 * run_widening_step lets widening_step update AppState and name what has to follow, then writes or
 * removes the inbox-collapsed file and starts the resize. tick_widening ends the expand and
 * collapse phases as their deadlines pass. The shared marker is collapsed_width: it holds the
 * narrow width from the first widening until a collapse has run out, so an empty value means the
 * next open note widens the window. restore_collapsed_size applies a size left in the file by an
 * earlier run.
 */
#include "kiv-app/pane_widening.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "files/atomic_write.h"
#include "kiv-app/background_results.h"
#include "kiv-app/delayed_window_request.h"
#include "kiv-app/main_post.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/main_window_view.h"
#include "kiv-core/paths.h"

namespace kiv::app {

namespace {

bool listed(const AppState& state, const std::string& id) {
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == id) return true;
  return false;
}

// With no precision given, to_chars writes the fewest digits that read back as the same float, so
// 0.1f becomes "0.1". The fixed format rules out exponents, and the result does not depend on the
// locale.
std::string shortest(float value) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

void write_collapsed_file(const CollapsedFileChange& change) {
  const std::filesystem::path file = core::config_dir() / "inbox-collapsed";
  // Errors are dropped: the window still resizes, the file is only a
  // safety net for the next start.
  if (change.size) {
    (void)files::write_file_atomic(file,
                                   collapsed_size_text(change.size->first, change.size->second));
  } else {
    // The error_code overload does not throw, and a file that is already gone is no error.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
}

}  // namespace

// Takes the first two words that are numbers from end to end and skips the rest: "x 400 12px 600"
// gives 400 and 600. Fewer than two such words give nothing.
std::optional<std::pair<float, float>> collapsed_size_from_text(std::string_view text) {
  std::vector<float> numbers;
  std::size_t at = 0;
  while (at < text.size() && numbers.size() < 2) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    float value = 0;
    const auto [stop, error] = std::from_chars(text.data() + at, text.data() + end, value);
    if (error == std::errc() && stop == text.data() + end && end > at) numbers.push_back(value);
    at = end;
  }
  if (numbers.size() < 2) return std::nullopt;
  return std::pair{numbers[0], numbers[1]};
}

void restore_collapsed_size(AppState& state) {
  const std::filesystem::path file = core::config_dir() / "inbox-collapsed";
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  // Closed before the removal, since some platforms refuse to remove an open file. The removal
  // comes before the parsing, so unreadable text is not met again at the next start.
  in.close();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  const auto size = collapsed_size_from_text(text.str());
  if (!size) return;
  if (state.main_window) state.main_window->send({std::array{size->first, size->second}});
}

std::string collapsed_size_text(float width, float height) {
  return shortest(width) + " " + shortest(height);
}

// With two or more notes marked, or with a selected id that is no longer in the list, the pane
// counts as closed.
bool note_open_for_pane(const AppState& state) {
  return state.selected_id && state.marked_ids.size() < 2 && listed(state, *state.selected_id);
}

// Changes the state but touches neither file nor window; the outcome tells the caller what to do.
// Repeated calls are harmless: once widened, or while collapsing with no note open, no branch
// applies and the outcome stays empty.
WideningOutcome widening_step(AppState& state, std::optional<std::pair<float, float>> window,
                              Instant now) {
  WideningOutcome outcome;
  // Without a known size the state is left alone, so a later call can still start the widening.
  if (!window) return outcome;
  const auto [width, height] = *window;
  const bool snappy = state.settings.motion == "snappy";
  // The added width grows with the zoom: a 400 wide window goes to 797 at zoom 1 and to 995.5 at
  // zoom 1.5.
  const float extra = 397.0f * static_cast<float>(state.settings.zoom);
  const std::chrono::milliseconds delay = snappy ? std::chrono::milliseconds(0) : kResizeDelay;
  if (note_open_for_pane(state)) {
    if (!state.collapsed_width) {
      state.collapsed_width = width;
      state.expand_at = now + kExpandTime;
      outcome.file = CollapsedFileChange{std::pair{width, height}};
      outcome.resize = PaneResize{width + extra, height, delay, snappy};
    } else if (state.collapse_at) {
      // Opened again while shrinking: grow back from the remembered width.
      state.collapse_at.reset();
      state.expand_at = now + kExpandTime;
      outcome.file = CollapsedFileChange{std::pair{*state.collapsed_width, height}};
      outcome.resize = PaneResize{*state.collapsed_width + extra, height, delay, snappy};
    }
  } else if (state.collapsed_width && !state.collapse_at) {
    // The narrow width is kept until tick_widening sees this deadline pass, so a note opened in
    // the meantime grows from it and not from a half-shrunk window.
    state.collapse_at = now + kCollapseTime;
    // An empty size has the file removed, as the window is on its way back to the narrow width.
    outcome.file = CollapsedFileChange{std::nullopt};
    outcome.resize =
        PaneResize{*state.collapsed_width, height, std::chrono::milliseconds(0), snappy};
  }
  return outcome;
}

void run_widening_step(AppState& state, Instant now) {
  // Has to run before the lines below, which read the collapse_at it may set: while the window
  // shrinks, the last detail id is kept.
  const WideningOutcome outcome = widening_step(state, last_main_window_size(), now);
  if (note_open_for_pane(state))
    state.last_detail_id = state.selected_id;
  else if (!state.collapse_at)
    state.last_detail_id.reset();
  if (!state.app) return;
  // A note opened before the window's first layout (a link or a file given
  // at start) widens it on the next frame, once the size is known.
  if (!last_main_window_size() && note_open_for_pane(state))
    post_to_main(state.app, [](AppState&, oskel::WindowRequests&) {});
  if (outcome.file && !state.tooling) write_collapsed_file(*outcome.file);
  if (!outcome.resize) return;
  // The size is asked of the window in a frame of its own after the delay,
  // as a request of that frame.
  start_delayed_window_request({outcome.resize->delay, state.app, outcome.resize->width,
                                outcome.resize->height, outcome.resize->snappy});
}

// Returns true when a phase ended in this call. A wake whose deadline is unset is ended first; one
// that runs out below is therefore ended on the next call.
bool tick_widening(AppState& state, oskel::WindowRequests& requests, Instant now) {
  bool changed = false;
  if (!state.expand_at) end_frame_request(requests, MainWake::expand);
  if (!state.collapse_at) end_frame_request(requests, MainWake::collapse);
  if (state.expand_at) {
    if (now >= *state.expand_at) {
      state.expand_at.reset();
      changed = true;
    } else {
      request_frame_after(requests, *state.expand_at - now, MainWake::expand);
    }
  }
  if (state.collapse_at) {
    if (now >= *state.collapse_at) {
      state.collapse_at.reset();
      // Forgetting the narrow width completes the collapse and allows the next widening.
      state.collapsed_width.reset();
      changed = true;
    } else {
      request_frame_after(requests, *state.collapse_at - now, MainWake::collapse);
    }
  }
  return changed;
}

// Moves the remembered narrow width along with the divider. Nothing happens unless the window is
// widened, and moves count only after a press has been seen.
void divider_drag(AppState& state, oskel::DragPhase phase, float dx, float zoom,
                  std::optional<std::pair<float, float>> window) {
  if (!state.collapsed_width) return;
  const float z = std::max(zoom, 0.1f);
  if (phase == oskel::DragPhase::down) {
    state.divider_drag_active = true;
    state.divider_drag_start = *state.collapsed_width;
    return;
  }
  if (!state.divider_drag_active) return;
  const float w = window ? window->first : std::numeric_limits<float>::max();
  // Each move is added to the width at the press, not to the last result, so dx is the whole
  // distance so far.
  const float candidate = state.divider_drag_start + dx * z;
  const float upper = w - 287.0f * z;
  const float lower = 274.0f * z;
  const float capped = std::isnan(upper) ? candidate : std::min(candidate, upper);
  // The lower bound is applied last and wins in a narrow window: at width 500 and zoom 1 the upper
  // bound is 213 and the lower 274, which gives 274.
  state.collapsed_width = std::max(capped, lower);
  // The file is written once, on release, and not for each move.
  if (phase == oskel::DragPhase::up) {
    state.divider_drag_active = false;
    if (state.app && !state.tooling && window)
      write_collapsed_file(CollapsedFileChange{std::pair{*state.collapsed_width, window->second}});
  }
}

}  // namespace kiv::app
