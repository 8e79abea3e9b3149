// The capture page: the global capture shortcuts with their recorder wells,
// the selection shortcut's double-tap presets, the voice-edit modifier,
// dictation, and the in-app keys of the note list.

#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_recorder.h"
#include "kiv-keys/chord_text.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"
#include "kiv-win-settings/capture_chords.h"
#include "kiv-win-settings/capture_recording.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel/constructors.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

// One row of the global shortcuts. Both keys are translation keys, while the slot finds the stored
// chord and, through capture_row_table, the row id.
struct ShortcutRowInfo {
  std::string_view label_key;
  std::string_view hint_key;
  keys::CaptureSlot slot;
};
// The order matters: capture_page takes entries 0 and 1 for the first group and 2 to 4 for the
// second, so moving an entry can move its row to another group.
constexpr std::array<ShortcutRowInfo, 5> kShortcutRows = {{
    {"settings.selection", "settings.captureHint", keys::kCaptureSlot},
    {"settings.annotate", "settings.annotateHint", keys::kAnnotateSlot},
    {"settings.quickNote", "settings.noteHint", keys::kNoteSlot},
    {"settings.voice", "settings.voiceHint", keys::kVoiceSlot},
    {"settings.draw", "settings.drawHint", keys::kDrawSlot},
}};

// Rows appear in this order. The count must match the list: a larger one would fill the rest with
// zero-valued actions and show extra rows.
constexpr std::array<keys::KeyBindingAction, 13> kInAppRows = {
    keys::KeyBindingAction::focus_next,  keys::KeyBindingAction::focus_prev,
    keys::KeyBindingAction::extend_next, keys::KeyBindingAction::extend_prev,
    keys::KeyBindingAction::open,        keys::KeyBindingAction::dismiss,
    keys::KeyBindingAction::archive,     keys::KeyBindingAction::delete_note,
    keys::KeyBindingAction::toggle_view, keys::KeyBindingAction::compose,
    keys::KeyBindingAction::undo,        keys::KeyBindingAction::cheatsheet,
    keys::KeyBindingAction::send};

std::string t(const SettingsWindowState& state, std::string_view key,
              std::initializer_list<i18n::Arg> args = {}) {
  return i18n::i18n_translate(state.ui_language, key, args);
}

// "Super", "Ctrl", "Alt", "Shift" (or "⇧" when short) for a modifier name.
std::string modifier_text(std::string_view name, bool short_form) {
  // A name that does not parse comes back unchanged, so a caller gets some text to show whatever
  // word it passes in.
  const auto kind = keys::parse_modifier_name(name);
  if (!kind) return std::string(name);
  switch (*kind) {
    case keys::Modifier::command:
      return "Super";
    case keys::Modifier::control:
      return "Ctrl";
    case keys::Modifier::option:
      return "Alt";
    case keys::Modifier::shift:
      // The arrow keeps the double-tap buttons narrow; the long form serves the spoken label and
      // the voice-edit choices.
      return short_form ? "\u21e7" : "Shift";
  }
  return std::string(name);
}

Element notice_text(std::string_view text, const SettingsView& view) {
  return ui::text_line(text, 11.5f, 500, 15.8125f, view.palette.accent).wrap();
}

// The row's notice when one is addressed to it, else its hint.
Element hint_or_notice(const SettingsWindowState& state, const SettingsView& view,
                       std::string_view row_key, std::string_view hint) {
  // The notice is matched by row id, the same id that assign_capture_chord takes from
  // capture_row_table. While it stands it replaces the hint instead of adding a second line.
  if (state.row_notice && state.row_notice->row_id == row_key)
    return notice_text(state.row_notice->message, view).key("notice-" + std::string(row_key));
  return ui::text_line(hint, 11.5f, view.weight, 15.8125f, view.palette.muted).wrap();
}

Element well_text(std::string_view text, const SettingsView& view, bool recording) {
  // Recording text takes the accent colour and a fixed weight of 500, to go with the tint and ring
  // that well() adds in the same state.
  Element line = ui::text_line(text, 12, recording ? 500.0f : view.weight, 18,
                               recording ? view.palette.accent : view.palette.muted);
  if (recording) line = std::move(line).padding_x(4);
  return line;
}

