// One provider row of the voice page: the radio header with the provider's
// mark, its status pill and disclosure button, the model control (the
// local model's name, a deployment name box or the model picker), the
// page's note, and the details: a notice, the credential form or a server
// check, and what is known about the chosen model.

#include <numbers>

#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/catalog_state.h"
#include "kiv-speech/catalog_state/model_labels.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/provider_actions.h"
#include "kiv-win-settings/voice_models.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/constructors.h"
#include "voice_views.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

// Builds one provider's row, and its details when open, from the window state. voice_step_picker
// looks up the step's model options and the current model once and passes both to the model line
// and the details panel, so the two agree. row_status is the common source for the pill, the tone
// of the check button and the parts of the credential form that appear. Text being typed lives in
// the state under string keys, which is how a field, its error message and its Save button see the
// same input. Handlers capture ids and steps by value because they run after the build has ended.
constexpr oskel::Color kBlack{0, 0, 0, 1};
// Lines the model control up with the provider's name: radio 16, gap 10, mark 26, gap 10 add up to
// 62. Changing one of those sizes in the header means changing this too.
constexpr float kModelIndent = 62;

std::string t(const SettingsWindowState& state, std::string_view key,
              std::initializer_list<i18n::Arg> args = {}) {
  return i18n::i18n_translate(state.ui_language, key, args);
}

// These words become part of element keys and of the search highlight compared in
// voice_step_picker, so renaming one here would stop matching hits such as "speech-cleanup-local".
std::string_view step_text(VoiceStep step) {
  return step == VoiceStep::transcribe ? "transcribe" : "cleanup";
}

// The readiness shown: coming soon whatever was checked, none while the
// first check runs.
std::optional<speech::ReadinessState> row_status(const SettingsWindowState& state,
                                                 const speech::ProviderInfo& provider) {
  // Tested before the lookup, so a stored check result cannot make an unavailable provider look
  // ready.
  if (provider.unavailable) return speech::ReadinessState::Soon;
  const auto found = state.provider_statuses.find(provider.id);
  // No entry means not checked yet, which is different from a failed check. Callers comparing the
  // result with Ready or Error get false for it.
  if (found == state.provider_statuses.end()) return std::nullopt;
  return found->second.state;
}

Element status_pill(const SettingsWindowState& state, const SettingsView& view,
                    const speech::ProviderInfo& provider) {
  const ui::Palette& p = view.palette;
  const StatusInks inks = status_inks(p);
  const std::optional<speech::ReadinessState> status = row_status(state, provider);
  // 255 stands for no status, so the text lookup gets a code even before the first check has
  // finished.
  const std::uint8_t code = status ? static_cast<std::uint8_t>(*status) : 255;
  const std::string text = t(state, speech::readiness_badge_key(code));
  const oskel::Color none{0, 0, 0, 0};
  // Must come before the switch, which reads the optional's value. The pill has a border but no
  // fill while the state is unknown.
  if (!status) return setting_pill(view, text, p.text, none, p.border);
  // There is no default case: Soon breaks out to the dashed pill at the end, and a newly added
  // state would end up there as well.
  switch (*status) {
    case speech::ReadinessState::Error:
      return setting_pill(view, text, inks.red, with_alpha(inks.red, 0.1f),
                          with_alpha(inks.red, 0.4f));
    // A missing model and a missing key share amber because both wait for the user. The text uses
    // the ink for the theme, while the fill and border are thinned from the base colour.
    case speech::ReadinessState::NeedsDownload:
    case speech::ReadinessState::NeedsKey:
      return setting_pill(view, text, inks.amber, with_alpha(inks.amber_base, 0.1f),
                          with_alpha(inks.amber_base, 0.4f));
    case speech::ReadinessState::NotRunning:
      return setting_pill(view, text, p.muted, p.fill, p.border);
    case speech::ReadinessState::Ready:
      return setting_pill(view, text, inks.green, with_alpha(inks.green_base, 0.1f),
                          with_alpha(inks.green_base, 0.4f));
    case speech::ReadinessState::Soon:
      break;
  }
  return setting_pill(view, text, p.muted, none, p.border).dash(3, 2);
}

