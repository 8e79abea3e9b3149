// Control_L+v through the remote-desktop session thread. One sender to
// that thread is kept for the process, so only the first paste asks the
// user; a thread that ended or stopped answering is replaced by a new one.
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "kiv-os/remote_desktop.h"
#include "kiv-os/text_insertion.h"
#include "thread_name.h"

namespace kiv::os {
namespace {

const std::vector<std::uint32_t> kPasteChord = {0xffe3, 0x76};
constexpr std::chrono::seconds kChordLimit{2};
constexpr std::chrono::seconds kOpenLimitWithToken{5};
constexpr std::chrono::seconds kOpenLimitAsking{120};

struct SenderSlot {
  std::mutex mutex;
  std::optional<Sender<KeysymRequest>> sender;
};

SenderSlot& remote_desktop_sender() {
  static SenderSlot slot;
  return slot;
}

enum class ChordAnswer { yes, no, lost };

// Sends the chord and waits for its answer; `lost` when the thread is
// gone or does not answer in time.
ChordAnswer press_paste_chord(const Sender<KeysymRequest>& sender) {
  auto [reply, answer] = make_channel<bool>();
  if (!sender.send(KeysymRequest{std::move(reply), kPasteChord})) return ChordAnswer::lost;
  auto got = answer.recv_for(kChordLimit);
  if (!got) return ChordAnswer::lost;
  return *got ? ChordAnswer::yes : ChordAnswer::no;
}

}  // namespace

bool portal_paste() {
  SenderSlot& slot = remote_desktop_sender();
  std::lock_guard lock(slot.mutex);
  if (slot.sender) {
    const ChordAnswer answer = press_paste_chord(*slot.sender);
    if (answer != ChordAnswer::lost) return answer == ChordAnswer::yes;
    slot.sender.reset();
  }
  const bool token_stored = !read_remote_desktop_token().empty();
  auto [requests, requests_end] = make_channel<KeysymRequest>();
  auto [report, report_end] = make_channel<bool>();
  try {
    std::thread([report = std::move(report), requests_end = std::move(requests_end)]() mutable {
      detail::name_this_thread("kiv-remote-desktop");
      run_remote_desktop_session(std::move(report), std::move(requests_end));
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  auto opened = report_end.recv_for(token_stored ? kOpenLimitWithToken : kOpenLimitAsking);
  if (!opened || !*opened) return false;
  slot.sender = std::move(requests);
  // Without a token the user has just been asked: this text stays copied,
  // and the next insertion pastes through the open session.
  if (!token_stored) return false;
  return press_paste_chord(*slot.sender) == ChordAnswer::yes;
}

}  // namespace kiv::os
