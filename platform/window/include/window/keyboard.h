#pragma once
// Keys as the windowing layer reports them: the physical key (where it sits on
// the keyboard), the logical key (what it means under the current layout), the
// text it types, and its location.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::window {

// Physical keys, named after their place on a US keyboard. The numbering is
// fixed: code tables elsewhere (Escape is 114, the modifier keys are 50, 51,
// 55, 56 and 58 to 61, Fn is 115) rely on these values, so entries are only
// ever added at the end.
enum class KeyCode : uint8_t {
  Backquote,
  Backslash,
  BracketLeft,
  BracketRight,
  Comma,
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Equal,
  IntlBackslash,
  IntlRo,
  IntlYen,
  KeyA,
  KeyB,
  KeyC,
  KeyD,
  KeyE,
  KeyF,
  KeyG,
  KeyH,
  KeyI,
  KeyJ,
  KeyK,
  KeyL,
  KeyM,
  KeyN,
  KeyO,
  KeyP,
  KeyQ,
  KeyR,
  KeyS,
  KeyT,
  KeyU,
  KeyV,
  KeyW,
  KeyX,
  KeyY,
  KeyZ,
  Minus,
  Period,
  Quote,
  Semicolon,
  Slash,
  AltLeft,
  AltRight,
  Backspace,
  CapsLock,
  ContextMenu,
  ControlLeft,
  ControlRight,
  Enter,
  SuperLeft,
  SuperRight,
  ShiftLeft,
  ShiftRight,
  Space,
  Tab,
  Convert,
  KanaMode,
  Lang1,
  Lang2,
  Lang3,
  Lang4,
  Lang5,
  NonConvert,
  Delete,
  End,
  Help,
  Home,
  Insert,
  PageDown,
  PageUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  NumLock,
  Numpad0,
  Numpad1,
  Numpad2,
  Numpad3,
  Numpad4,
  Numpad5,
  Numpad6,
  Numpad7,
  Numpad8,
  Numpad9,
  NumpadAdd,
  NumpadBackspace,
  NumpadClear,
  NumpadClearEntry,
  NumpadComma,
  NumpadDecimal,
  NumpadDivide,
  NumpadEnter,
  NumpadEqual,
  NumpadHash,
  NumpadMemoryAdd,
  NumpadMemoryClear,
  NumpadMemoryRecall,
  NumpadMemoryStore,
  NumpadMemorySubtract,
  NumpadMultiply,
  NumpadParenLeft,
  NumpadParenRight,
  NumpadStar,
  NumpadSubtract,
  Escape,
  Fn,
  FnLock,
  PrintScreen,
  ScrollLock,
  Pause,
  BrowserBack,
  BrowserFavorites,
  BrowserForward,
  BrowserHome,
  BrowserRefresh,
  BrowserSearch,
  BrowserStop,
  Eject,
  LaunchApp1,
  LaunchApp2,
  LaunchMail,
  MediaPlayPause,
  MediaSelect,
  MediaStop,
  MediaTrackNext,
  MediaTrackPrevious,
  Power,
  Sleep,
  AudioVolumeDown,
  AudioVolumeMute,
  AudioVolumeUp,
  WakeUp,
  Meta,
  Hyper,
  Turbo,
  Abort,
  Resume,
  Suspend,
  Again,
  Copy,
  Cut,
  Find,
  Open,
  Paste,
  Props,
  Select,
  Undo,
  Hiragana,
  Katakana,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  F16,
  F17,
  F18,
  F19,
  F20,
  F21,
  F22,
  F23,
  F24,
  F25,
  F26,
  F27,
  F28,
  F29,
  F30,
  F31,
  F32,
  F33,
  F34,
  F35,
};

// Name of a physical key ("KeyA", "Escape"), for traces and tests.
std::string_view key_code_name(KeyCode code);

// Keys whose meaning is not a character.
enum class NamedKey : uint8_t {
  Alt,
  AltGraph,
  CapsLock,
  Control,
  Fn,
  NumLock,
  ScrollLock,
  Shift,
  Super,
  Enter,
  Tab,
  Space,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  End,
  Home,
  PageDown,
  PageUp,
  Backspace,
  Clear,
  Delete,
  Insert,
  ContextMenu,
  Escape,
  Pause,
  PrintScreen,
  Help,
  Find,
  Cancel,
  Undo,
  Redo,
  Copy,
  Cut,
  Paste,
  AudioVolumeDown,
  AudioVolumeUp,
  AudioVolumeMute,
  MediaPlayPause,
  MediaStop,
  MediaTrackNext,
  MediaTrackPrevious,
  BrowserBack,
  BrowserForward,
  BrowserHome,
  BrowserRefresh,
  BrowserSearch,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  F16,
  F17,
  F18,
  F19,
  F20,
  F21,
  F22,
  F23,
  F24,
  F25,
  F26,
  F27,
  F28,
  F29,
  F30,
  F31,
  F32,
  F33,
  F34,
  F35,
};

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
