#pragma once
// Interaction export to a trace collector on this machine: windows hand
// reports to one background thread ("oskel-interactions") over a channel
// and never wait on the network. The thread gathers for 100 ms, posts one
// OTLP/HTTP JSON request per cycle and forgets failures.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "base/channel.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-tooling/otlp_spans.h"

namespace oskel {

// Answered after the exporter's next send attempt.
struct FlushRequest {
  std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
};

using ExportMessage = std::variant<InteractionReport, RollupReport, FlushRequest>;

class InteractionExporter {
 public:
  // Starts the thread; it ends once the exporter is gone and the queue is empty.
  InteractionExporter(ExportEndpoint endpoint, kiv::json::Json resource);
  ~InteractionExporter();
  InteractionExporter(const InteractionExporter&) = delete;
  InteractionExporter& operator=(const InteractionExporter&) = delete;

  void send(ExportMessage message);
  // Waits up to `timeout` for the messages sent so far to be posted.
  bool flush(std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<kiv::Sender<ExportMessage>> m_sender;
  std::thread m_thread;
};

// One request to "/v1/traces"; false when it could not be sent.
bool post_traces(const ExportEndpoint& endpoint, const std::string& body);

// Through the process-wide exporter, created on first use when export is
// on; dropped when export is off.
void send_export_message(ExportMessage message);

// At the end of a run: waits up to 1 s for the exporter, if one was created.
void flush_interaction_export();

}  // namespace oskel