// The shared button around a recorded shortcut, used by the capture slots and by the in-app keys.
// It carries no press handler; the caller adds one, since the two kinds start their recordings
// differently.
Element well(const SettingsView& view, std::string key, std::string label, bool recording,
             Element content) {
  const ui::Palette& p = view.palette;
  Element button = Element()
                       .key(std::move(key))
                       .kind_name("button")
                       .row()
                       .height(32)
                       .padding_x(6)
                       .gap(4)
                       .radius(8)
                       .align_items(AlignKeyword::center)
                       .press_scale(0.96f)
                       .focusable()
                       .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
                       .cursor(oskel::CursorKind::Pointer)
                       .label(label)
                       .child(std::move(content));
  if (recording)
    button = std::move(button)
                 .background(with_alpha(p.accent, 0.1f))
                 .shadow({.x = 0, .y = 0, .blur = 0, .spread = 1.5f, .color = p.accent});
  return button;
}

// Puts up to three parts in a row: the double-tap presets when asked for, the recorder well, and a
// clear button. Everything is read from the state at build time, and the handlers change the state
// by slot, not through anything captured from this call.
Element chord_field(const SettingsWindowState& state, const SettingsView& view,
                    keys::CaptureSlot slot, const std::string& name, bool presets) {
  const ui::Palette& p = view.palette;
  const keys::ChordList chord = core::capture_slots(state.settings)[slot];
  // At most one slot records at a time, so the slot must match as well; otherwise every well would
  // light up together.
  const bool recording = state.capture_recording && state.capture_recording->slot == slot;
  const std::string slot_key = keys::kCaptureSlotKeys[slot];

  // An untouched recorder stands in when this slot is not recording, even if another slot is. It
  // is a named local so that the reference below stays valid until the text has been made.
  const keys::ChordRecorder idle;
  const keys::ChordRecorder& recorder = recording ? state.capture_recording->recorder : idle;
  const std::string text = keys::capture_field_text(recorder, chord, presets, state.ui_language);
  // Chords show as key caps; "Press keys", "Off" and "Custom…" as words.
  const bool shows_keys = recording
                              ? !recorder.recorded.empty()
                              : !chord.empty() && !(presets && keys::is_double_tap_preset(chord));
  // A preset chord such as {"Option", "Option"} shows as words in the field that has preset
  // buttons, because the lit button already shows its keys. With presets false, the same chord
  // shows as key caps.
  Element content =
      shows_keys ? keycap_row(view, split_key_labels(text)) : well_text(text, view, recording);

  Element field = Element().kind_name("group").row().gap(6).align_items(AlignKeyword::center);
  if (presets) {
    Element list = Element()
                       .kind_name("group")
                       .row()
                       .label(t(state, "capture.presets"))
                       .background(p.fill)
                       .radius(8)
                       .padding(2)
                       .gap(2);
    for (const keys::DoubleTapPreset& preset : keys::kDoubleTapPresets) {
      // The word is copied into a string that the press handler captures by value, so the handler
      // does not depend on the loop variable.
      const std::string word = preset.word;
      // A preset is lit just when the stored chord is its word twice. A single "Option", or two
      // different words, lights none.
      const bool active = chord == keys::ChordList{word, word};
      // Shift reads "⇧ ⇧" on the button, while its label says "Shift" in full.
      const std::string short_label = modifier_text(word, true);
      Element button = Element()
                           .key("preset-" + word)
                           .kind_name("button")
                           .row()
                           .height(28)
                           .padding_x(6)
                           .radius(6)
                           .align_items(AlignKeyword::center)
                           .press_scale(0.96f)
                           .cursor(oskel::CursorKind::Pointer)
                           .label(t(state, "capture.preset", {{"key", modifier_text(word, false)}}))
                           .child(ui::text_line(short_label + " " + short_label, 12, view.weight,
                                                18, active ? p.text : p.muted))
                           .on_press<SettingsWindowState>(
                               [word](SettingsWindowState& s, HandlerContext&, Point) {
                                 // The clock is read at the press and not when the page is built,
                                 // so a notice's lifetime starts from the user's action.
                                 capture_preset_press(s, word, Clock::now());
                               });
      // The chosen preset is raised with its own background, a hairline ring and a slight drop
      // shadow, besides the stronger text colour above.
      if (active)
        button = std::move(button)
                     .background(p.background)
                     .shadow({.x = 0, .y = 0, .blur = 0, .spread = 1, .color = p.border})
                     .drop_shadow(oskel::Color{0, 0, 0, 0.08f}, 1, 2);
      list = std::move(list).child(std::move(button));
    }
    field = std::move(field).child(std::move(list));
  }
  // The content is moved into the well here and must not be used afterwards.
  field = std::move(field).child(
      well(view, "well-" + slot_key, t(state, "capture.recordFor", {{"name", name}}), recording,
           std::move(content))
          .on_press<SettingsWindowState>([slot](SettingsWindowState& s, HandlerContext&, Point) {
            // The first press starts recording; a second press on the same well finishes with what
            // has been recorded so far.
            capture_well_press(s, slot, Clock::now());
          }));
  // The clear button is built even for an empty chord, at zero opacity, so that the field keeps
  // its width and the wells stay in line when a shortcut is set or removed.
  Element clear = Element()
                      .key("clear-" + slot_key)
                      .size(24, 24)
                      .radius(9.6f)
                      .centred()
                      .label(t(state, "capture.clearFor", {{"name", name}}))
                      .opacity(chord.empty() ? 0.0f : 1.0f)
                      .child(oskel::icon_element("lucide-x", 12).color(p.muted));
  // Press handling is added only when there is a chord, so the invisible button of an empty slot
  // does nothing.
  if (!chord.empty())
    clear =
        std::move(clear)
            .press_scale(0.96f)
            .cursor(oskel::CursorKind::Pointer)
            .on_press<SettingsWindowState>([slot](SettingsWindowState& s, HandlerContext&, Point) {
              capture_clear_press(s, slot, Clock::now());
            });
  return std::move(field).child(std::move(clear));
}

