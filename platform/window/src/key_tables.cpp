#include "key_tables.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>
#include <utility>

namespace kiv::window::detail {

namespace {

using K = KeyCode;

// Index: evdev code (linux/input-event-codes.h). Codes X11 cannot carry (key
// codes above 255) are left out.
// clang-format off
constexpr std::pair<uint16_t, KeyCode> kEvdevTable[] = {
    {1, K::Escape},        {2, K::Digit1},        {3, K::Digit2},
    {4, K::Digit3},        {5, K::Digit4},        {6, K::Digit5},
    {7, K::Digit6},        {8, K::Digit7},        {9, K::Digit8},
    {10, K::Digit9},       {11, K::Digit0},       {12, K::Minus},
    {13, K::Equal},        {14, K::Backspace},    {15, K::Tab},
    {16, K::KeyQ},         {17, K::KeyW},         {18, K::KeyE},
    {19, K::KeyR},         {20, K::KeyT},         {21, K::KeyY},
    {22, K::KeyU},         {23, K::KeyI},         {24, K::KeyO},
    {25, K::KeyP},         {26, K::BracketLeft},  {27, K::BracketRight},
    {28, K::Enter},        {29, K::ControlLeft},  {30, K::KeyA},
    {31, K::KeyS},         {32, K::KeyD},         {33, K::KeyF},
    {34, K::KeyG},         {35, K::KeyH},         {36, K::KeyJ},
    {37, K::KeyK},         {38, K::KeyL},         {39, K::Semicolon},
    {40, K::Quote},        {41, K::Backquote},    {42, K::ShiftLeft},
    {43, K::Backslash},    {44, K::KeyZ},         {45, K::KeyX},
    {46, K::KeyC},         {47, K::KeyV},         {48, K::KeyB},
    {49, K::KeyN},         {50, K::KeyM},         {51, K::Comma},
    {52, K::Period},       {53, K::Slash},        {54, K::ShiftRight},
    {55, K::NumpadMultiply}, {56, K::AltLeft},    {57, K::Space},
    {58, K::CapsLock},     {59, K::F1},           {60, K::F2},
    {61, K::F3},           {62, K::F4},           {63, K::F5},
    {64, K::F6},           {65, K::F7},           {66, K::F8},
    {67, K::F9},           {68, K::F10},          {69, K::NumLock},
    {70, K::ScrollLock},   {71, K::Numpad7},      {72, K::Numpad8},
    {73, K::Numpad9},      {74, K::NumpadSubtract}, {75, K::Numpad4},
    {76, K::Numpad5},      {77, K::Numpad6},      {78, K::NumpadAdd},
    {79, K::Numpad1},      {80, K::Numpad2},      {81, K::Numpad3},
    {82, K::Numpad0},      {83, K::NumpadDecimal}, {85, K::Lang5},
    {86, K::IntlBackslash}, {87, K::F11},         {88, K::F12},
    {89, K::IntlRo},       {90, K::Lang3},        {91, K::Lang4},
    {92, K::Convert},      {93, K::KanaMode},     {94, K::NonConvert},
    {95, K::NumpadComma},  {96, K::NumpadEnter},  {97, K::ControlRight},
    {98, K::NumpadDivide}, {99, K::PrintScreen},  {100, K::AltRight},
    {102, K::Home},        {103, K::ArrowUp},     {104, K::PageUp},
    {105, K::ArrowLeft},   {106, K::ArrowRight},  {107, K::End},
    {108, K::ArrowDown},   {109, K::PageDown},    {110, K::Insert},
    {111, K::Delete},      {113, K::AudioVolumeMute}, {114, K::AudioVolumeDown},
    {115, K::AudioVolumeUp}, {116, K::Power},     {117, K::NumpadEqual},
    {119, K::Pause},       {121, K::NumpadComma}, {122, K::Lang1},
    {123, K::Lang2},       {124, K::IntlYen},     {125, K::SuperLeft},
    {126, K::SuperRight},  {127, K::ContextMenu}, {128, K::BrowserStop},
    {129, K::Again},       {130, K::Props},       {131, K::Undo},
    {132, K::Select},      {133, K::Copy},        {134, K::Open},
    {135, K::Paste},       {136, K::Find},        {137, K::Cut},
    {138, K::Help},        {140, K::LaunchApp2},  {142, K::Sleep},
    {143, K::WakeUp},      {144, K::LaunchApp1},  {155, K::LaunchMail},
    {156, K::BrowserFavorites}, {158, K::BrowserBack}, {159, K::BrowserForward},
    {161, K::Eject},       {163, K::MediaTrackNext}, {164, K::MediaPlayPause},
    {165, K::MediaTrackPrevious}, {166, K::MediaStop}, {172, K::BrowserHome},
    {173, K::BrowserRefresh}, {179, K::NumpadParenLeft}, {180, K::NumpadParenRight},
    {183, K::F13},         {184, K::F14},         {185, K::F15},
    {186, K::F16},         {187, K::F17},         {188, K::F18},
    {189, K::F19},         {190, K::F20},         {191, K::F21},
    {192, K::F22},         {193, K::F23},         {194, K::F24},
    {217, K::BrowserSearch}, {226, K::MediaSelect},
};

// clang-format on

constexpr auto kEvdevLookup = [] {
  std::array<int16_t, 256> table{};
  for (auto& slot : table) slot = -1;
  for (auto [evdev, code] : kEvdevTable) table[evdev] = static_cast<int16_t>(code);
  return table;
}();

using N = NamedKey;

// clang-format off
constexpr std::pair<uint32_t, NamedKey> kNamedTable[] = {
    {XKB_KEY_Return, N::Enter},          {XKB_KEY_KP_Enter, N::Enter},
    {XKB_KEY_ISO_Enter, N::Enter},       {XKB_KEY_Tab, N::Tab},
    {XKB_KEY_ISO_Left_Tab, N::Tab},      {XKB_KEY_KP_Tab, N::Tab},
    {XKB_KEY_space, N::Space},           {XKB_KEY_KP_Space, N::Space},
    {XKB_KEY_BackSpace, N::Backspace},   {XKB_KEY_Delete, N::Delete},
    {XKB_KEY_KP_Delete, N::Delete},      {XKB_KEY_Escape, N::Escape},
    {XKB_KEY_Left, N::ArrowLeft},        {XKB_KEY_KP_Left, N::ArrowLeft},
    {XKB_KEY_Right, N::ArrowRight},      {XKB_KEY_KP_Right, N::ArrowRight},
    {XKB_KEY_Up, N::ArrowUp},            {XKB_KEY_KP_Up, N::ArrowUp},
    {XKB_KEY_Down, N::ArrowDown},        {XKB_KEY_KP_Down, N::ArrowDown},
    {XKB_KEY_Home, N::Home},             {XKB_KEY_KP_Home, N::Home},
    {XKB_KEY_End, N::End},               {XKB_KEY_KP_End, N::End},
    {XKB_KEY_Page_Up, N::PageUp},        {XKB_KEY_KP_Page_Up, N::PageUp},
    {XKB_KEY_Page_Down, N::PageDown},    {XKB_KEY_KP_Page_Down, N::PageDown},
    {XKB_KEY_Insert, N::Insert},         {XKB_KEY_KP_Insert, N::Insert},
    {XKB_KEY_Clear, N::Clear},           {XKB_KEY_KP_Begin, N::Clear},
    {XKB_KEY_Menu, N::ContextMenu},      {XKB_KEY_Shift_L, N::Shift},
    {XKB_KEY_Shift_R, N::Shift},         {XKB_KEY_Control_L, N::Control},
    {XKB_KEY_Control_R, N::Control},     {XKB_KEY_Alt_L, N::Alt},
    {XKB_KEY_Alt_R, N::Alt},             {XKB_KEY_Meta_L, N::Alt},
    {XKB_KEY_Meta_R, N::Alt},            {XKB_KEY_Super_L, N::Super},
    {XKB_KEY_Super_R, N::Super},         {XKB_KEY_Hyper_L, N::Super},
    {XKB_KEY_Hyper_R, N::Super},         {XKB_KEY_ISO_Level3_Shift, N::AltGraph},
    {XKB_KEY_Mode_switch, N::AltGraph},  {XKB_KEY_Caps_Lock, N::CapsLock},
    {XKB_KEY_Num_Lock, N::NumLock},      {XKB_KEY_Scroll_Lock, N::ScrollLock},
    {XKB_KEY_Pause, N::Pause},           {XKB_KEY_Print, N::PrintScreen},
    {XKB_KEY_Help, N::Help},             {XKB_KEY_Find, N::Find},
    {XKB_KEY_Cancel, N::Cancel},         {XKB_KEY_Undo, N::Undo},
    {XKB_KEY_Redo, N::Redo},             {XKB_KEY_XF86Copy, N::Copy},
    {XKB_KEY_XF86Cut, N::Cut},           {XKB_KEY_XF86Paste, N::Paste},
    {XKB_KEY_XF86AudioLowerVolume, N::AudioVolumeDown},
    {XKB_KEY_XF86AudioRaiseVolume, N::AudioVolumeUp},
    {XKB_KEY_XF86AudioMute, N::AudioVolumeMute},
    {XKB_KEY_XF86AudioPlay, N::MediaPlayPause},
    {XKB_KEY_XF86AudioStop, N::MediaStop},
    {XKB_KEY_XF86AudioNext, N::MediaTrackNext},
    {XKB_KEY_XF86AudioPrev, N::MediaTrackPrevious},
    {XKB_KEY_XF86Back, N::BrowserBack},  {XKB_KEY_XF86Forward, N::BrowserForward},
    {XKB_KEY_XF86HomePage, N::BrowserHome}, {XKB_KEY_XF86Refresh, N::BrowserRefresh},
    {XKB_KEY_XF86Search, N::BrowserSearch},
};

// clang-format on

}  // namespace

std::optional<KeyCode> key_code_from_evdev(uint32_t evdev) {
  if (evdev >= kEvdevLookup.size() || kEvdevLookup[evdev] < 0) return std::nullopt;
  return static_cast<KeyCode>(kEvdevLookup[evdev]);
}

std::optional<NamedKey> named_key_from_keysym(uint32_t keysym) {
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35)
    return static_cast<NamedKey>(static_cast<uint32_t>(N::F1) + (keysym - XKB_KEY_F1));
  for (auto [sym, key] : kNamedTable)
    if (sym == keysym) return key;
  return std::nullopt;
}

