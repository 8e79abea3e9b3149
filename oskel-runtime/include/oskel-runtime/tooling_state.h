#pragma once
// What the developer tools keep for a window: the overlay's key captions and
// press marks and what it showed last, and the playground shown around the
// window's view.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-runtime/input_echo.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel/key_input.h"

namespace oskel {

struct WindowRequests;

// The key of the playground's controls slot begins so.
inline constexpr std::string_view kPlaygroundSlotPrefix = "playground-slot-";

struct ToolingState {
  // The window kind's own flag byte, as its spawner gave it (SpawnerFlag).
  uint8_t spawner_flags = 0;
  // The overlay runtime.
  uint8_t keys_corner = 0;
  uint8_t keys_theme = 2;                     // 0 light, 1 dark, 2 the frame's own appearance
  std::optional<KeyCaptionLog> key_captions;  // absent: no key captions
  std::optional<std::vector<PressMark>> pointer_ripples;  // absent: no ripples
  // What the overlay showed last frame.
  std::vector<EchoItem> echo_items;
  std::vector<PressMark> mark_items;
  uint8_t echo_appearance = 0;

  // The playground shown around the window's view sees every key first;
  // true when it took the key.
  std::function<bool(const KeyInput& key, bool repeat, WindowRequests& requests)> playground_keys;
  // Told after every focus move or clear, so that the playground follows
  // focus that a press moved as well as focus that its keys moved.
  std::function<void()> playground_focus_moved;
  // Present while a playground is attached to the window: whether keyboard
  // focus (not the pointer's hover focus) is on the playground's controls
  // slot, rewritten by every focus move.
  std::optional<bool> focused_slot;
  // While the playground shows its stage: the widths of the columns on the
  // stage's left and right, as drawn; none while it is hidden.
  std::function<std::optional<std::array<float, 2>>()> playground_columns;
  // Tells the playground where the keyboard went after a press: 0 the left
  // column, 1 the stage, 2 the right column.
  std::function<void(std::uint8_t zone)> sync_attached_view_key;
  // Asked for every key while the playground shows a stage: whether the
  // stage claims keys for the window's key handler. A claimed key reaches
  // that handler before the playground's own steps, and only there.
  std::function<bool()> stage_claims_keys;
  // A plain Escape that nothing else took, while the playground is shown:
  // it leaves the stage or the side column, or else closes the playground.
  std::function<bool()> playground_escape;
  // The playground's live stage, while the window shows one; the frame
  // runs it after the application's tick.
  std::unique_ptr<PlaygroundStage> playground_stage;
  // A key the stage's story typed is being handled: the page keys scroll
  // only inside the stage then.
  bool stage_key_in_flight = false;
  // The focus outside the stage that the last such key set aside and gave
  // back; a key that moved focus elsewhere leaves it as it was.
  std::optional<std::string> outside_focus_key;
  // What handlers asked of the playground, for its next commit; absent
  // while the window has no playground (their messages are dropped then).
  std::optional<std::vector<PlaygroundMessage>> playground_outbox;
};

}  // namespace oskel