// On Wayland the desktop binds the shortcuts, and only some kinds.
std::string row_hint(const SettingsWindowState& state, keys::CaptureSlot slot,
                     std::string_view hint_key) {
  std::string hint = t(state, hint_key);
  const keys::ChordList chord = core::capture_slots(state.settings)[slot];
  // The empty check comes first because portal_can_bind also returns false for an empty list, and
  // a slot that is off needs no warning. A double tap has two entries, so it gets the extra
  // sentence.
  if (state.portal_shortcuts && !chord.empty() && !portal_can_bind(chord))
    hint += " " + t(state, "settings.portalCantBind");
  return hint;
}

// Builds one global shortcut row. Its id comes from capture_row_table by slot, which is what lets
// a notice written by assign_capture_chord land on the right row.
Element shortcut_row(const SettingsWindowState& state, const SettingsView& view,
                     const ShortcutRowInfo& info) {
  const std::string label = t(state, info.label_key);
  const std::string key(capture_row_table()[info.slot].id);
  SettingRow row = setting_row(key, label, view);
  row.hint = hint_or_notice(state, view, key, row_hint(state, info.slot, info.hint_key));
  // The double-tap presets are offered for the selection slot alone, and capture_preset_press
  // relies on that: it always writes to kCaptureSlot.
  row.controls.push_back(
      chord_field(state, view, info.slot, label, info.slot == keys::kCaptureSlot));
  return setting_row_finish(std::move(row), state, view);
}

