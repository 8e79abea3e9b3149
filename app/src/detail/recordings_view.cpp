/*
 * Draws a note's recordings as play buttons, shows its transcript as a section that folds, and
 * runs the playback behind the buttons. The two views only read the state; presses go to
 * on_play_pressed and on_transcript_toggle, which change it. Playback lives in an object shared
 * through the state and made at the first press. While a sound plays, tick_playback has to run
 * again and again, because that is where its end is noticed.
 */
#include "kiv-app/recordings_view.h"

#include <iostream>

#include "app-jobs/playback.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/main_window_view.h"
#include "kiv-core/attachments.h"
#include "kiv-i18n/translate.h"
#include "kiv-os/audio_player.h"
#include "kiv-ui/element_style.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::Element;

// The wait between two looks at a playing sound, so its end can go unnoticed for about a quarter
// of a second.
constexpr std::chrono::milliseconds kPlaybackLook{250};

// There is no playback object before the first press, so that case counts as not playing.
bool is_playing(const AppState& state, const std::string& entry) {
  return state.playback && state.playback->playing_audio == entry;
}

Element play_icon(bool playing, const ui::Palette& palette) {
  return oskel::icon_element(playing ? "lucide-pause" : "lucide-play", 12).color(palette.text);
}

// A recording whose file can't be resolved keeps its row, but with a faded button that has no
// press handler and a note that the audio is missing.
Element recording_row(const AppState& state, const std::string& entry, const ui::Palette& palette) {
  const bool playing = is_playing(state, entry);
  // Looked up each time the row is built, so a file that has gone or come back shows at the next
  // build.
  const bool found = core::resolve_attachment_path(state.vault.root, entry).has_value();
  Element button =
      Element()
          .key("audio-" + entry)
          .size(24, 24)
          .radius(9.6f)
          .centred()
          .label(i18n::i18n_translate(state.language, playing ? "action.pause" : "action.play"))
          .child(play_icon(playing, palette));
  Element row =
      Element().row().padding_left(10).padding_right(10).padding_bottom(4).gap(8).align_items(
          oskel::AlignKeyword::center);
  if (found) {
    // The handler keeps its own copy of the entry, because it runs long after this function's
    // arguments are gone.
    button = std::move(button)
                 .kind_name("button")
                 .cursor(oskel::CursorKind::Pointer)
                 .second_fill(palette.fill)
                 .on_press<AppState>([entry](AppState& s, oskel::HandlerContext&, oskel::Point) {
                   on_play_pressed(s, entry);
                 });
    return std::move(row).child(std::move(button));
  }
  // Shrinking down to zero width lets the message be cut short in a narrow window instead of
  // widening the row.
  return std::move(row)
      .child(std::move(button).opacity(0.5f))
      .child(ui::text_line(i18n::i18n_translate(state.language, "audio.missing"), 11,
                           text_weight(state.settings), 16.5f, palette.muted)
                 .single_line()
                 .truncate()
                 .shrink(1)
                 .min_width(0));
}

}  // namespace

// Rows follow the order of the note's audio list; a note without recordings gives an empty column.
Element recordings_view(const AppState& state, const core::NoteRecord& note,
                        const ui::Palette& palette) {
  Element column = Element().key("recordings").column();
  for (const std::string& entry : note.note.audio)
    column = std::move(column).child(recording_row(state, entry, palette));
  return column;
}

Element transcript_view(const AppState& state, const core::NoteRecord& note,
                        const ui::Palette& palette) {
  // An empty element stands for no transcript, so the caller can add the result without a check.
  if (!shows_transcript(note.note.transcript, note.body)) return Element();
  const float weight = text_weight(state.settings);
  // The fold is kept on the window's state and not in the note, so opening it writes nothing to
  // the vault.
  const bool open = state.transcript_open;
  Element header =
      Element()
          .key("transcript")
          .kind_name("button")
          .row()
          .gap(4)
          .align_items(oskel::AlignKeyword::center)
          .cursor(oskel::CursorKind::Pointer)
          .on_press<AppState>(
              [](AppState& s, oskel::HandlerContext&, oskel::Point) { on_transcript_toggle(s); })
          .child(ui::text_line(open ? "▾" : "▸", 11, weight, 16.5f, palette.muted))
          .child(ui::text_line(i18n::i18n_translate(state.language, "detail.transcript"), 11,
                               weight, 16.5f, palette.muted));
  Element section = Element()
                        .key("transcript-section")
                        .column()
                        .padding_left(10)
                        .padding_right(10)
                        .padding_bottom(4)
                        .child(std::move(header));
  // The text is built only while the section is open, and trimmed so that blank lines around it
  // take no space.
  if (open)
    section = std::move(section).child(
        ui::text_line(std::string(unicode::trim(note.note.transcript, unicode::is_white_space)), 12,
                      weight, 16, palette.muted)
            .key("transcript-text")
            .wrap()
            .margin_top(4));
  return section;
}

// The path is resolved again at the press, since the file may have changed since the row was
// drawn. press_play gets the result even when it is empty, along with the function that starts a
// sound and the stream for messages.
void on_play_pressed(AppState& state, const std::string& entry) {
  if (!state.playback) state.playback = std::make_shared<Playback>();
  press_play(
      *state.playback, entry, core::resolve_attachment_path(state.vault.root, entry),
      [](const std::string& path) { return os::play_audio_file(path); }, std::cerr);
}

void on_transcript_toggle(AppState& state) {
  state.transcript_open = !state.transcript_open;
}

void stop_playback(AppState& state) {
  // The call inside takes the Playback itself, so it picks another overload and does not recurse.
  if (state.playback) stop_playback(*state.playback);
}

// Returns true only on the tick that finds the sound ended. While it still plays, each tick asks
// for the next one.
bool tick_playback(AppState& state, oskel::WindowRequests& requests) {
  if (!state.playback || !state.playback->playing_audio) {
    // With nothing playing the playback wake is withdrawn, so the window is not kept awake for it.
    end_frame_request(requests, MainWake::playback);
    return false;
  }
  if (playback_ended(*state.playback)) return true;
  request_frame_after(requests, kPlaybackLook, MainWake::playback);
  return false;
}

}  // namespace kiv::app
