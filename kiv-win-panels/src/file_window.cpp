/*
 * Edits one file or vault note through free functions over a `FileWindowState`. A text change sets
 * `pending_since`; once the delay has passed, the tick hands the text to the save job, and a later
 * tick collects the outcome. While nothing is unsaved, the tick compares the file's stamp with the
 * known one and reloads after a change. `saved_text` and `known_mtime` describe the disk version
 * last seen, and the save job uses them to detect a conflict. Opening another file or note first
 * saves and waits for the result.
 */
#include "kiv-win-panels/file_window.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>

#include "base/utf8.h"
#include "file_reads.h"
#include "files/conflict_copy.h"
#include "kiv-core/format.h"
#include "kiv-core/ids.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/text_utilities.h"
#include "kiv-win-panels/file_save_job.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::panels {

namespace fs = std::filesystem;

namespace {

using detail::read_utf8_file;
using detail::same_version;

std::string translate(const FileWindowState& state, std::string_view key) {
  return i18n::i18n_translate(state.model ? state.model->language() : i18n::kEnglish, key);
}

void show_toast(FileWindowState& state, std::string text, FileClock::time_point until) {
  state.toast = FileToast{std::move(text), until};
}

// Hands out a copy, so the record outlives a reload of the list it came from.
std::optional<core::NoteRecord> listed_note(const std::vector<core::NoteRecord>& notes,
                                            const std::string& id) {
  auto found = std::ranges::find(notes, id, [](const core::NoteRecord& r) { return r.note.id; });
  if (found == notes.end()) return std::nullopt;
  return *found;
}

std::optional<files::FileStamp> current_stamp(const FileWindowState& state) {
  auto path = file_window_path(state);
  if (!path) return std::nullopt;
  return files::file_stamp(*path);
}

}  // namespace

FileWindowState file_window_initial_state(std::shared_ptr<FileWindowHost> host) {
  FileWindowState state;
  state.model = std::move(host);
  return state;
}

// Counts up from 1 to the first free name. `symlink_status` does not follow links, so a dangling
// link counts as a taken name too.
fs::path conflict_copy_path(const fs::path& target) {
  for (unsigned n = 1;; ++n) {
    fs::path candidate = files::conflict_copy_name(target, n);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(candidate, error)) || n == UINT_MAX) return candidate;
  }
}