// This slot is set from a fixed choice of modifiers instead of a recorder. The id must stay equal
// to the "voice-edit" entry of capture_row_table, or notices about a lost chord would not show
// here.
Element voice_edit_row(const SettingsWindowState& state, const SettingsView& view) {
  SettingRow row = setting_row("voice-edit", t(state, "settings.voiceEdit"), view);
  row.hint = hint_or_notice(state, view, "voice-edit",
                            row_hint(state, keys::kEditSlot, "settings.voiceEditHint"));
  // The chord list is a temporary, but the view outlives it safely because voice_edit_value
  // returns views of string literals, not of the chord.
  const std::string_view current =
      voice_edit_value(core::capture_slots(state.settings)[keys::kEditSlot]);
  std::vector<SegmentOption> options;
  // The value is the word that gets stored and the label is what the user reads, so the two may
  // differ. "off" is no modifier name and takes a translated label instead.
  for (const std::string value : {"off", "Option", "Control", "Command"})
    options.push_back(
        {value, value == "off" ? t(state, "capture.off") : modifier_text(value, false)});
  Element choice = setting_segmented(view, "voice-edit-keys", options, current,
                                     [](SettingsWindowState& s, std::string_view value) {
                                       // Choosing "off" arrives here as a value like the others,
                                       // and set_voice_edit_modifier turns it into an empty chord.
                                       set_voice_edit_modifier(s, value, Clock::now());
                                     });
  row.controls.push_back(std::move(choice));
  return setting_row_finish(std::move(row), state, view);
}

// Builds the row for one in-app key. These bindings live in settings.shortcuts under the action's
// name, apart from the capture slots, and hold one chord string each.
Element in_app_row(const SettingsWindowState& state, const SettingsView& view,
                   keys::KeyBindingAction action) {
  const keys::KeyBindingInfo& info = keys::key_binding_info(action);
  // record_action_key builds the same "key-" id for its notices, so the two must change together.
  const std::string key = "key-" + std::string(info.name);
  const std::string label = t(state, "shortcut." + std::string(info.name));
  // An empty recording_action compares unequal to every action, so no separate check is needed
  // when nothing is being recorded.
  const bool recording = state.recording_action == action;
  Element content;
  if (recording) {
    content = well_text(t(state, "capture.pressKeys"), view, true);
  } else {
    // Looked up with find because the state is const and an action may have no entry; a missing
    // one is shown as an empty chord.
    const auto found = state.settings.shortcuts.find(std::string(info.name));
    content = keycap_row(view, split_key_labels(keys::chord_display_label(
                                   found == state.settings.shortcuts.end() ? "" : found->second)));
  }
  SettingRow row = setting_row(key, label, view);
  // Unlike the capture rows, these have no standing hint, so the hint stays as setting_row left it
  // unless a notice is addressed here.
  if (state.row_notice && state.row_notice->row_id == key)
    row.hint = notice_text(state.row_notice->message, view);
  row.controls.push_back(
      well(view, "well-" + key, t(state, "capture.recordFor", {{"name", label}}), recording,
           std::move(content))
          .on_press<SettingsWindowState>([action](SettingsWindowState& s, HandlerContext&, Point) {
            // A second press on the same well cancels the recording and keeps the old binding.
            action_well_press(s, action);
          }));
  return setting_row_finish(std::move(row), state, view);
}

}  // namespace

