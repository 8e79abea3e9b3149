#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "oskel-platform/exclusive_borrow.h"
#include "oskel-platform/media_clock.h"
#include "oskel-platform/recorder.h"

namespace oskel {

namespace {

using Kind = RecorderStatus::Kind;

constexpr double kEpsilon = 0.000000001;
constexpr double kSilence = -160;

using RecorderList = std::vector<std::weak_ptr<Recorder>>;

// The UI thread's recorders; a recorder leaves with its last owner.
ExclusiveBorrow<RecorderList> borrow_recorders() {
  thread_local RecorderList recorders;
  thread_local bool borrowed = false;
  return {recorders, borrowed, "the recorder list"};
}

std::vector<std::shared_ptr<Recorder>> live_recorders() {
  auto recorders = borrow_recorders();
  return live_members(*recorders);
}

double process_seconds() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return std::max(seconds, 0.0);
}

// floor(seconds × rate), at least 0, saturated.
std::uint64_t sample_count(double seconds, std::uint32_t rate) {
  const double samples = std::floor((seconds + kEpsilon) * rate);
  if (!(samples > 0)) return 0;
  if (samples >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(samples);
}

double decibels(double power_ratio, double factor) {
  if (!(power_ratio > 0) || !std::isfinite(power_ratio)) return kSilence;
  return std::max(factor * std::log10(power_ratio), kSilence);
}

// The meter over the blocks that became whole since the last poll, at most
// the last 10 s of them.
void run_meter(ActiveRecording& rec, double elapsed) {
  const std::uint32_t rate = rec.sample_rate;
  const std::uint64_t n = std::max<std::uint64_t>(rate / 100, 1);
  const std::uint64_t total = sample_count(elapsed, rate);
  const std::uint64_t window = 10 * std::uint64_t{rate};
  const std::uint64_t oldest = total > window ? (total - window) / n * n : 0;
  const double d = double(n) / rate;
  for (std::uint64_t start = std::max(rec.processed, oldest); n <= total && start <= total - n;
       start += n) {
    double sum = 0, largest = 0;
    for (std::uint64_t i = start; i < start + n; ++i) {
      float v = recorder_source_sample(rec.source, i, rate);
      if (!std::isfinite(v)) v = 0;
      sum += double(v) * v;
      largest = std::max(largest, double(std::fabs(v)));
    }
    double ms = sum / double(n);
    if (!std::isfinite(ms) || ms < 0) ms = 0;
    const double tau = ms > rec.mean_square ? 0.03 : 0.3;
    rec.mean_square += (1 - std::exp(-d / tau)) * (ms - rec.mean_square);
    const double block_peak = decibels(largest, 20);
    rec.peak_db = std::max({block_peak, rec.peak_db - 20 * d, kSilence});
    rec.processed = start + n;
  }
}

void set_level(Recorder& recorder, float position) {
  live_set(*recorder.level, LiveValue{{position, 0, 0, 0}});
}

void report_status(Recorder& recorder, std::uint64_t version) {
  std::shared_ptr<const std::function<void()>> callback;
  {
    std::lock_guard lock(recorder.callback_mutex);
    if (recorder.on_change && recorder.reported_version != version) {
      recorder.reported_version = version;
      callback = recorder.on_change;
    }
  }
  if (callback && *callback) (*callback)();
}

// Writes what was recorded up to the end; the microphone then "went away".
void finish_recording(Recorder& recorder, std::unique_lock<std::mutex>& lock) {
  RecorderState& state = recorder.state;
  ActiveRecording rec = std::move(*state.recording);
  state.recording.reset();
  state.elapsed = *rec.end_time;
  state.anchor.reset();
  const std::uint64_t count = sample_count(*rec.end_time, rec.sample_rate);
  if (auto written = write_recording_wav(rec.path, rec.source, rec.sample_rate, count)) {
    state.saved = SavedRecording{rec.path, double(count) / rec.sample_rate};
    recorder_set_status(state, {Kind::MicrophoneLost, "the microphone went away"});
  } else {
    recorder_set_status(state, {Kind::RecordingFailed, written.error().message});
  }
  state.levels = {float(kSilence), float(kSilence)};
  const std::uint64_t version = state.status_version;
  lock.unlock();
  set_level(recorder, 0);
  report_status(recorder, version);
}

}  // namespace

std::shared_ptr<Recorder> recorder_start(ActiveRecording recording, bool use_media_clock) {
  auto recorder = std::make_shared<Recorder>();
  recording.sample_rate = std::max<std::uint32_t>(recording.sample_rate, 1);
  recorder->state.recording = std::move(recording);
  recorder->state.use_media_clock = use_media_clock;
  recorder_set_status(recorder->state, {Kind::Recording, {}});
  borrow_recorders()->push_back(recorder);
  return recorder;
}

void recorder_advance_clock(RecorderState& state) {
  if (state.status.kind != Kind::Recording) return;
  double now = 0;
  if (state.use_media_clock) {
    const std::optional<double> clock = media_clock();
    if (!clock) return;
    now = *clock;
  } else {
    now = process_seconds();
  }
  if (state.anchor && now >= state.anchor->first)
    state.elapsed = now - state.anchor->first + state.anchor->second;
  else
    state.anchor = {now, state.elapsed};
}

void recorder_set_status(RecorderState& state, RecorderStatus status) {
  const bool with_text =
      status.kind == Kind::MicrophoneLost || status.kind == Kind::RecordingFailed;
  if (status.kind == state.status.kind && (!with_text || status.text == state.status.text)) return;
  state.status = std::move(status);
  ++state.status_version;
}

void poll_recorders() {
  for (const std::shared_ptr<Recorder>& recorder : live_recorders()) {
    std::unique_lock lock(recorder->state_mutex);
    RecorderState& state = recorder->state;
    recorder_advance_clock(state);
    if (state.status.kind != Kind::Recording || !state.recording) continue;
    ActiveRecording& rec = *state.recording;
    if (rec.end_time && state.elapsed + kEpsilon >= *rec.end_time) {
      finish_recording(*recorder, lock);
      continue;
    }
    run_meter(rec, state.elapsed);
    const double rms = std::clamp(decibels(rec.mean_square, 10), kSilence, 0.0);
    state.levels = {float(rms), float(std::clamp(rec.peak_db, kSilence, 0.0))};
    lock.unlock();
    const double position = std::clamp((rms + 60) / 60, 0.0, 1.0);
    if (!std::isnan(position)) set_level(*recorder, float(position));
  }
}

void reset_recorders() {
  for (const std::shared_ptr<Recorder>& recorder : live_recorders()) {
    std::lock_guard lock(recorder->state_mutex);
    RecorderState& state = recorder->state;
    recorder_advance_clock(state);
    if (state.anchor) state.anchor = {0.0, state.elapsed};
  }
}

}  // namespace oskel
