// The window host's side of file dialogs: the runtime keeps the one pending
// request; the host starts the desktop's dialog for it, polls it when the
// dialog's thread wakes the loop, and hands the answer back as input.

#include "oskel-runtime/file_dialogs.h"
#include "oskel-app/app_wake.h"
#include "oskel-app/window_host.h"

namespace oskel {

bool WindowHost::start_file_dialog(std::uint32_t parent) {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (m_dialog || !core || !core->hub.pending_dialog || core->hub.pending_dialog->started)
    return false;
  FileDialogRequest& request = *core->hub.pending_dialog;
  request.started = true;
  m_dialog = std::make_unique<FileDialogOperation>(request, parent);
  m_dialog_id = request.id;
  return poll_file_dialog();
}

bool WindowHost::poll_file_dialog() {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!m_dialog || !core) return false;
  auto result = m_dialog->poll(window_wake_callbacks(m_context.proxy, m_context.index).wake);
  if (!result) return false;
  m_dialog.reset();
  queue_file_dialog_result(*core, m_dialog_id, std::move(*result));
  return true;
}

void WindowHost::drop_file_dialog() {
  m_dialog.reset();
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) drain_file_dialog_requests(*core);
}

}  // namespace oskel