// Builds the whole page from the current state: the introduction, a portal notice where it
// applies, then four groups of rows. The function changes nothing itself; edits happen later in
// the press handlers.
Element capture_page(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  const core::Settings& settings = state.settings;
  Element page = Element().kind_name("group").column().child(
      ui::text_line(t(state, "settings.lede.capture"), 12.5f, view.weight, 20, p.muted)
          .wrap()
          .max_width(403)
          .margin_top(-4)
          .padding_bottom(20));
  if (state.portal_shortcuts) {
    // Without a host the answer is taken as none, which leads to the "missing" message below
    // instead of a call through a null pointer.
    const ShortcutHold hold = state.host ? state.host->shortcut_hold() : ShortcutHold::none;
    // Any value other than hold or tap_only falls to the last message.
    const char* behaviour = hold == ShortcutHold::hold       ? "settings.portalHold"
                            : hold == ShortcutHold::tap_only ? "settings.portalTapOnly"
                                                             : "settings.portalMissing";
    page = std::move(page).child(
        notice_text(t(state, "settings.portalChords") + " " + t(state, behaviour), view)
            .key("portal-chords")
            .max_width(520)
            .padding_bottom(20));
  }

  std::vector<Element> any_app;
  for (std::size_t i : {0u, 1u}) any_app.push_back(shortcut_row(state, view, kShortcutRows[i]));
  std::vector<Element> quick;
  for (std::size_t i : {2u, 3u, 4u}) quick.push_back(shortcut_row(state, view, kShortcutRows[i]));
  // The voice-edit row has its own builder, so it is not in kShortcutRows and is added by hand as
  // the last row of this group.
  quick.push_back(voice_edit_row(state, view));

  std::vector<Element> dictate;
  {
    // Dictation is built here and not by shortcut_row because its hint has a third source: the
    // list of recording apps, of which the first is named.
    const std::string label = t(state, "settings.dictateShortcut");
    SettingRow row = setting_row("dictate", label, view);
    // Another program dictating on the same held key matters more than any
    // notice about this row.
    row.hint = state.recording_apps.empty()
                   ? hint_or_notice(state, view, "dictate",
                                    row_hint(state, keys::kDictateSlot, "settings.dictateRowHint"))
                   : notice_text(t(state, "fnConflict.app",
                                   {{"name", state.recording_apps.front().display_name}}),
                                 view)
                         .key("dictate-conflict");
    // The row keeps its recorder and clear button even while the conflict message shows, so the
    // user can move to another key at once.
    row.controls.push_back(chord_field(state, view, keys::kDictateSlot, label, false));
    dictate.push_back(setting_row_finish(std::move(row), state, view));
  }
  {
    SettingRow row = setting_row("keep-dictations", t(state, "settings.keepDictations"), view);
    row = setting_row_place(std::move(row), view, t(state, "settings.keepDictationsHint"), false);
    row.controls.push_back(setting_switch(view, "keep-switch", settings.keep_dictations, false,
                                          [](SettingsWindowState& s, bool was_on) {
                                            // The handler receives the value before the press, so
                                            // the new one is its opposite. The edit is made on a
                                            // copy and handed to commit_settings, the same path
                                            // the shortcut edits take.
                                            core::Settings edited = s.settings;
                                            edited.keep_dictations = !was_on;
                                            commit_settings(s, std::move(edited));
                                          }));
    dictate.push_back(setting_row_finish(std::move(row), state, view));
  }

  std::vector<Element> in_app;
  for (const keys::KeyBindingAction action : kInAppRows)
    in_app.push_back(in_app_row(state, view, action));
  // Restores all in-app keys at once through reset_key_bindings; the capture slots are not
  // touched. The button sits in the heading of the in-app group, where it is passed in below.
  Element reset = Element()
                      .key("reset-keys")
                      .kind_name("button")
                      .row()
                      .height(24)
                      .padding_x(8)
                      .gap(4)
                      .radius(9.6f)
                      .align_items(AlignKeyword::center)
                      .press_scale(0.96f)
                      .focusable()
                      .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
                      .cursor(oskel::CursorKind::Pointer)
                      .label(t(state, "settings.resetAll"))
                      .child(ui::text_line(t(state, "settings.resetAll"), 12, 500, 16, p.text))
                      .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&,
                                                        Point) { reset_key_bindings(s); });

  // The row lists and the reset button are moved into their groups, so none of them can be read
  // after this statement. The calls are in the order the groups appear on the page.
  return std::move(page)
      .child(setting_row_wide(view, t(state, "settings.fromAnyApp"), std::nullopt, false,
                              std::move(any_app)))
      .child(
          setting_row_wide(view, t(state, "settings.quick"), std::nullopt, false, std::move(quick)))
      .child(setting_row_wide(view, t(state, "settings.dictate"), std::nullopt, false,
                              std::move(dictate)))
      .child(setting_row_wide(view, t(state, "settings.inboxKeys"), std::move(reset), false,
                              std::move(in_app)));
}

}  // namespace kiv::settings_window
