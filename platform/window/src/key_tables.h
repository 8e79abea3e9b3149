#pragma once
// Fixed tables from the hardware and xkb key numbering to this layer's keys.

#include <cstdint>
#include <optional>
#include <string>

#include "window/keyboard.h"

namespace kiv::window::detail {

// Linux evdev key code (X11 key code less 8) to the physical key.
std::optional<KeyCode> key_code_from_evdev(uint32_t evdev);

// Keysyms with a meaning other than a character.
std::optional<NamedKey> named_key_from_keysym(uint32_t keysym);

// Dead keysyms; the accent they stand for, empty when it has no spacing form.
bool keysym_is_dead(uint32_t keysym);
std::string dead_key_text(uint32_t keysym);

KeyLocation key_location(std::optional<KeyCode> code, uint32_t keysym);

}  // namespace kiv::window::detail