// A note's path comes from the loaded list, so a note that is not in `state.notes` has no path
// until the list is reloaded.
std::optional<fs::path> file_window_path(const FileWindowState& state) {
  switch (state.target.kind) {
    case FileTarget::Kind::path:
      return state.target.path;
    case FileTarget::Kind::note: {
      if (!state.model) return std::nullopt;
      auto record = listed_note(state.notes, state.target.note_id);
      if (!record) return std::nullopt;
      return state.model->vault().root / record->file_name;
    }
    case FileTarget::Kind::none:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> file_window_read_text(const FileWindowState& state) {
  auto path = file_window_path(state);
  if (!path) return std::nullopt;
  auto text = read_utf8_file(*path);
  // A plain file is edited whole, front matter included; for a note the code below hands over only
  // the parsed body.
  if (!text || state.target.kind == FileTarget::Kind::path) return text;
  if (!path->has_filename()) return std::nullopt;
  auto record = core::parse_note_file(path->filename().string(), *text);
  if (!record) return std::nullopt;
  return std::move(record->body);
}

void file_window_reload(FileWindowState& state) {
  // Not while a save is on its way: the disk may hold either version.
  if (state.pending_since || state.saving) return;
  auto text = file_window_read_text(state);
  if (!text) return;
  // Updated even when the text turns out to be the same, so that a file whose time alone moved is
  // not taken for changed at the next tick.
  state.known_mtime = current_stamp(state);
  if (*text == state.saved_text) return;
  // The new edit model would lose the focus flag, so it is carried across.
  const bool focused = state.editor.focused;
  state.editor = oskel::edit_model_from_str(*text);
  state.editor.focused = focused;
  state.saved_text = std::move(*text);
}

void file_window_reload_list(FileWindowState& state) {
  // Cleared first, so a missing cache or a failed listing leaves an empty list, not an old one.
  state.notes.clear();
  if (!state.model) return;
  const core::Vault vault = state.model->vault();
  if (!vault.cache) return;
  auto listed = core::vault_list_notes(vault);
  if (!listed) return;
  for (const core::NoteRef& record : *listed)
    if (!record->note.archived) state.notes.push_back(*record);
}

namespace {

// Takes the outcome of a save into the state: a failure is queued again, a conflict brings in the
// disk's version, and a success records what is now on disk.
SaveOutcome apply_save(FileWindowState& state, const FileSaveDone& written,
                       FileClock::time_point now) {
  if (!written.ok) {
    // Kept to be tried again; a newer edit keeps its own time.
    if (!state.pending_since) state.pending_since = now;
    show_toast(state, translate(state, "editor.cantSave"), now + kCantSaveToastLife);
    return SaveOutcome::failed;
  }
  if (written.conflict_copy) {
    // The other program's version stays; the editor shows it, ours is in
    // the copy the toast names.
    show_toast(
        state,
        translate(state, "editor.cantSave") + " · " + written.conflict_copy->filename().string(),
        now + kCantSaveToastLife);
    if (state.target.kind == FileTarget::Kind::note) file_window_reload_list(state);
    state.saved_text.clear();
    state.known_mtime.reset();
    // This does nothing while a newer edit is pending, so text typed during the save stays in the
    // editor.
    file_window_reload(state);
    return SaveOutcome::conflict;
  }
  // The text as the job read it back, which may differ from the editor's; the next reload compares
  // the disk with it.
  state.saved_text = written.saved_text;
  state.known_mtime = written.stamp;
  return SaveOutcome::saved;
}

// `collect` is the job's take or wait: the save in flight's outcome, if any.
template <class Collect>
SaveOutcome settle_save(FileWindowState& state, FileClock::time_point now, Collect collect) {
  // `saving` is set from the handover until the outcome is collected here. A collector that finds
  // the job unfinished leaves it set, and the caller hears `nothing`.
  if (!state.saving || !state.save_job) return SaveOutcome::nothing;
  auto written = collect(*state.save_job);
  if (!written) return SaveOutcome::nothing;
  state.saving.reset();
  return apply_save(state, *written, now);
}

}  // namespace

// Returns true only when a save was handed over. With one already in flight the edit stays pending
// and goes out after that one is collected.
bool file_window_save_in_background(FileWindowState& state, FileClock::time_point) {
  if (!state.pending_since || state.saving) return false;
  if (state.target.kind == FileTarget::Kind::none) {
    state.pending_since.reset();
    return false;
  }
  if (!state.save_job)
    state.save_job = std::make_shared<FileSaveJob>([host = state.model] {
      if (host) host->save_done();
    });
  FileSaveRequest request{state.target, state.model ? state.model->vault() : core::Vault{},
                          state.editor.text, state.saved_text, state.known_mtime};
  if (!state.save_job->start(std::move(request))) return false;
  // Cleared at the handover, not at the end, so that an edit made while the job writes sets it
  // again and gets a save of its own.
  state.pending_since.reset();
  state.saving = state.editor.text;
  return true;
}

SaveOutcome file_window_take_save(FileWindowState& state, FileClock::time_point now) {
  return settle_save(state, now, [](FileSaveJob& job) { return job.take(); });
}

SaveOutcome file_window_finish_save(FileWindowState& state, FileClock::time_point now) {
  return settle_save(state, now, [](FileSaveJob& job) { return job.wait(); });
}

// Saves and waits: first for a save in flight, then for one with the pending edit. If the earlier
// one failed, it has set `pending_since` again, so its text is tried once more here.
SaveOutcome file_window_save(FileWindowState& state, FileClock::time_point now) {
  // What a save in flight wrote is what this one goes over.
  const SaveOutcome earlier = file_window_finish_save(state, now);
  if (!state.pending_since) return earlier;
  if (state.target.kind == FileTarget::Kind::none) {
    state.pending_since.reset();
    return SaveOutcome::saved;
  }
  if (!file_window_save_in_background(state, now)) return earlier;
  return file_window_finish_save(state, now);
}

// Callers run `file_window_save` first, because an edit still pending at this point is given up.
// The last seen text and stamp are cleared too, so that the new file is not measured against the
// old one.
void file_window_open_target(FileWindowState& state, FileTarget target) {
  (void)file_window_finish_save(state);
  state.pending_since.reset();
  state.target = std::move(target);
  state.editor = oskel::EditModel{};
  state.saved_text.clear();
  state.known_mtime.reset();
  file_window_reload(state);
}

void file_window_open_file_message(FileWindowState& state, const std::string& path,
                                   std::uint8_t flags) {
  file_window_save(state);
  // The lowest bit asks for the sidebar: flags 1 and 3 open it, 2 leaves it as it is.
  if (flags & 1) {
    state.sidebar_open = true;
    file_window_reload_list(state);
  }
  fs::path chosen = path;
  // `c_str` would end at an embedded NUL and resolve a shorter, different path, so such a path is
  // kept as given. So is one that `realpath` cannot resolve, for example because the file does not
  // exist yet.
  if (path.find('\0') == std::string::npos) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      chosen = resolved;
      ::free(resolved);
    }
  }
  file_window_open_target(state, FileTarget::of_path(std::move(chosen)));
}

