#pragma once
// Presentation times for trace lines. A frame's line is built before the
// frame reaches the screen, so it waits in a queue until the window's
// present-time source reports that frame (or 32 later frames have been
// queued), and lines leave the queue in frame order.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oskel {

// One presentation the source learnt of; no time when the frame was shown
// but the source could not say when.
struct PresentedFrame {
  std::uint64_t present_id = 0;
  std::optional<std::chrono::steady_clock::time_point> at;
};

class PresentSource {
 public:
  virtual ~PresentSource() = default;
  // Appends the presentations reported since the last call.
  virtual void collect(std::vector<PresentedFrame>& out) = 0;
};

enum class LinePresent : std::uint8_t { pending, timed, untimed };

struct PendingTraceLine {
  std::optional<std::uint64_t> present_id;
  LinePresent state = LinePresent::pending;
  double present_ms = 0;
  std::string text;  // the line's JSON object without its closing brace
  std::uint32_t age = 0;
  bool continuous = false;
};

struct PresentTrace {
  std::deque<PendingTraceLine> pending;
  std::vector<PresentedFrame> feedback;
  std::chrono::steady_clock::time_point origin;
  std::unique_ptr<PresentSource> source;
  std::optional<double> previous_ms;
};

// Takes the source's news into the waiting lines; news for no waiting line
// is dropped.
void collect_present_times(PresentTrace& trace);

// Closes a line with "present_ms" (and "present_dt_ms" after a timed,
// continuous predecessor) and "}".
std::string finish_trace_present(PresentTrace& trace, PendingTraceLine line);

// Queues a line and returns, in order, the lines that may be written now.
std::vector<std::string> record_present_time(PresentTrace& trace, std::string text,
                                             std::optional<std::uint64_t> present_id,
                                             bool continuous);

// Polls the source every 2 ms until no line waits or `timeout` passed, then
// returns every queued line closed, in order.
std::vector<std::string> drain_present_times(PresentTrace& trace, std::chrono::nanoseconds timeout);

// "present: N frames, ..." from the trace file's lines.
std::string present_summary_line(const std::vector<std::string>& lines);

}  // namespace oskel
