#pragma once
// A window's interaction export, for a headless run and for each on-screen
// window. While export is on, the window's handlers time each input into
// its recorder; once the frame that input led to is submitted, the feed
// closes that interaction into the window's rollup, reports it when it was
// slow, and sends the rollup when the run or the window ends. With export
// off it does nothing.

#include <string>

#include "oskel-app/interaction_export.h"
#include "oskel-tooling/interaction_attribution.h"
#include "oskel-tooling/interaction_rollup.h"

namespace oskel {

struct WindowRuntimeCore;

class InteractionFeed final : public InteractionExport {
 public:
  // `route` names the window in every report and rollup row.
  explicit InteractionFeed(std::string route, ExportSink send = send_export_message);

  // Before the frame's input is applied: an interaction still open (its
  // frame was never presented) closes; the UI thread's CPU time so far.
  void frame_started(WindowRuntimeCore* core) override;
  // After the frame's work went to the GPU; its update (handlers, view,
  // layout, paint) ended at `update_ended`.
  void finish_interaction_at_present(WindowRuntimeCore& core, MonoInstant update_ended,
                                     MonoInstant submitted) override;
  // The run is over: the rollup gathered so far goes out.
  void finish() override;

 private:
  void close_interaction(WindowRuntimeCore& core, MonoInstant update_ended, MonoInstant submitted);

  std::string m_route;
  ExportSink m_send;
  InteractionHolder m_holder;
  ReportNameTable m_names;
  double m_cpu_at_start_ms = 0;
};

// Makes the feed of each on-screen window, for the windowed event loop.
InteractionExportMaker interaction_feed_maker();

}  // namespace oskel