Element radio_mark(const SettingsView& view, bool selected, bool soon) {
  const ui::Palette& p = view.palette;
  // The radius is half the size, so the square is drawn as a circle; the inner dot does the same
  // with 9 and 4.5. Selection changes the border as well as adding the dot.
  Element mark = Element()
                     .size(16, 16)
                     .radius(8)
                     .centred()
                     .background(p.dark ? p.fill : oskel::kWhite)
                     .border(selected ? p.accent : with_alpha(kBlack, 0.35f), selected ? 1.5f : 1);
  if (selected)
    mark = std::move(mark).child(Element().size(9, 9).radius(4.5f).background(p.accent));
  if (soon) mark = std::move(mark).opacity(0.5f);
  return mark;
}

// Kiv's own monogram of the provider (no published artwork): the window's
// logo image once decoded, the same colour and letter drawn until then.
Element provider_mark(const SettingsWindowState& state, const SettingsView& view,
                      const speech::ProviderInfo& provider) {
  // A logo that is absent and one that is not decoded yet both fall through to the drawn letter.
  // Both forms are 26 by 26, so the row does not shift when the image arrives.
  const auto logo = state.provider_logos.logos.find(provider.id);
  if (logo != state.provider_logos.logos.end() && image_ready(logo->second))
    return image_element(logo->second, 26, 26);
  // Empty when the colour text gives no code; the palette's fill is used behind the letter in that
  // case.
  const std::optional<std::uint32_t> code = provider_color_code(provider.color);
  return Element()
      .size(26, 26)
      .radius(7)
      .centred()
      .background(code ? ui::color_from_code(*code) : view.palette.fill)
      .child(ui::text_line(provider.mark, 11, 700, 16.5f, oskel::kWhite).single_line());
}

Element header(const SettingsWindowState& state, const SettingsView& view,
               const speech::ProviderInfo& provider, bool selected) {
  const ui::Palette& p = view.palette;
  const std::string label = provider_label(state, provider);
  // The minimum width of 0 lets this column become narrower than its text. Without it a long
  // detail line could push the status pill and the disclosure button aside instead of being cut
  // short.
  Element names =
      ui::flex_fill(Element().column())
          .min_width(0)
          .gap(2)
          .child(ui::text_line(label, 13, 500, 16.25f, p.text).single_line())
          .child(ui::text_line(t(state, provider.detail_key), 11, view.weight, 16.5f, p.muted)
                     .single_line()
                     .truncate());
  Element head = ui::flex_fill(Element())
                     .key("provider-" + provider.id)
                     .kind_name("radio")
                     .row()
                     .min_width(0)
                     .gap(10)
                     .align_items(AlignKeyword::center)
                     .label(label)
                     .child(radio_mark(view, selected, provider.unavailable))
                     .child(provider_mark(state, view, provider))
                     .child(std::move(names));
  // Returned without pointer cursor or press handler, so a coming-soon provider can be looked at
  // but not chosen.
  if (provider.unavailable) return head;
  return std::move(head)
      .cursor(oskel::CursorKind::Pointer)
      .on_press<SettingsWindowState>([id = provider.id](SettingsWindowState& s, HandlerContext&,
                                                        Point) { choose_voice_provider(s, id); });
}

Element disclosure(const SettingsWindowState& state, const SettingsView& view,
                   const speech::ProviderInfo& provider) {
  const ui::Palette& p = view.palette;
  // The state holds a single expanded id, so at most one provider is open at a time.
  const bool open = state.expanded_provider == provider.id;
  // A sibling of the header, not a child, so opening the details is separate from choosing the
  // provider. It is built for unavailable providers too, whose details explain why they cannot be
  // used. The arrow turns by pi, half a circle, when open.
  return Element()
      .key("expand-" + provider.id)
      .kind_name("button")
      .size(24, 24)
      .radius(9.6f)
      .centred()
      .press_scale(0.96f)
      .focusable()
      .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
      .cursor(oskel::CursorKind::Pointer)
      .label(t(state, "voiceAi.details", {{"name", provider_label(state, provider)}}))
      .child(oskel::icon_element("lucide-chevron-down", 12)
                 .color(p.muted)
                 .icon_turn(open ? std::numbers::pi_v<float> : 0.0f))
      .on_press<SettingsWindowState>([id = provider.id](SettingsWindowState& s, HandlerContext&,
                                                        Point) { toggle_provider_details(s, id); });
}

