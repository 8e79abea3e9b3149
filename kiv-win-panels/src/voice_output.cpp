#include "kiv-win-panels/voice_output.h"

#include <array>
#include <cstdio>

#include "kiv-os/active_window.h"
#include "kiv-os/selection_capture.h"
#include "kiv-os/text_insertion.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::panels {
namespace {

VoiceInsertResult insertion_result(std::string_view text) {
  auto outcome = os::spawn_text_insertion(text, os::text_insertion_backend());
  if (!outcome) return InsertFailed{outcome.error().message};
  switch (*outcome) {
    case os::InsertOutcome::Empty:
      return NothingInserted{};
    case os::InsertOutcome::Copied:
      return CopiedOnly{};
    case os::InsertOutcome::Pasted:
      break;
  }
  return Inserted{};
}

}  // namespace

WindowContext voice_active_window() {
  static const std::array<std::string, 4> kOwnWindows = {"Kiv", "kiv-app", "Electron", "Drov"};
  os::CaptureContext context = os::capture_context(kOwnWindows);
  return {std::move(context.app), std::move(context.title), std::move(context.extra)};
}

VoiceInsertResult insert_text(std::string_view text) {
  return insertion_result(unicode::trim(text, unicode::is_white_space));
}

VoiceInsertResult type_text(std::string_view text) {
  return insertion_result(text);
}

Result<std::optional<std::string>> read_selection() {
  return os::read_selected_text();
}

void open_settings_pane(SettingsPane pane) {
  static constexpr std::array<const char*, 4> kWords = {"access", "input", "microphone", "screen"};
  std::fprintf(stderr, "kiv: can't open the %s settings: this OS has no settings pane for that\n",
               kWords[static_cast<std::size_t>(pane)]);
}

namespace {

class DesktopVoiceOutput : public VoiceOutput {
 public:
  WindowContext active_window() override { return voice_active_window(); }
  VoiceInsertResult insert_text(std::string_view text) override {
    return panels::insert_text(text);
  }
  VoiceInsertResult type_text(std::string_view text) override { return panels::type_text(text); }
  Result<std::optional<std::string>> read_selection() override { return panels::read_selection(); }
  void open_settings_pane(SettingsPane pane) override { panels::open_settings_pane(pane); }
};

}  // namespace

std::shared_ptr<VoiceOutput> desktop_voice_output() {
  return std::make_shared<DesktopVoiceOutput>();
}

}  // namespace kiv::panels
