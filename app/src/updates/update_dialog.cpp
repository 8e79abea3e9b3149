/*
 * Asks the user one question at a time in a small fixed-size window and hands the reply back
 * through a future. ask_in_update_dialog posts the question to the window, where it sits in the
 * dialog state beside the promise for its answer, and the view is rebuilt from that state. A
 * button press, a title-bar close or a newer question settles the promise and so wakes the caller.
 */
#include "kiv-app/update_dialog.h"

#include <algorithm>
#include <vector>

#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/md_spans.h"
#include "kiv-ui/surfaces.h"
#include "kiv-win-setup/hide_aware_frames.h"
#include "kiv-win-setup/setup_widgets.h"
#include "oskel-app/post_to_window.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using UpdateFrames = setup::HideAwareFrames<UpdateDialogState>;

constexpr oskel::LogicalSize kDialogSize{440, 300};

}  // namespace

// Copies the notes without the marks that md_spans flags as hideable; the rest stays as written.
// With marks at 0..2 and 6..8, "**Bold** x" becomes "Bold x".
std::string release_notes_text(std::string_view notes) {
  std::vector<ui::MdSpan> hidden;
  for (const ui::MdSpan& span : ui::md_spans(notes))
    if (span.kind == ui::SpanKind::hideable_mark) hidden.push_back(span);
  // The copy below runs once from front to back, so the marks must come in order of their start.
  std::ranges::sort(hidden, {}, &ui::MdSpan::start);
  std::string text;
  std::size_t at = 0;
  for (const ui::MdSpan& span : hidden) {
    if (span.start > at) text.append(notes.substr(at, span.start - at));
    // Marks may overlap or nest: after 0..5, a mark at 1..3 must not pull the position back, or
    // text already dropped would be copied.
    at = std::max(at, span.end);
  }
  if (at < notes.size()) text.append(notes.substr(at));
  return text;
}

// Dropping the promise right after it is set means a second press finds none; setting one promise
// twice throws. Hiding comes last, once the state is clear for the next question.
void answer_update_question(UpdateDialogState& state, bool confirmed) {
  if (state.answer) state.answer->set_value(confirmed);
  state.answer.reset();
  state.question.reset();
  if (state.hide) state.hide();
}

Element update_dialog_view(const UpdateDialogState& state, bool system_dark) {
  core::Settings settings;
  if (state.model) settings = state.model->lock()->settings;
  const ui::Palette p = ui::settings_palette(settings, system_dark);
  Element content =
      Element().key("update-dialog").column().fill().padding_x(20).padding_y(16).gap(8);
  if (state.question) {
    const UpdateQuestion& q = *state.question;
    content = std::move(content)
                  .child(ui::text_line(q.title, 15, 600, 20, p.text).key("update-title").wrap())
                  .child(ui::text_line(q.text, 13, 400, 19.5f, p.text).key("update-text").wrap());
    // The zero minimum height lets long notes shrink to the space left and scroll; with no notes
    // an empty filler takes that space and keeps the buttons at the bottom.
    if (!q.body.empty())
      content = std::move(content).child(
          ui::flex_fill(Element().key("update-notes").column())
              .min_height(0)
              .scroll(oskel::ScrollAxes::vertical)
              .background(p.surface)
              .border(p.border, 1)
              .radius(8)
              .padding(8)
              .child(ui::text_line(release_notes_text(q.body), 12, 400, 17, p.muted)
                         .wrap()
                         .selectable()
                         .selection_color(ui::selection_wash(p))));
    else
      content = std::move(content).child(ui::flex_fill(Element()));
    Element buttons =
        Element().key("update-buttons").row().gap(8).justify_content(AlignKeyword::end);
    // An empty confirm label marks a plain message: this button is left out and the one below
    // takes the `later` text.
    if (!q.confirm.empty())
      buttons = std::move(buttons).child(
          setup::onboarding_button("update-later", q.later, setup::ButtonStyle::outlined,
                                   setup::ButtonSize::large, false, p)
              .kind_name("button")
              .on_press<UpdateDialogState>([](UpdateDialogState& s, HandlerContext&, Point) {
                answer_update_question(s, false);
              }));
    buttons = std::move(buttons).child(
        setup::onboarding_button("update-confirm", q.confirm.empty() ? q.later : q.confirm,
                                 setup::ButtonStyle::accent, setup::ButtonSize::large, false, p)
            .min_width(96)
            .kind_name("button")
            .on_press<UpdateDialogState>([](UpdateDialogState& s, HandlerContext&, Point) {
              // The label decides the answer at press time: "Download" gives true, while a
              // message's lone "OK" comes with an empty confirm and gives false.
              answer_update_question(s, !s.question || !s.question->confirm.empty());
            }));
    content = std::move(content).child(std::move(buttons));
  }
  return ui::panel_backdrop(p, std::move(content)).fill();
}

