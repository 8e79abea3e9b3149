/*
 * Turns run options and scripted events into frame numbers: where writing starts, how many frames
 * it covers, which frame is the snapshot and the last frame needed. plan_frames resolves mark
 * names to seconds with resolve_mark_time, then converts seconds with frame_at, so rounding
 * follows one rule. A mark expression that cannot be resolved returns an error listing the
 * script's marks.
 */
#include "oskel-tooling/frame_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/debug_quote.h"

namespace oskel {

namespace {

std::string mark_names(std::span<const TimedEvent> events) {
  std::string names;
  for (const TimedEvent& event : events) {
    if (!event.mark) continue;
    if (!names.empty()) names += ", ";
    names += *event.mark;
  }
  return names.empty() ? "none" : names;
}

const TimedEvent* find_mark(std::span<const TimedEvent> events, std::string_view name) {
  for (const TimedEvent& event : events)
    if (event.mark && *event.mark == name) return &event;
  return nullptr;
}

std::optional<double> parse_signed(std::string_view text) {
  // A '+' is a sign of its own, never before another one.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a finite number, so "-2-0.5" and "-inf" are refused.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

kiv::Error no_mark(std::string_view name, std::span<const TimedEvent> events) {
  return kiv::Error{
      kiv::ErrorKind::invalid_input,
      "no mark " + std::string(name) + " in the script (marks: " + mark_names(events) + ")"};
}

}  // namespace

std::uint64_t frame_at(double seconds, double fps) {
  const double frame = std::round(seconds * fps);
  // Written as a negated test so that NaN also gives 0.
  if (!(frame > 0)) return 0;
  // The literal rounds to 2^64 as a double, so any value the cast could not hold stops here.
  if (frame >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(frame);
}

kiv::Result<double> resolve_mark_time(std::span<const TimedEvent> events, std::string_view text) {
  // An exact name wins, even one that looks like a name with an offset.
  if (const TimedEvent* mark = find_mark(events, text)) return mark->time;
  // Takes the leftmost sign whose whole remainder is a number: "tab-2-0.5" fails at "-2-0.5", then
  // splits into "tab-2" and -0.5. Starting at 1 keeps the name from being empty.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '+' && text[i] != '-') continue;
    const auto offset = parse_signed(text.substr(i));
    if (!offset) continue;  // names may hold '-'
    const std::string_view name = text.substr(0, i);
    const TimedEvent* mark = find_mark(events, name);
    if (!mark) return std::unexpected(no_mark(name, events));
    return std::max(mark->time + *offset, 0.0);
  }
  if (text.find_first_of("+-") != std::string_view::npos)
    return kiv::fail(kiv::ErrorKind::invalid_input,
                     "invalid mark time " + std::string(text) +
                         ": expected an exact mark name or NAME+SECONDS/NAME-SECONDS (marks: " +
                         mark_names(events) + ")");
  return std::unexpected(no_mark(text, events));
}

kiv::Result<FramePlan> plan_frames(const ToolingOptions& options,
                                   std::span<const TimedEvent> events) {
  FramePlan plan;
  plan.fps = std::max(options.fps, 1.0);
  plan.step = 1.0 / plan.fps;
  const double start =
      options.start_mark ? KIV_TRY(resolve_mark_time(events, *options.start_mark)) : options.start;
  plan.start_frame = frame_at(start, plan.fps);

  // One second past the script's last event.
  double default_end = 1.0;
  if (!events.empty()) {
    double last = events.front().time;
    for (const TimedEvent& event : events) last = std::max(last, event.time);
    default_end = last + 1.0;
  }

  // An explicit frame count beats a duration in seconds, which beats the automatic end.
  if (options.frames) {
    plan.frame_count = *options.frames;
  } else if (const double* seconds = std::get_if<double>(&options.duration)) {
    plan.frame_count = std::max<std::uint64_t>(frame_at(*seconds, plan.fps), 1);
  } else if (std::holds_alternative<AutomaticDuration>(options.duration) || options.video ||
             options.out) {
    const TimedEvent* end_mark = find_mark(events, "end");
    const std::uint64_t end = frame_at(end_mark ? end_mark->time : default_end, plan.fps);
    // The end frame is included: at 60 fps from frame 0, a last event at 2 s with no "end" mark
    // ends at 3 s, frame 180, giving 181 frames. An end before the start still gives one frame.
    plan.frame_count = end < plan.start_frame ? 1 : end - plan.start_frame + 1;
  }

  double last_written = 0;
  if (plan.frame_count > 0)
    last_written = static_cast<double>(plan.start_frame + plan.frame_count - 1) * plan.step;
  else if (!events.empty())
    last_written = default_end;
  const double at = options.at_mark ? KIV_TRY(resolve_mark_time(events, *options.at_mark))
                                    : options.at.value_or(last_written);
  plan.at_frame = frame_at(at, plan.fps);
  const std::uint64_t last_written_frame =
      plan.frame_count > 0 ? plan.start_frame + plan.frame_count - 1 : plan.start_frame;
  // The run must reach the snapshot even when it comes after the last written frame.
  plan.last_frame = std::max(last_written_frame, plan.at_frame);
  return plan;
}

}  // namespace oskel