Element model_picker(const SettingsWindowState& state, const SettingsView& view,
                     const speech::ProviderInfo& provider,
                     const std::vector<speech::ModelOption>& options, const std::string& current) {
  // Holds both the step and the provider, so the menus of the two steps do not share a key for the
  // same provider.
  const std::string key = "model-" + std::string(step_text(state.voice_step)) + "-" + provider.id;
  const std::vector<SettingsMenuItem> items = model_picker_items(state, options, current);
  // Starts as the model's id, which stays visible when the list does not hold that model, for
  // instance while the list is still empty.
  std::string shown = current;
  std::vector<std::string> labels;
  for (const SettingsMenuItem& item : items) {
    // Headings only divide the menu and cannot be picked, so they are kept out of the labels given
    // to the box.
    if (item.heading) continue;
    labels.push_back(item.label);
    // The second test lets the first match win. If "m1" is listed as "One" and again as "Other",
    // shown becomes "One" and no longer equals "m1", so the later entry does not replace it.
    if (item.value == current && shown == current) shown = item.label;
  }
  if (current.empty()) shown = t(state, "voiceAi.pickModel");
  Element box = setting_combobox(view, key, shown, labels).label(shown);
  // With nothing to pick from, or a provider that is not available, the box gets no press handler
  // and no empty menu can open.
  if (options.empty() || provider.unavailable) {
    box = std::move(box).opacity(0.5f);
  } else {
    // The step is copied here and not read when a model is picked, so the choice goes to the step
    // the menu was opened for even if the state's step has changed since.
    const VoiceStep step = state.voice_step;
    box = std::move(box).on_press<SettingsWindowState>(
        [key, items, current, step, id = provider.id](SettingsWindowState& s, HandlerContext&,
                                                      Point) {
          open_settings_menu(
              s, key, items, current,
              [step, id](SettingsWindowState& st, const std::string& value,
                         oskel::WindowRequests&) { choose_voice_model(st, step, id, value); });
        });
  }
  // Resting on the box asks for the provider's list, so an empty one can
  // fill in.
  return Element()
      .row()
      .child(std::move(box))
      .on_hover_change<SettingsWindowState>(
          [id = provider.id](SettingsWindowState& s, HandlerContext&, Point) {
            // The handler sits on the wrapping row instead of the box, so resting on it also works
            // while the box is dimmed and takes no presses.
            refresh_voice_models(s, id);
          });
}

Element deployment_box(const SettingsWindowState& state, const SettingsView& view,
                       const speech::ProviderInfo& provider, const std::string& current) {
  const std::string id = provider.id;
  const std::string key = "deploy-" + id;
  // Text already typed is kept in field_models under the same key as the field. Before any typing
  // there is no entry, and the stored name is what gets checked.
  const auto found = state.field_models.find(key);
  // A view, not a copy. It points into current or into the state's model, and both outlive this
  // function's use of it.
  const std::string_view typed =
      found == state.field_models.end() ? std::string_view(current) : found->second.text;
  // Typing changes only the field's model; the name goes to commit_deployment on submit, together
  // with the step that was shown when the field was built.
  Element column = Element().column().gap(4).child(setting_text_field(
      state, view,
      TextFieldSpec{.key = key,
                    .placeholder = t(state, "voiceAi.deployment"),
                    .accessor = oskel::edit_accessor<SettingsWindowState>(
                        [id](SettingsWindowState& s) -> oskel::EditModel& {
                          return deployment_field_model(s, id);
                        }),
                    .submit = oskel::edit_notify<SettingsWindowState>(
                        [id, step = state.voice_step](SettingsWindowState& s, HandlerContext&) {
                          commit_deployment(s, step, id);
                        }),
                    .initial = current,
                    .width = 240,
                    .font_size = 11.5f,
                    .line_height = 17.25f,
                    .weight = 400}));
  // Surrounding blanks are ignored for the check, so " my-model " is judged as "my-model". An
  // empty or blank box shows no error, since nothing has been entered yet.
  const std::string_view trimmed = unicode::trim(typed, &unicode::is_white_space);
  if (!trimmed.empty() && !speech::is_valid_deployment_name(trimmed))
    column =
        std::move(column).child(ui::text_line(t(state, "voiceAi.deploymentInvalid"), 11,
                                              view.weight, 16.5f, status_inks(view.palette).red)
                                    .wrap());
  return column;
}

