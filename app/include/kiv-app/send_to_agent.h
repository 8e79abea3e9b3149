#pragma once
// Notes leaving the main window: copied as a list, as a prompt or as the
// note's text, merged into a new note, or handed to a coding-agent app.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// One "- title" line per note; nothing for no notes.
void copy_as_list(AppState& state, const std::vector<core::NoteRecord>& notes,
                  oskel::WindowRequests& requests);
// The notes joined for an agent; nothing for no notes.
void copy_as_prompt(AppState& state, const std::vector<core::NoteRecord>& notes,
                    oskel::WindowRequests& requests);
// The "copy" key: the selected note (its text, with its images in HTML), or
// a list of two or more.
void copy_selection(AppState& state, oskel::WindowRequests& requests);
// One text onto the clipboard, with the "Copied" toast (the tray's note and
// recent-dictation items).
void copy_text_with_toast(AppState& state, std::string text, oskel::WindowRequests& requests);

// One new note from two or more notes (the sources archived), selected,
// with one undo step.
void merge_records(AppState& state, const std::vector<core::NoteRecord>& notes,
                   const std::optional<std::string>& section, oskel::WindowRequests& requests);

// Copies the selected notes as a prompt, then opens the agent's deep link
// with it when it fits, else starts the agent's app; remembers the agent as
// the preferred one.
void send_to_agent(AppState& state, std::string_view agent_id, oskel::WindowRequests& requests);
// The send button and key: the preferred installed agent, else the first;
// "toast.sendNone" when none is installed. `fresh` detects anew instead of
// reading the cache.
void send_to_preferred_agent(AppState& state, oskel::WindowRequests& requests, bool fresh);

}  // namespace kiv::app
