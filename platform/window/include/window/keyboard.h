#pragma once
// Keys as the windowing layer reports them: the physical key (where it sits on
// the keyboard), the logical key (what it means under the current layout), the
// text it types, and its location.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::window {

// clang-format off
// F1 to F35, physical and logical alike.
#define KIV_WINDOW_FUNCTION_KEYS(X) \
  X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12) X(F13) X(F14) \
  X(F15) X(F16) X(F17) X(F18) X(F19) X(F20) X(F21) X(F22) X(F23) X(F24) X(F25) X(F26) X(F27) \
  X(F28) X(F29) X(F30) X(F31) X(F32) X(F33) X(F34) X(F35)

// Physical keys, named after their place on a US keyboard. The numbering is
// fixed: code tables elsewhere (Escape is 114, the modifier keys are 50, 51,
// 55, 56 and 58 to 61, Fn is 115) rely on these values, so entries are only
// ever added at the end, after the function keys. Each list below gives both
// an enum's members and their names (`key_code_name`), so the two never part.
#define KIV_WINDOW_KEY_CODES(X) \
  X(Backquote) X(Backslash) X(BracketLeft) X(BracketRight) X(Comma) X(Digit0) X(Digit1) \
  X(Digit2) X(Digit3) X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(Equal) \
  X(IntlBackslash) X(IntlRo) X(IntlYen) X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) \
  X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) X(KeyM) X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) \
  X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ) X(Minus) X(Period) X(Quote) \
  X(Semicolon) X(Slash) X(AltLeft) X(AltRight) X(Backspace) X(CapsLock) X(ContextMenu) \
  X(ControlLeft) X(ControlRight) X(Enter) X(SuperLeft) X(SuperRight) X(ShiftLeft) X(ShiftRight) \
  X(Space) X(Tab) X(Convert) X(KanaMode) X(Lang1) X(Lang2) X(Lang3) X(Lang4) X(Lang5) \
  X(NonConvert) X(Delete) X(End) X(Help) X(Home) X(Insert) X(PageDown) X(PageUp) X(ArrowDown) \
  X(ArrowLeft) X(ArrowRight) X(ArrowUp) X(NumLock) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) \
  X(Numpad4) X(Numpad5) X(Numpad6) X(Numpad7) X(Numpad8) X(Numpad9) X(NumpadAdd) \
  X(NumpadBackspace) X(NumpadClear) X(NumpadClearEntry) X(NumpadComma) X(NumpadDecimal) \
  X(NumpadDivide) X(NumpadEnter) X(NumpadEqual) X(NumpadHash) X(NumpadMemoryAdd) \
  X(NumpadMemoryClear) X(NumpadMemoryRecall) X(NumpadMemoryStore) X(NumpadMemorySubtract) \
  X(NumpadMultiply) X(NumpadParenLeft) X(NumpadParenRight) X(NumpadStar) X(NumpadSubtract) \
  X(Escape) X(Fn) X(FnLock) X(PrintScreen) X(ScrollLock) X(Pause) X(BrowserBack) \
  X(BrowserFavorites) X(BrowserForward) X(BrowserHome) X(BrowserRefresh) X(BrowserSearch) \
  X(BrowserStop) X(Eject) X(LaunchApp1) X(LaunchApp2) X(LaunchMail) X(MediaPlayPause) \
  X(MediaSelect) X(MediaStop) X(MediaTrackNext) X(MediaTrackPrevious) X(Power) X(Sleep) \
  X(AudioVolumeDown) X(AudioVolumeMute) X(AudioVolumeUp) X(WakeUp) X(Meta) X(Hyper) X(Turbo) \
  X(Abort) X(Resume) X(Suspend) X(Again) X(Copy) X(Cut) X(Find) X(Open) X(Paste) X(Props) \
  X(Select) X(Undo) X(Hiragana) X(Katakana) KIV_WINDOW_FUNCTION_KEYS(X)
// clang-format on

#define KIV_WINDOW_ENUMERATOR(name) name,
enum class KeyCode : uint8_t { KIV_WINDOW_KEY_CODES(KIV_WINDOW_ENUMERATOR) };

// Name of a physical key ("KeyA", "Escape"), for traces and tests.
std::string_view key_code_name(KeyCode code);
// The kernel's input event code of a physical key (X11 key codes are these
// plus 8); none for keys no evdev code names.
std::optional<uint32_t> evdev_from_key_code(KeyCode code);

// Keys whose meaning is not a character.
// clang-format off
#define KIV_WINDOW_NAMED_KEYS(X) \
  X(Alt) X(AltGraph) X(CapsLock) X(Control) X(Fn) X(NumLock) X(ScrollLock) X(Shift) X(Super) \
  X(Enter) X(Tab) X(Space) X(ArrowDown) X(ArrowLeft) X(ArrowRight) X(ArrowUp) X(End) X(Home) \
  X(PageDown) X(PageUp) X(Backspace) X(Clear) X(Delete) X(Insert) X(ContextMenu) X(Escape) \
  X(Pause) X(PrintScreen) X(Help) X(Find) X(Cancel) X(Undo) X(Redo) X(Copy) X(Cut) X(Paste) \
  X(AudioVolumeDown) X(AudioVolumeUp) X(AudioVolumeMute) X(MediaPlayPause) X(MediaStop) \
  X(MediaTrackNext) X(MediaTrackPrevious) X(BrowserBack) X(BrowserForward) X(BrowserHome) \
  X(BrowserRefresh) X(BrowserSearch) KIV_WINDOW_FUNCTION_KEYS(X)
// clang-format on
enum class NamedKey : uint8_t { KIV_WINDOW_NAMED_KEYS(KIV_WINDOW_ENUMERATOR) };
#undef KIV_WINDOW_ENUMERATOR

std::string_view named_key_name(NamedKey key);

struct LogicalKey {
  enum class Kind : uint8_t {
    named,         // `named` holds the key
    character,     // `text` holds what the key means (its character, or a composed text)
    dead,          // a dead key; `text` holds its accent when it has one
    unidentified,  // the layout gives this key no meaning
  };
  Kind kind = Kind::unidentified;
  NamedKey named = NamedKey::Escape;
  std::string text;

  bool operator==(const LogicalKey&) const = default;
};

enum class KeyLocation : uint8_t { standard, left, right, numpad };

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  bool operator==(const Modifiers&) const = default;
};

struct KeyEvent {
  // None when the key's hardware code has no place in `KeyCode`;
  // `native_code` still tells it (the X11 key code).
  std::optional<KeyCode> physical_key;
  uint32_t native_code = 0;
  LogicalKey logical_key;
  // What a press types, composed when it ends a compose sequence. Control
  // does not turn letters into control characters here: Ctrl+A gives "a".
  // Releases, dead keys, keys inside a compose sequence and keys that type
  // nothing have none.
  std::optional<std::string> text;
  KeyLocation location = KeyLocation::standard;
  bool pressed = false;
  bool repeat = false;     // an auto-repeated press
  bool synthetic = false;  // sent by another client rather than typed

  bool operator==(const KeyEvent&) const = default;
};

}  // namespace kiv::window
