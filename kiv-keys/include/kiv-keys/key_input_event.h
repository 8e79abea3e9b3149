#pragma once
// A window's key as the binding and chord code reads it.

#include <optional>

#include "kiv-keys/chord_text.h"

namespace oskel {
struct KeyInput;
}

namespace kiv::keys {

// The key as the binding table writes it ("Escape", "ArrowUp", "k", "F5"),
// Control as Mod; none for keys no chord can hold.
std::optional<BindingKeyEvent> binding_key_event(const oskel::KeyInput& key);

}  // namespace kiv::keys