oskel::WindowSlot update_dialog_slot(ui::SharedAppModel model,
                                     std::shared_ptr<oskel::WindowAppHandle> app) {
  oskel::WindowSlot slot;
  slot.key = "update";
  slot.spec.title = "Kiv";
  slot.spec.default_size = kDialogSize;
  oskel::set_opened_on_demand(slot);
  slot.options.min_size = kDialogSize;
  slot.options.max_size = kDialogSize;
  slot.options.resizable = false;
  slot.spec.options = slot.options;
  // Has to happen before make_frames is set, since that closure takes its weak pointer from
  // slot.spec.app.
  if (app) slot.spec.app = std::move(app);
  slot.spec.make_frames =
      [model, weak = std::weak_ptr(slot.spec.app)]() -> std::unique_ptr<oskel::WindowFrames> {
    UpdateDialogState state;
    state.model = model;
    state.hide = [weak] {
      if (auto app = weak.lock()) app->hide();
    };
    auto frames = std::make_unique<UpdateFrames>(
        "Inter", std::move(state),
        [](const UpdateDialogState& s, bool dark) { return update_dialog_view(s, dark); },
        // Closed from the title bar: not confirmed.
        [](UpdateDialogState& s) {
          if (s.answer) answer_update_question(s, false);
        });
    // A raw pointer will do because the closure is stored inside the frames it points to and is
    // destroyed with them.
    UpdateFrames* raw = frames.get();
    // The menu over the release notes' selected text speaks the app's language.
    frames->core().frame.view = [raw, view = std::move(frames->core().frame.view)](oskel::Cx& cx) {
      const UpdateDialogState& s = raw->state();
      raw->core().selection.copy_label =
          i18n::i18n_translate(s.model ? s.model->lock()->language : i18n::kEnglish, "action.copy");
      return view(cx);
    };
    return frames;
  };
  // What the questions look like, for the tooling.
  auto sample = [](UpdateQuestion question) {
    return [question](oskel::WindowFrames& frames) {
      if (auto* dialog = oskel::frames_as<UpdateFrames>(frames)) {
        dialog->state().question = question;
        dialog->mark_dirty();
      }
    };
  };
  slot.spec.scenes = {
      {"offer",
       sample({"Update Kiv", "Kiv 2.4.0 is available",
               "- Faster search\n- <b>Notes</b> are shown as written", "Download", "Later"})},
      {"install", sample({"Update Kiv", "Kiv 2.4.0 is ready", "", "Install & restart", "Later"})},
      {"message",
       sample({"Kiv", "The download was larger than the release manifest. Kiv did not change.", "",
               "", "OK"})}};
  slot.handle = std::make_shared<oskel::WindowHandle>();
  return slot;
}

// Returns at once; the future is settled later by the window's own handlers, so waiting for it on
// the thread that runs them would block forever.
std::future<bool> ask_in_update_dialog(oskel::WindowAppHandle& app, UpdateQuestion question) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> future = answer->get_future();
  app.post([question = std::move(question), answer](oskel::WindowFrames& frames,
                                                    oskel::WindowRequests&) mutable {
    auto* dialog = oskel::frames_as<UpdateFrames>(frames);
    if (!dialog) {
      // Frames of another type cannot show the question, so the caller gets a plain no instead of
      // a broken promise.
      answer->set_value(false);
      return false;
    }
    UpdateDialogState& state = dialog->state();
    // A newer question takes over the window. The older caller is told no first; merely dropping
    // its promise would make its future throw.
    if (state.answer) state.answer->set_value(false);
    state.question = std::move(question);
    state.answer = std::move(answer);
    dialog->mark_dirty();
    return true;
  });
  app.activate();
  return future;
}

}  // namespace kiv::app
