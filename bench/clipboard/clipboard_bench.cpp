// The clipboard service against a private Xvfb with xclip as the other
// program. Workloads: what a window's UI thread pays to send a request
// (it must never wait on the clipboard), and a paste of 1 MiB of HTML from
// xclip until the reply reaches the window (the goal is under 100 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "base/child_process.h"
#include "oskel-platform/clipboard_service.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/xvfb.h"

namespace {

using namespace oskel;

struct Desktop {
  Desktop() {
    auto started = kiv::testkit::XvfbServer::start();
    if (!started) return;
    server.emplace(std::move(*started));
    std::string html = "<p>";
    while (html.size() < (1 << 20)) html += "<b>bold</b> and <i>plain</i> text, ";
    html += "</p>";
    auto file = files.write("paste.html", html);
    kiv::SpawnOptions options;
    options.program = "xclip";
    options.arguments = {"-quiet",    "-selection", "clipboard",  "-t",
                         "text/html", "-i",         file.string()};
    options.stdout_mode = kiv::StdioMode::null;
    options.stderr_mode = kiv::StdioMode::null;
    if (auto child = kiv::ChildProcess::spawn(options)) xclip.emplace(std::move(*child));
  }
  kiv::testkit::TempFolder files;
  std::optional<kiv::testkit::XvfbServer> server;
  std::optional<kiv::ChildProcess> xclip;
};

// A forget request with nothing to forget: the worker drops it at once, so
// the queue stays short and the figure is the sender's cost alone.
void BM_SendFromTheUiThread(benchmark::State& state) {
  Desktop desktop;
  ClipboardService service(open_system_clipboard);
  for (auto _ : state) service.send(ClipboardClear{});
}
BENCHMARK(BM_SendFromTheUiThread);

void BM_PasteOneMebibyteOfHtml(benchmark::State& state) {
  Desktop desktop;
  if (!desktop.xclip) {
    state.SkipWithError("no Xvfb or xclip");
    return;
  }
  ClipboardService service(open_system_clipboard);
  auto [sender, receiver] = kiv::make_channel<ClipboardReply>();
  // xclip takes the clipboard a moment after it starts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (bool ready = false; !ready && std::chrono::steady_clock::now() < deadline;) {
    service.send(ClipboardRead{sender, FocusedTarget{"field", ReadFlavour::Rich}, [] {}});
    service.send(ClipboardRead{sender, CallbackTarget{0}, [] {}});
    for (int replies = 0; replies < 2;) {
      auto reply = receiver.recv_for(std::chrono::seconds(20));
      if (!reply) break;
      ++replies;
      ready = ready || reply->contents.html.has_value();
      if (std::holds_alternative<CallbackTarget>(reply->target)) break;
    }
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    service.send(ClipboardRead{sender, FocusedTarget{"field", ReadFlavour::Rich}, [] {}});
    auto reply = receiver.recv_for(std::chrono::seconds(20));
    if (!reply || !reply->contents.html) {
      state.SkipWithError("no HTML came");
      return;
    }
    bytes += reply->contents.html->size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PasteOneMebibyteOfHtml)->Unit(benchmark::kMillisecond);

}  // namespace
