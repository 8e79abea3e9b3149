#pragma once
// X key codes (evdev code + 8, US positions) as the macOS virtual key codes
// that capture chords are stored in, and the modifier flag bits each held
// modifier key sets.

#include <cstdint>
#include <optional>

namespace kiv::os {

// None for codes below 8, Num Lock (77), Scroll Lock (78) and keys the
// table lacks.
std::optional<std::uint16_t> x11_key_to_key_code(std::uint32_t x_key_code);

// The flag bits a held modifier key sets (key codes 54 to 63), e.g. left
// Shift 0x20002; 0 for other keys.
std::uint64_t modifier_key_flags(std::uint16_t key_code);

}  // namespace kiv::os