bool keysym_is_dead(uint32_t keysym) {
  return keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_greek;
}

std::string dead_key_text(uint32_t keysym) {
  switch (keysym) {
    case XKB_KEY_dead_grave:
      return "`";
    case XKB_KEY_dead_acute:
      return "\u00b4";
    case XKB_KEY_dead_circumflex:
      return "^";
    case XKB_KEY_dead_tilde:
      return "~";
    case XKB_KEY_dead_macron:
      return "\u00af";
    case XKB_KEY_dead_breve:
      return "\u02d8";
    case XKB_KEY_dead_abovedot:
      return "\u02d9";
    case XKB_KEY_dead_diaeresis:
      return "\u00a8";
    case XKB_KEY_dead_abovering:
      return "\u02da";
    case XKB_KEY_dead_doubleacute:
      return "\u02dd";
    case XKB_KEY_dead_caron:
      return "\u02c7";
    case XKB_KEY_dead_cedilla:
      return "\u00b8";
    case XKB_KEY_dead_ogonek:
      return "\u02db";
    default:
      return {};
  }
}

KeyLocation key_location(std::optional<KeyCode> code, uint32_t keysym) {
  if (keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9) return KeyLocation::numpad;
  if (!code) return KeyLocation::standard;
  switch (*code) {
    case K::ShiftLeft:
    case K::ControlLeft:
    case K::AltLeft:
    case K::SuperLeft:
      return KeyLocation::left;
    case K::ShiftRight:
    case K::ControlRight:
    case K::AltRight:
    case K::SuperRight:
      return KeyLocation::right;
    default:
      break;
  }
  auto n = static_cast<uint8_t>(*code);
  if (n >= static_cast<uint8_t>(K::NumLock) && n <= static_cast<uint8_t>(K::NumpadSubtract))
    return KeyLocation::numpad;
  return KeyLocation::standard;
}

}  // namespace kiv::window::detail

namespace kiv::window {

std::optional<uint32_t> evdev_from_key_code(KeyCode code) {
  for (uint32_t evdev = 0; evdev < detail::kEvdevLookup.size(); ++evdev)
    if (detail::kEvdevLookup[evdev] == static_cast<int>(code)) return evdev;
  return std::nullopt;
}

}  // namespace kiv::window
