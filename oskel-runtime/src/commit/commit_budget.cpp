/*
 * Times the phases of a commit on the current thread and words the warning for a commit that runs
 * over a limit. The limit is read once from an environment variable. PhaseTimer adds its lifetime
 * to the thread's CommitAccounting, in one set of sums for the budget and another for profiling,
 * and does nothing when neither is wanted. budget_warning_due spaces the warnings out and counts
 * the skipped ones, a number that slow_commit_message can print.
 */
#include "oskel-runtime/commit_budget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstdlib>

#include "base/utf8.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-text/text_layout_time.h"

namespace oskel {

std::optional<double> parse_commit_budget(std::string_view text) {
  if (!kiv::is_valid_utf8(text)) return std::nullopt;
  std::string_view trimmed = kiv::unicode::trim(text, kiv::unicode::is_white_space);
  // from_chars takes no plus sign, which a decimal number may carry.
  if (trimmed.starts_with('+')) trimmed.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // The number has to reach the end of the text: "16ms" stops early, while an empty string or
  // 1e999 sets the error.
  if (error != std::errc{} || end != trimmed.data() + trimmed.size()) return std::nullopt;
  // Written as a negation so that NaN, which from_chars also reads, is refused along with zero and
  // negatives.
  if (!(value > 0)) return std::nullopt;
  return value;
}

std::optional<double> commit_budget_ms() {
  // Initialised on the first call, so a later change to the variable has no effect. An unset
  // variable and an unusable value both mean no budget.
  static const std::optional<double> budget = [] {
    const char* text = std::getenv("OSKEL_COMMIT_BUDGET_MS");
    return text ? parse_commit_budget(text) : std::nullopt;
  }();
  return budget;
}

double& CommitTimings::slot(CommitPhase phase) {
  switch (phase) {
    case CommitPhase::view:
      return view_ms;
    case CommitPhase::commit:
      return commit_ms;
    case CommitPhase::layout:
      return layout_ms;
    case CommitPhase::text:
      return text_ms;
    case CommitPhase::paint:
      return paint_ms;
    case CommitPhase::apply:
      return apply_ms;
  }
  // Reached only by a value outside the enumerators, whose time then counts as commit time.
  return commit_ms;
}

CommitTimings& CommitTimings::operator+=(const CommitTimings& other) {
  view_ms += other.view_ms;
  commit_ms += other.commit_ms;
  layout_ms += other.layout_ms;
  text_ms += other.text_ms;
  paint_ms += other.paint_ms;
  apply_ms += other.apply_ms;
  return *this;
}

namespace {

std::string one_decimal(double ms) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", ms);
  return buffer;
}

// The shortest decimal form that reads back as the same number: 8, 12.5.
std::string shortest(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// a ≥ b under the IEEE total order, so a NaN never wins by accident.
bool at_least(double a, double b) {
  return std::strong_order(a, b) >= 0;
}

}  // namespace

std::string slow_commit_message(const CommitTimings& t, CommitWhy why, uint32_t suppressed,
                                double total_ms, double budget_ms) {
  std::string line = "oskel: commit took " + one_decimal(total_ms) +
                     " ms, over OSKEL_COMMIT_BUDGET_MS=" + shortest(budget_ms) + ": view " +
                     one_decimal(t.view_ms) + ", layout " + one_decimal(t.layout_ms) + " (text " +
                     one_decimal(t.text_ms) + "), apply " + one_decimal(t.apply_ms) + " ms";
  // Text time is part of layout time, so it is taken out before the phases compete. With view 3,
  // layout 10, text 6, apply 2 and a total of 15, layout alone is 4 and the line says "most in
  // text (40%)".
  const double layout_only = std::max(t.layout_ms - t.text_ms, 0.0);
  std::string_view phase = "layout";
  double value = layout_only;
  // Strictly greater here, but greater or equal in the two tests below: a tie goes to layout over
  // the view, and to text and then apply over what came before.
  if (std::strong_order(t.view_ms, layout_only) > 0) {
    phase = "the view";
    value = t.view_ms;
  }
  if (at_least(t.text_ms, value)) {
    phase = "text";
    value = t.text_ms;
  }
  if (at_least(t.apply_ms, value)) {
    phase = "apply";
    value = t.apply_ms;
  }
  if (value > 0) {
    char share[32];
    std::snprintf(share, sizeof share, "%.0f", value * 100 / total_ms);
    line += "; most in ";
    line += phase;
    line += " (";
    line += share;
    line += "%)";
  }
  const std::string names = commit_reason_names(why);
  if (!names.empty()) line += "; committed for " + names;
  if (suppressed != 0) {
    line += " (" + std::to_string(suppressed) + " more over budget since the last line)";
  }
  return line;
}

CommitAccounting& commit_accounting() {
  thread_local CommitAccounting accounting;
  return accounting;
}

double elapsed_ms(std::chrono::steady_clock::time_point start,
                  std::chrono::steady_clock::time_point end) {
  if (end < start) return 0;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Text layout keeps its own counter, so both switches change together; otherwise the text time
// would cover a different period from the other sums.
void set_thread_profiling(bool on) {
  commit_accounting().profiling = on;
  thread_text_layout_time().recording_stats = on;
}

CommitTimings profile_sums() {
  CommitTimings sums = commit_accounting().profile;
  // Replaces whatever PhaseTimer put in the text slot with the text layout's own count.
  sums.text_ms = thread_text_layout_time().stats_ms;
  return sums;
}

CommitTimings take_profile_sums() {
  const CommitTimings sums = profile_sums();
  // Both sources are cleared after the copy is made; the budget's timings stay as they are.
  commit_accounting().profile = {};
  thread_text_layout_time().stats_ms = 0;
  return sums;
}

// With neither a budget nor profiling the clock is not read, and the empty m_start tells the
// destructor to record nothing.
PhaseTimer::PhaseTimer(CommitPhase phase) : m_phase(phase) {
  if (commit_budget_ms() || commit_accounting().profiling)
    m_start = std::chrono::steady_clock::now();
}

PhaseTimer::~PhaseTimer() {
  if (!m_start) return;
  const double ms = elapsed_ms(*m_start, std::chrono::steady_clock::now());
  CommitAccounting& accounting = commit_accounting();
  if (commit_budget_ms()) accounting.timings.slot(m_phase) += ms;
  // Tested again at the end of the phase, so profiling switched off midway drops this phase from
  // the profile.
  if (accounting.profiling) accounting.profile.slot(m_phase) += ms;
}

// After a warning at 0 s, calls at 0.3 s and 0.7 s return false and are counted; a call at 1 s
// returns true with `suppressed` set to 2 and restarts the count. The first call is due at once,
// and a `now` before the last warning is not.
bool budget_warning_due(CommitAccounting& accounting, std::chrono::steady_clock::time_point now,
                        uint32_t& suppressed) {
  suppressed = accounting.suppressed;
  const bool due =
      !accounting.last_warning || (now >= *accounting.last_warning &&
                                   now - *accounting.last_warning >= std::chrono::seconds(1));
  if (!due) {
    ++accounting.suppressed;
    return false;
  }
  accounting.last_warning = now;
  accounting.suppressed = 0;
  return true;
}

}  // namespace oskel