Element model_line(const SettingsWindowState& state, const SettingsView& view,
                   const speech::ProviderInfo& provider,
                   const std::vector<speech::ModelOption>& options, const std::string& current) {
  Element line = Element().row().padding_left(kModelIndent).padding_top(6);
  // The local provider has no picker on this line; it shows only the name of the selected model.
  // The models themselves are in the card that voice_step_picker adds below.
  if (provider.id == "local") {
    // selected_local_model takes its own choices type, so the saved choices are copied into one
    // first. A null result leaves the line with empty text.
    const speech::SpeechModelChoices choices(state.settings.speech_models.begin(),
                                             state.settings.speech_models.end());
    const speech::LocalModel* model = speech::selected_local_model(choices);
    return std::move(line).child(
        ui::text_line(model ? model->name : std::string(), 12, view.weight, 18, view.palette.muted)
            .single_line()
            .truncate());
  }
  // Providers with deployments are asked for a name typed by the user, so the list of options
  // plays no part in their control.
  if (provider.uses_deployments)
    return std::move(line).child(deployment_box(state, view, provider, current));
  return std::move(line).child(model_picker(state, view, provider, options, current));
}

Element notice(const SettingsView& view, std::string text) {
  return ui::text_line(text, 11, view.weight, 16.5f, view.palette.muted).wrap();
}

Element check_again_button(const SettingsWindowState& state, const SettingsView& view,
                           const speech::ProviderInfo& provider) {
  // A status that is still missing compares unequal to Ready, so the button is primary until the
  // provider is known to work and steps back to secondary after that.
  const bool ready = row_status(state, provider) == speech::ReadinessState::Ready;
  return setting_button(view, "check-" + provider.id, t(state, "voiceAi.checkAgain"),
                        ready ? ButtonLook::secondary : ButtonLook::primary)
      .height(24)
      .padding_x(8)
      .on_press<SettingsWindowState>(
          [](SettingsWindowState& s, HandlerContext&, Point) { refresh_provider_statuses(s); });
}

// Save needs every required field filled and every filled one valid; a
// field of only blanks counts as filled and is left to the store to judge.
bool credentials_complete(const SettingsWindowState& state, std::string_view provider_id,
                          const std::vector<speech::CredentialField>& fields) {
  // One failing field is enough to refuse. A provider without credential fields counts as
  // complete, since the loop then has nothing to reject.
  for (const speech::CredentialField& field : fields) {
    const std::string_view text =
        read_credential_field(state, provider_id, speech::credential_key_name(field.key));
    const std::string_view trimmed = unicode::trim(text, &unicode::is_white_space);
    // Applies to optional fields too: they may be left empty, but what is typed must pass. The
    // check itself may be unset, so it is tested before it is called.
    if (!trimmed.empty() && field.check && !field.check(trimmed)) return false;
    // Looks at the untrimmed text, unlike the test above. For a required field "" fails here,
    // while two spaces skip the validity check and pass this one as well.
    if (!field.optional && text.empty()) return false;
  }
  return true;
}

