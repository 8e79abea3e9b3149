#pragma once
// The program's own clipboard operations for typing text into other
// programs: a snapshot of what the user had, the text set in its place, a
// fingerprint to notice a later copy, and the snapshot put back half a
// second after the paste. All of it goes through one process-wide clipboard
// handle (CLIPBOARD selection), made on first need, one operation at a time.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::os {

inline constexpr const char* kClipboardText = "public.utf8-plain-text";
inline constexpr const char* kClipboardHtml = "public.html";
inline constexpr const char* kClipboardPng = "public.png";
// The local paths of a copied file list, each ended by a NUL byte, kept so
// that a restore does not wipe copied files.
inline constexpr const char* kClipboardFilePaths = "kiv.file-paths";

struct ClipboardFormat {
  std::string type_name;
  std::string data;
};
using ClipboardItem = std::vector<ClipboardFormat>;

struct ClipboardSnapshot {
  std::vector<ClipboardItem> items;
  // Something the clipboard offered could not be saved: putting the
  // snapshot back would lose it, so a restore leaves the clipboard alone.
  bool incomplete = false;
};

// "clipboard: " and the clipboard's own message on failure.
Result<void> clipboard_set_text(std::string_view text);
// What the clipboard holds now: no item, or one with the formats that
// could be read (text, HTML, PNG, file list in that order). Never fails.
ClipboardSnapshot clipboard_save();
// SipHash-1-3 (keys 0) of the clipboard's text and one 0xFF byte; the
// empty text when there is none.
std::uint64_t clipboard_text_fingerprint();
std::uint64_t clipboard_fingerprint_of(std::string_view text);
// Makes the clipboard hold what the snapshot describes: a PNG alone, else
// HTML with the text as its plain form, else the text, with the file list
// beside any of them; an empty snapshot clears it.
Result<void> clipboard_write_snapshot(const ClipboardSnapshot& snapshot);
// A PNG on the clipboard; "couldn't read the picture" when it does not
// decode; empty bytes clear the clipboard.
Result<void> copy_image_to_clipboard(const std::vector<std::uint8_t>& png);
// Sleeps `delay`, then puts the snapshot back unless the clipboard's text
// no longer has `fingerprint` (the user copied something meanwhile) or the
// snapshot is incomplete. A failure is written to standard error.
void restore_clipboard_later(ClipboardSnapshot snapshot, std::uint64_t fingerprint,
                             std::chrono::milliseconds delay = std::chrono::milliseconds(500));
// The same `delay` from now on the clipboard's own restore thread, and
// returns at once; a restore still waiting when the program ends is dropped.
void schedule_clipboard_restore(ClipboardSnapshot snapshot, std::uint64_t fingerprint,
                                std::chrono::milliseconds delay = std::chrono::milliseconds(500));
// The clipboard's text through the shared handle.
Result<std::string> clipboard_read_text();

}  // namespace kiv::os