void file_window_open_note(FileWindowState& state, const std::string& id) {
  file_window_save(state);
  // A note opens only from a current listing, so its file is known.
  if (!listed_note(state.notes, id)) file_window_reload_list(state);
  file_window_open_target(state, FileTarget::of_note(id));
}

// Leaving the window saves at once without waiting out the delay, and in the background so the
// switch is not held up. Coming back looks at what changed on disk meanwhile.
void file_window_focus_changed(FileWindowState& state, bool focused) {
  if (!focused) {
    file_window_save_in_background(state);
    return;
  }
  if (state.sidebar_open) file_window_reload_list(state);
  file_window_reload(state);
}

void file_window_closed(FileWindowState& state) {
  // The waiting save, so the outcome is in before this call returns.
  file_window_save(state);
}

void file_window_text_changed(FileWindowState& state, FileClock::time_point now) {
  // Each change restarts the delay, so the save comes after a pause in typing.
  state.pending_since = now;
}

// One step of the window's clock. It ends what has run out, moves the save along, looks at the
// disk, and lists in `wake_after` the spans after which another look is due; `changed` asks for a
// redraw.
FileTick file_window_tick(FileWindowState& state, FileClock::time_point now) {
  FileTick tick;
  if (state.sidebar_anim_end) {
    if (now < *state.sidebar_anim_end) {
      tick.wake_after.push_back(*state.sidebar_anim_end - now);
    } else {
      state.sidebar_anim_end.reset();
      tick.changed = true;
    }
  }
  // Collected before a new save is considered, since none starts while `saving` is set. A failure
  // with no newer edit becomes pending as of now, so its retry waits the full delay.
  if (file_window_take_save(state, now) != SaveOutcome::nothing) tick.changed = true;
  if (state.pending_since) {
    const auto deadline = *state.pending_since + kFileSaveDelay;
    if (now < deadline) {
      tick.wake_after.push_back(deadline - now);
    } else if (file_window_save_in_background(state, now)) {
      tick.changed = true;
    }
  }
  // The host wakes the window when the save is back; a look now and then
  // covers one that does not.
  if (state.saving) tick.wake_after.push_back(kFileSaveCheck);
  if (state.toast) {
    if (now >= state.toast->until) {
      state.toast.reset();
      tick.changed = true;
    } else {
      tick.wake_after.push_back(state.toast->until - now);
    }
  }
  // With an edit pending or a save in flight the disk is left alone: a reload would refuse anyway,
  // and our own write would look like someone else's.
  if (state.target.kind == FileTarget::Kind::none || state.pending_since || state.saving)
    return tick;
  const auto stamp = current_stamp(state);
  if (!stamp) {
    if (state.known_mtime) {
      file_window_reload(state);
      tick.changed = true;
    }
  } else if (!state.known_mtime || !same_version(*state.known_mtime, *stamp)) {
    file_window_reload(state);
    tick.changed = true;
  }
  tick.wake_after.push_back(kFilePollInterval);
  return tick;
}

void file_window_add_to_kiv(FileWindowState& state, FileClock::time_point now) {
  (void)file_window_save_in_background(state, now);
  const std::string_view trimmed = unicode::trim(state.editor.text, unicode::is_white_space);
  // Blank text adds no note and shows no toast.
  if (trimmed.empty()) return;
  core::NewNote note;
  note.body = std::string(trimmed);
  if (state.model) state.model->add_note(std::move(note));
  show_toast(state, translate(state, "toast.added"), now + kFileToastLife);
}

std::string file_window_copy(FileWindowState& state, FileClock::time_point now) {
  // Only the toast is shown here; the caller gets the text as it stands in the editor and does the
  // copying.
  show_toast(state, translate(state, "toast.copied"), now + kFileToastLife);
  return state.editor.text;
}

void file_window_reveal(FileWindowState& state) {
  if (auto path = file_window_path(state); path && state.model) state.model->reveal(*path);
}

