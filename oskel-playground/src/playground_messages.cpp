/*
 * Translates playground commands into byte messages and back, so a press or key can queue a
 * command as data. Encoding and decoding share one layout of a kind byte and a 64-bit number, with
 * any name carried beside the bytes as text, so a change to one direction needs the same change in
 * the other. The open-at request is the exception: the runtime writes and reads that one. Decoding
 * answers nullopt for a message it cannot read and does not act on the command itself.
 */
#include "oskel-playground/playground_messages.h"

#include <cstdint>
#include <utility>

#include "oskel-runtime/playground_open.h"

namespace oskel {

namespace {

// The first byte of a message. Kind 1 is the runtime's own open request
// (`open_playground_at`), which this reads and writes through the runtime.
enum class MessageKind : std::uint8_t {
  // These numbers are the first byte of a message, so both sides must agree on them. A new kind
  // needs a lambda in the encoder and a case in the decoder.
  open_at = 1,
  close = 2,
  toggle = 3,
  select_story = 4,
  replay = 5,
  select_variant = 6,
  trigger = 7,
  select_folder = 8,
  set_folder_open = 9,
  open = 10,
  stage_theme = 11,
  stage_size = 12,
  reduce_motion = 13,
  leave_notice = 14,
};

// Every other message: its kind, then one number (zero when it needs
// none); a folder or story name goes in the message's text.
constexpr std::size_t kMessageSize = 9;

PlaygroundMessage message(MessageKind kind, std::uint64_t number = 0,
                          std::optional<std::string> text = std::nullopt) {
  std::vector<std::uint8_t> bytes(kMessageSize);
  bytes[0] = static_cast<std::uint8_t>(kind);
  // Low byte first: 300 is stored as 44, 1 and six zeros, whatever the byte order of the machine.
  for (std::size_t i = 0; i < 8; ++i) bytes[1 + i] = static_cast<std::uint8_t>(number >> (8 * i));
  return {std::move(text), std::move(bytes)};
}

// Gathers the call operators of several lambdas so that std::visit picks one by the command's
// type. None of the lambdas below is generic, so a command type they do not accept stops the
// build.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

PlaygroundMessage playground_message(const PlaygroundCommand& command) {
  return std::visit(
      Overloaded{
          [](const SelectStory& c) { return message(MessageKind::select_story, c.story); },
          [](const Replay&) { return message(MessageKind::replay); },
          [](const ChooseVariant& c) { return message(MessageKind::select_variant, c.variant); },
          [](const FireTrigger& c) { return message(MessageKind::trigger, c.key); },
          [](const SelectFolder& c) { return message(MessageKind::select_folder, 0, c.folder); },
          [](const SetFolderOpen& c) {
            return message(MessageKind::set_folder_open, static_cast<std::uint64_t>(c.mode),
                           c.folder);
          },
          [](const ClosePlayground&) { return message(MessageKind::close); },
          [](const OpenPlayground& c) { return message(MessageKind::open, 0, c.story); },
          [](const TogglePlayground&) { return message(MessageKind::toggle); },
          [](const OpenPlaygroundAt& c) { return playground_open_message(c.story, c.variant); },
          [](const SetStageTheme& c) {
            return message(MessageKind::stage_theme, static_cast<std::uint64_t>(c.theme));
          },
          [](const SetStageSize& c) { return message(MessageKind::stage_size, c.index); },
          [](const SetReduceMotion& c) { return message(MessageKind::reduce_motion, c.on); },
          [](const LeaveNotice&) { return message(MessageKind::leave_notice); },
      },
      command);
}

std::optional<PlaygroundCommand> playground_message_command(const PlaygroundMessage& message) {
  // The runtime's reader goes first because its open request is not bound to the nine-byte layout
  // checked below.
  if (auto open = playground_open_request(message)) return PlaygroundCommand{std::move(*open)};
  const std::vector<std::uint8_t>& bytes = message.bytes;
  // An exact size makes the reads of bytes 0 to 8 below valid.
  if (bytes.size() != kMessageSize) return std::nullopt;
  std::uint64_t number = 0;
  // Each byte is widened to 64 bits before the shift; as a plain int it could not be shifted by up
  // to 56.
  for (std::size_t i = 0; i < 8; ++i) number |= std::uint64_t{bytes[1 + i]} << (8 * i);
  switch (static_cast<MessageKind>(bytes[0])) {
    case MessageKind::open_at:
      return std::nullopt;  // not an open the runtime could read
    case MessageKind::close:
      return ClosePlayground{};
    case MessageKind::toggle:
      return TogglePlayground{};
    case MessageKind::select_story:
      return SelectStory{static_cast<std::size_t>(number)};
    case MessageKind::replay:
      return Replay{};
    case MessageKind::select_variant:
      return ChooseVariant{static_cast<std::size_t>(number)};
    case MessageKind::trigger:
      // 0x10FFFF is the last Unicode code point; larger numbers are refused before the narrowing
      // cast.
      if (number > 0x10FFFF) return std::nullopt;
      return FireTrigger{static_cast<char32_t>(number)};
    case MessageKind::select_folder:
      // Only missing text is refused; an empty name still decodes.
      if (!message.text) return std::nullopt;
      return SelectFolder{*message.text};
    case MessageKind::set_folder_open:
      // The bound relies on toggle being the last FolderOpen value, as the theme case below relies
      // on follow.
      if (!message.text || number > static_cast<std::uint64_t>(FolderOpen::toggle))
        return std::nullopt;
      return SetFolderOpen{*message.text, static_cast<FolderOpen>(number)};
    case MessageKind::open:
      // No text is valid here: it opens the playground without naming a story.
      return OpenPlayground{message.text};
    case MessageKind::stage_theme:
      if (number > static_cast<std::uint64_t>(StageTheme::follow)) return std::nullopt;
      return SetStageTheme{static_cast<StageTheme>(number)};
    case MessageKind::stage_size:
      return SetStageSize{static_cast<std::size_t>(number)};
    case MessageKind::reduce_motion:
      if (number > 1) return std::nullopt;
      return SetReduceMotion{number == 1};
    case MessageKind::leave_notice:
      return LeaveNotice{};
  }
  return std::nullopt;
}

void send_playground_command(WindowRequests& requests, const PlaygroundCommand& command) {
  requests.playground_messages.push_back(playground_message(command));
}

}  // namespace oskel
