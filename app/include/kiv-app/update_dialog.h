#pragma once
// The update questions as a small window of Kiv's own ("update", 440 × 300):
// a title, the question, the release notes as plain untrusted text in a
// scrolling box, and a confirm and a later button (or one OK button).
// The update threads ask and wait; the UI thread only draws and answers.

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-ui/app_model.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"
#include "oskel/element.h"

namespace kiv::app {

struct UpdateQuestion {
  std::string title;
  std::string text;
  // Release notes: unsigned Markdown, shown as plain text (never as links).
  std::string body;
  // Empty: a message with one OK button.
  std::string confirm;
  std::string later;
  bool operator==(const UpdateQuestion&) const = default;
};

struct UpdateDialogState {
  ui::SharedAppModel model;
  std::optional<UpdateQuestion> question;
  std::shared_ptr<std::promise<bool>> answer;
  std::function<void()> hide;
};

// `app`: the handle the application keeps for the window (a new one when
// absent).
oskel::WindowSlot update_dialog_slot(ui::SharedAppModel model,
                                     std::shared_ptr<oskel::WindowAppHandle> app = nullptr);
oskel::Element update_dialog_view(const UpdateDialogState& state, bool system_dark);
// Release notes as the note editor's live preview reads them: the Markdown
// marks it hides (emphasis, heading and link syntax, code ticks) are left
// out; list markers and the words stay.
std::string release_notes_text(std::string_view notes);
// Answers the open question (a later question replaces an unanswered one,
// which counts as not confirmed) and hides the window.
void answer_update_question(UpdateDialogState& state, bool confirmed);

// Shows the question and returns the future answer; the window's closing
// counts as "later".
std::future<bool> ask_in_update_dialog(oskel::WindowAppHandle& app, UpdateQuestion question);

}  // namespace kiv::app