// The credential fields, Save, Test and Forget as the provider's status
// allows, the message the last of them left and what leaves the computer.
Element credential_form(const SettingsWindowState& state, const SettingsView& view,
                        const speech::ProviderInfo& provider) {
  const ui::Palette& p = view.palette;
  const oskel::Color red = status_inks(p).red;
  const std::string id = provider.id;
  // The status shapes the form: Ready brings Test and Forget, Error brings the request to enter
  // the credentials again and Forget, and other states leave Save and the check button.
  const std::optional<speech::ReadinessState> status = row_status(state, provider);
  const bool ready = status == speech::ReadinessState::Ready;
  const bool unreadable = status == speech::ReadinessState::Error;
  Element form = Element().column().gap(6);
  if (unreadable)
    form = std::move(form).child(
        ui::text_line(t(state, "voiceAi.reenter"), 11, view.weight, 16.5f, red));
  const std::vector<speech::CredentialField> fields = speech::credential_fields(provider);
  for (const speech::CredentialField& field : fields) {
    const std::string name(speech::credential_key_name(field.key));
    // An API key is masked even if its field is not marked secret; other fields follow their own
    // flag.
    const bool secret = field.key == speech::CredentialKey::ApiKey || field.secret;
    const std::string key = credential_field_key(id, name);
    const std::string label = t(state, field.label_key);
    // No initial text is given, so a stored value is not filled in here. For a secret of a ready
    // provider the placeholder says it is saved, and the field's name remains in the label.
    Element column = Element().column().gap(4).child(setting_text_field(
        state, view,
        TextFieldSpec{.key = key,
                      .placeholder = ready && secret ? t(state, "voiceAi.saved") : label,
                      .label = provider_label(state, provider) + " " + label,
                      .secret = secret,
                      .accessor = oskel::edit_accessor<SettingsWindowState>(
                          [key, secret](SettingsWindowState& s) -> oskel::EditModel& {
                            return credential_field_model(s, key, secret);
                          }),
                      .full_width = true,
                      .font_size = 11.5f,
                      .line_height = 17.25f,
                      .weight = 400}));
    // Uses the same trimmed check as credentials_complete, so a field with a red message also
    // keeps Save dimmed.
    const std::string_view trimmed =
        unicode::trim(read_credential_field(state, id, name), &unicode::is_white_space);
    // The message key is built from the credential's name, so a field that has a check also needs
    // a text under "cred.invalid." plus that name.
    if (!trimmed.empty() && field.check && !field.check(trimmed))
      column = std::move(column).child(
          ui::text_line(t(state, "cred.invalid." + name), 11, view.weight, 16.5f, red).wrap());
    form = std::move(form).child(std::move(column));
  }

  Element save = setting_button(view, "save-" + id, t(state, "voiceAi.save"), ButtonLook::primary);
  // The form is judged anew on each build, so Save gains or loses its handler as the typed text
  // changes.
  if (credentials_complete(state, id, fields))
    save = std::move(save).on_press<SettingsWindowState>(
        [id](SettingsWindowState& s, HandlerContext&, Point) { save_credentials(s, id); });
  else
    save = std::move(save).opacity(0.5f);
  Element buttons = Element().row().gap(6).align_items(AlignKeyword::center).child(std::move(save));
  // Test is offered only once the provider is ready; before that the user has Save and the check
  // button.
  if (ready) {
    // Only the provider being tested gets the dimmed button without a handler, so a second press
    // cannot start the same test again while it runs.
    const bool testing = state.provider_under_test == id;
    Element test =
        setting_button(view, "test-" + id, t(state, testing ? "voiceAi.testing" : "voiceAi.test"),
                       ButtonLook::secondary);
    if (testing)
      test = std::move(test).opacity(0.5f);
    else
      test = std::move(test).on_press<SettingsWindowState>(
          [id](SettingsWindowState& s, HandlerContext&, Point) { test_credentials(s, id); });
    buttons = std::move(buttons).child(std::move(test));
  }
  // Forget is also there in the Error state, so stored credentials that cannot be used can still
  // be removed.
  if (ready || unreadable)
    buttons = std::move(buttons).child(
        setting_button(view, "forget-" + id, t(state, "voiceAi.forget"), ButtonLook::secondary)
            .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&, Point) {
              forget_credentials(s, id);
            }));
  buttons = std::move(buttons).child(check_again_button(state, view, provider));
  // Looked up once and used twice: the short text joins the buttons, and a longer detail, if there
  // is one, gets a wrapped line of its own below them.
  const auto message = state.provider_messages.find(id);
  const bool has_message = message != state.provider_messages.end();
  if (has_message)
    buttons = std::move(buttons).child(ui::text_line(message->second.text, 11, view.weight, 16.5f,
                                                     message->second.is_error ? red : p.muted)
                                           .key("message-" + id));
  form = std::move(form).child(std::move(buttons));
  if (has_message && !message->second.detail.empty())
    form = std::move(form).child(
        ui::text_line(message->second.detail, 10.5f, 400, 15.75f, p.muted).wrap());
  // What leaves the computer depends on the step, not the provider: clean-up sends text,
  // transcription sends audio.
  const std::string_view sends =
      state.voice_step == VoiceStep::cleanup ? "voiceAi.sendsText" : "voiceAi.sendsAudio";
  return std::move(form).child(notice(view, t(state, "voiceAi.keychain") + " " + t(state, sends)));
}

