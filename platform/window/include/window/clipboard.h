#pragma once
// The desktop clipboard (CLIPBOARD and PRIMARY), reached over a display
// connection of its own that a worker thread drives.
//
// A program that owns a selection must keep answering other programs' paste
// requests for as long as it owns it, or their pastes hang. So the
// connection is never idle in the caller's hands: the worker waits on the
// display and on its own request queue together, serves paste requests
// (large ones in pieces) while nothing else happens, and runs the caller's
// operations one after the other in between. Every operation blocks its
// caller until the worker has done it; none of them is for a UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::window {

enum class Selection : std::uint8_t { clipboard, primary };

// One write: each form that is present is offered under its targets. The
// text may be a password, so whatever of it an offer still holds when it goes
// (a failed write, the husk left by a move) is overwritten first.
struct ClipboardOffer {
  ClipboardOffer() = default;
  ClipboardOffer(const ClipboardOffer&) = default;
  ClipboardOffer(ClipboardOffer&&) noexcept = default;
  ClipboardOffer& operator=(const ClipboardOffer&) = default;
  ClipboardOffer& operator=(ClipboardOffer&&) noexcept = default;
  ~ClipboardOffer();

  std::optional<std::string> text;               // UTF8_STRING and STRING
  std::optional<std::string> html;               // text/html
  std::optional<std::vector<std::uint8_t>> png;  // image/png
  std::vector<std::string> files;                // text/uri-list, absolute paths
  bool sensitive = false;                        // adds x-kde-passwordManagerHint "secret"
};

namespace detail {
class ClipboardWorker;
}

class SystemClipboard {
 public:
  // Connects to the X server of DISPLAY. Fails with a message naming what
  // is missing (the library, the display).
  static Result<std::unique_ptr<SystemClipboard>> open();

  SystemClipboard(const SystemClipboard&) = delete;
  SystemClipboard& operator=(const SystemClipboard&) = delete;
  // Hands a CLIPBOARD this process still owns to a clipboard manager, when
  // one runs and the contents are not sensitive, then disconnects.
  ~SystemClipboard();

  // The targets the selection's owner offers, by name.
  Result<std::vector<std::string>> targets(Selection selection = Selection::clipboard);
  // The bytes of one target, as the owner sent them.
  Result<std::string> read(std::string_view target, Selection selection = Selection::clipboard);

  // UTF-8 text: UTF8_STRING, else STRING (Latin-1) converted.
  Result<std::string> read_text(Selection selection = Selection::clipboard);
  Result<std::string> read_html(Selection selection = Selection::clipboard);
  Result<std::vector<std::uint8_t>> read_png(Selection selection = Selection::clipboard);
  // The local paths of the text/uri-list (other URIs are left out).
  Result<std::vector<std::string>> read_files(Selection selection = Selection::clipboard);

  // Takes the selection and keeps serving `offer` until another program
  // takes it or `clear` or the end of this object.
  Result<void> write(ClipboardOffer offer, Selection selection = Selection::clipboard);
  // Leaves the selection without an owner, whoever owned it.
  Result<void> clear(Selection selection = Selection::clipboard);

 private:
  explicit SystemClipboard(std::unique_ptr<detail::ClipboardWorker> worker);
  std::unique_ptr<detail::ClipboardWorker> m_worker;
};

// The text/uri-list of `paths`: each resolved to its canonical absolute
// form (one that cannot be resolved is left out), written as "file://" and
// the path with control bytes, bytes from 0x7F up and the characters
// "#%;<>?[\]^`{|} percent-encoded, joined by CR LF.
std::string file_uri_list(const std::vector<std::string>& paths);

}  // namespace kiv::window