void file_window_toggle_sidebar(FileWindowState& state, oskel::WindowRequests& requests,
                                FileClock::time_point now) {
  // Without a known window size the new width cannot be worked out, so the sidebar stays as it is.
  if (!state.root_size) return;
  const auto [w, h] = *state.root_size;
  // Read before the flag flips: an open sidebar gives back its measured width where there is one,
  // a closed one takes its stored width.
  const float d = state.sidebar_open && state.list_width ? *state.list_width : state.sidebar_width;
  state.sidebar_open = !state.sidebar_open;
  if (state.sidebar_open) file_window_reload_list(state);
  const bool opening = state.sidebar_open;
  oskel::WindowSizeRequest resize;
  // The window grows or shrinks by the sidebar and its divider, so the editor keeps its width.
  // With a 200 wide sidebar, an 800 wide window grows to 1000 plus the divider, and closing brings
  // it back to 800.
  resize.width = opening ? w + kDividerWidth + d : w - kDividerWidth - d;
  resize.height = h;
  requests.size = resize;
  if (state.model && state.model->snappy_motion()) return;
  state.sidebar_anim_end = now + kSidebarAnimation;
  // Both directions pin the same width, that of the window without the sidebar less 14: 786 for
  // the 800 wide window above. The text thus does not wrap anew while the window is moving.
  state.pinned_editor_width = (opening ? w : w - kDividerWidth - d) - 14;
  state.toggle_width = d;
  // The runtime gives a handler's animated resize its own size spring.
  requests.size->animate = true;
  const auto nanos = std::chrono::nanoseconds(kSidebarAnimation).count();
  // Split into whole seconds and the remaining nanoseconds: a span of 1.5 s would give 1 and
  // 500,000,000.
  requests.wake_after.push_back({static_cast<std::uint64_t>(nanos / 1'000'000'000),
                                 static_cast<std::uint32_t>(nanos % 1'000'000'000)});
}

void file_window_divider_drag(FileWindowState& state, DragPhase phase, float translation) {
  if (phase == DragPhase::start) {
    state.dragging = true;
    state.drag_start_width = state.list_width.value_or(state.sidebar_width);
  }
  // Moves that come without a start are ignored, as there is no starting width to add to.
  if (!state.dragging) return;
  if (phase != DragPhase::start) {
    // `translation` counts from the start of the drag, not from the last event, so it is added to
    // the width kept at the start.
    float width = state.drag_start_width + translation;
    if (state.root_size) width = std::min(width, state.root_size->first - 280 - 21);
    // The lower bound is applied last and wins. A 1000 wide window allows up to 699, while one of
    // 480 would allow 179 and still gets 200.
    state.sidebar_width = std::max(width, 200.0f);
  }
  if (phase == DragPhase::end) state.dragging = false;
}

void file_window_set_source_mode(FileWindowState& state, bool source) {
  state.source_mode = source;
}

std::string file_window_title(const FileWindowState& state) {
  switch (state.target.kind) {
    case FileTarget::Kind::note:
      if (auto record = listed_note(state.notes, state.target.note_id))
        return core::note_title(record->body);
      return "";
    case FileTarget::Kind::path: {
      const fs::path name = state.target.path.filename();
      if (name.empty() || name == "." || name == "..") return "";
      // File names on Linux may hold bytes that are not UTF-8, so the title is decoded with
      // replacements.
      return decode_utf8_lossy(name.string());
    }
    case FileTarget::Kind::none:
      break;
  }
  return "";
}

// The short text for a link, and whether it is a local path. A file is named by its last part, a
// web address by its host; anything else is shown whole. The scheme has to be in lower case to
// match.
LinkLabel link_bubble_label(std::string_view target) {
  if (auto local = ui::file_url_to_path(target)) {
    fs::path path{*local};
    // A folder written with its trailing slash is named by its last part.
    if (!path.has_filename()) path = path.parent_path();
    const fs::path name = path.filename();
    const bool ordinary = !name.empty() && name != "." && name != "..";
    // A path without an ordinary last part, such as `/`, is shown in full.
    return {ordinary ? name.string() : *local, true};
  }
  for (std::string_view scheme : {"https://", "http://"}) {
    if (!target.starts_with(scheme)) continue;
    std::string_view host = target.substr(scheme.size());
    // The path is cut off first, so that an `@` or `:` inside it is not taken for part of the
    // host. After the scheme, `u@Host:80/a` becomes `u@Host:80`, then `Host:80`, then `Host`, and
    // is shown as `host`.
    host = host.substr(0, host.find_first_of("/?#"));
    if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    host = host.substr(0, host.find(':'));
    std::string lowered(host);
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A host that fails this check is not shortened. A bracketed IPv6 address, for example, is cut
    // to `[` at its first colon, fails here, and the whole link is shown.
    const bool valid = !lowered.empty() && lowered.size() <= 253 && lowered.front() != '.' &&
                       std::ranges::all_of(lowered, [](unsigned char c) {
                         return std::isalnum(c) || c == '-' || c == '.';
                       });
    if (valid) return {lowered, false};
    break;
  }
  return {std::string(target), false};
}

float link_bubble_left(float caret_x, float root_width) {
  // Starts 12 left of the caret, but keeps 228 free to the right edge and at least 8 on the left.
  // A caret at 300 in a 400 wide window gives 172; in a 200 wide window the result is 8 wherever
  // the caret is.
  return std::min(std::max(8.0f, caret_x - 12), std::max(8.0f, root_width - 228));
}

}  // namespace kiv::panels