// The chosen model's facts and where its figures come from.
void model_information(Element& panel, const SettingsWindowState& state, const SettingsView& view,
                       const speech::ModelOption& chosen) {
  // The bound is tested before the table is indexed, so a language number outside it falls back to
  // "en" instead of reading past the end.
  const std::string_view code =
      state.ui_language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[state.ui_language] : "en";
  const i18n::TranslateFn translate = i18n::translator(state.ui_language);
  std::string line;
  // Puts the separator only between pieces that hold text. "A", "" and "B" become A, separator, B,
  // with no doubled or leading separator.
  const auto add = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (!line.empty()) line += speech::kDetailSeparator;
    line += piece;
  };
  add(speech::model_meta_text(chosen, code, translate));
  // The description is optional, and its Windows text is optional again inside it, so the outer
  // one has to be tested first.
  if (chosen.description) {
    add(chosen.description->text);
    if (chosen.description->windows_text) add(*chosen.description->windows_text);
  }
  // If no piece had any text, the line is left out instead of adding an empty note to the panel.
  if (!line.empty()) panel = std::move(panel).child(notice(view, line));
  // A clock set before the epoch would give a negative time; it is raised to 0 before the detail
  // lines are worked out from it.
  const std::int64_t now = std::max<std::int64_t>(0, speech::wall_clock_ms());
  for (const std::string& row : speech::model_detail_lines(chosen, now, code, translate))
    panel = std::move(panel).child(
        ui::text_line(row, 10.5f, view.weight, 15.75f, with_alpha(view.palette.muted, 0.8f))
            .wrap());
}

Element details_panel(const SettingsWindowState& state, const SettingsView& view,
                      const speech::ProviderInfo& provider,
                      const std::vector<speech::ModelOption>& options, const std::string& current) {
  const ui::Palette& p = view.palette;
  // The first child draws the dashed rule. It is placed absolutely, so it does not take up a line
  // among the notes in the column.
  Element panel = Element()
                      .key("details-" + provider.id)
                      .column()
                      .padding_left(56)
                      .padding_right(12)
                      .padding_y(10)
                      .gap(6)
                      .child(Element()
                                 .absolute(0.0f, 0.0f, 0.0f, std::nullopt)
                                 .fill()
                                 .border(with_alpha(p.border, 0.4f), 1)
                                 .dash(3, 2));
  // The order of the tests matters. Unavailable wins over the rest, and a local provider with a
  // base URL must be caught before the plain local case, or it would lose its server note and
  // check button. What remains is not local and gets the credential form.
  if (provider.unavailable)
    panel = std::move(panel).child(notice(view, t(state, "voiceAi.soonNote")));
  else if (provider.is_local && !provider.base_url.empty())
    panel = std::move(panel)
                .child(notice(view, t(state, "voiceAi.serverNote")))
                .child(Element().row().child(check_again_button(state, view, provider)));
  else if (provider.is_local)
    panel = std::move(panel).child(notice(view, t(state, "voiceAi.localNote.win")));
  else
    panel = std::move(panel).child(credential_form(state, view, provider));
  // The iterator is dereferenced only after both tests: an empty current means no model is chosen,
  // and an id missing from the list gives end(). In either case the panel has no model facts.
  if (const auto chosen = std::ranges::find(options, current, &speech::ModelOption::id);
      !current.empty() && chosen != options.end())
    model_information(panel, state, view, *chosen);
  return panel;
}

}  // namespace

