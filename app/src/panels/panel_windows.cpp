#include "kiv-app/panel_windows.h"

namespace kiv::app {

std::shared_ptr<panels::AnnotateSlot> install_panel_windows(std::vector<oskel::WindowSlot>& others,
                                                            const HostSender& host) {
  // The places other_window_slots gives these windows.
  constexpr std::size_t kNote = 6, kPreview = 7, kReminder = 8, kFile = 10;
  if (others.size() <= kFile) return nullptr;
  others[kNote] = note_panel_slot(host);
  auto annotate = std::make_shared<panels::AnnotateSlot>();
  others[kPreview] = preview_panel_slot(host, annotate);
  others[kReminder] = reminder_panel_slot(host);
  others[kFile] = file_window_slot(host);
  return annotate;
}

}  // namespace kiv::app