// The translated name wins when the provider has a key for one; otherwise its fixed name is used
// in all languages. The chain card on the voice page uses this too, so rows and chain agree on
// names.
std::string provider_label(const SettingsWindowState& state, const speech::ProviderInfo& provider) {
  return provider.name_key ? t(state, *provider.name_key) : provider.name;
}

// The text inks change with the theme, for example green 0x5ee9b5 on dark and 0x007a55 on light.
// The two base colours are the same in both, because callers thin them for fills and borders. Red
// has no base, so its pill is tinted from the text ink.
StatusInks status_inks(const ui::Palette& palette) {
  const bool dark = palette.dark;
  const oskel::Color text_red = ui::color_from_code(dark ? 0xff6467 : 0xe7000b);
  return {.green = ui::color_from_code(dark ? 0x5ee9b5 : 0x007a55),
          .amber = ui::color_from_code(dark ? 0xffd236 : 0xbb4d00),
          .red = text_red,
          .green_base = ui::color_from_code(0x00bc7d),
          .amber_base = ui::color_from_code(0xfe9a00)};
}

Element voice_step_picker(const SettingsWindowState& state, const SettingsView& view,
                          const speech::ProviderInfo& provider, bool selected,
                          std::string_view note) {
  const std::string step(step_text(state.voice_step));
  // Looked up once for the whole row; the model control and the details then work on the same list
  // and the same id.
  const std::vector<speech::ModelOption> options = step_model_options(state, provider);
  const std::string current = current_model(state, state.voice_step, provider.id);
  const bool open = state.expanded_provider == provider.id;

  Element top = Element()
                    .row()
                    .gap(10)
                    .align_items(AlignKeyword::center)
                    .child(header(state, view, provider, selected))
                    .child(status_pill(state, view, provider))
                    .child(disclosure(state, view, provider));
  Element content = Element()
                        .column()
                        .child(std::move(top))
                        .child(model_line(state, view, provider, options, current));
  // The voice page passes a note only for the selected provider. It is indented like the model
  // line so that it reads as part of this row.
  if (!note.empty())
    content = std::move(content).child(
        ui::text_line(note, 11, view.weight, 16.5f, status_inks(view.palette).amber)
            .wrap()
            .padding_left(kModelIndent)
            .padding_top(4));
  // The models on the device appear when the local provider is selected or merely opened, so one
  // can be set up before switching to it.
  if (provider.id == "local" && (selected || open))
    content = std::move(content).child(local_models_card(state, view));
  // Only the content is dimmed. The details are added to the outer row further down, so their
  // explanation keeps its full strength.
  if (provider.unavailable) content = std::move(content).opacity(0.6f);

  Element row = Element()
                    .key("row-speech-" + step + "-" + provider.id)
                    .column()
                    .child(std::move(content).padding_x(14).padding_y(10));
  // Must match the row's key without its "row-" prefix; a hit on the local provider for
  // transcription is "speech-transcribe-local". An empty highlight equals no text, so no test for
  // it is needed.
  if (state.highlight == "speech-" + step + "-" + provider.id)
    row = std::move(row).background(with_alpha(view.palette.accent, 0.1f));
  // Added after the padded content and outside it, so the panel spans the row's full width and
  // sets its own indent.
  if (open) row = std::move(row).child(details_panel(state, view, provider, options, current));
  return row;
}

}  // namespace kiv::settings_window
