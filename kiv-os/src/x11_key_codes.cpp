/*
 * Translates X key codes through a table filled at compile time, and separately maps modifier
 * keys, given by their translated code, to flag bits. Both are pure lookups with no shared mutable
 * state.
 */
#include "kiv-os/x11_key_codes.h"

#include <array>
#include <utility>

namespace kiv::os {
namespace {

// Index = X key code; 0xFFFF = no key.
constexpr std::uint16_t kNone = 0xFFFF;

constexpr std::array<std::uint16_t, 256> build_table() {
  std::array<std::uint16_t, 256> table{};
  // The zeros from value-initialisation can't mark a gap, because 0 is a real code: X key 38 maps
  // to it.
  for (auto& entry : table) entry = kNone;
  // Consecutive X key codes starting at first: {50, {56, 42}} sets entry 50 to 56 and entry 51 to
  // 42.
  struct Run {
    std::uint16_t first;
    std::initializer_list<std::uint16_t> codes;
  };
  const Run runs[] = {
      {9, {53}},
      {10, {18, 19, 20, 21, 23, 22, 26, 28, 25, 29}},
      {20, {27, 24, 51, 48}},
      {24, {12, 13, 14, 15, 17, 16, 32, 34, 31, 35, 33, 30}},
      {36, {36, 59}},
      {38, {0, 1, 2, 3, 5, 4, 38, 40, 37, 41, 39, 50}},
      {50, {56, 42}},
      {52, {6, 7, 8, 9, 11, 45, 46, 43, 47, 44}},
      {62, {60, 67, 58, 49, 57}},
      {67, {122, 120, 99, 118, 96, 97, 98, 100, 101, 109}},
      {79, {89, 91, 92, 78, 86, 87, 88, 69, 83, 84, 85, 82, 65}},
      {94, {10, 103, 111}},
      {104, {76, 62, 75}},
      {108, {61}},
      {110, {115, 126, 116, 123, 124, 119, 125, 121, 114, 117}},
      {121, {74, 73, 72}},
      {125, {81}},
      {133, {55, 54}},
      {191, {105, 107, 113, 106, 64, 79, 80, 90}},
  };
  for (const Run& run : runs) {
    std::uint16_t at = run.first;
    for (std::uint16_t code : run.codes) table[at++] = code;
  }
  return table;
}

// Being constexpr, a run that wrote past entry 255 would fail to compile.
constexpr std::array<std::uint16_t, 256> kTable = build_table();

}  // namespace

std::optional<std::uint16_t> x11_key_to_key_code(std::uint32_t x_key_code) {
  // The size test must come first, as it guards the index. Key 300 and key 8 both give nullopt,
  // while key 38 gives a present 0, so callers must test for presence and not for zero.
  if (x_key_code >= kTable.size() || kTable[x_key_code] == kNone) return std::nullopt;
  return kTable[x_key_code];
}

// Left and right partners share a high bit and differ in the low ones: 55 and 54 both carry
// 0x100000, with 0x8 and 0x10 added. Zero means the key is not a modifier here.
std::uint64_t modifier_key_flags(std::uint16_t key_code) {
  switch (key_code) {
    case 54:
      return 0x100010;
    case 55:
      return 0x100008;
    case 56:
      return 0x20002;
    case 58:
      return 0x80020;
    case 59:
      return 0x40001;
    case 60:
      return 0x20004;
    case 61:
      return 0x80040;
    case 62:
      return 0x42000;
    case 63:
      return 0x800000;
    default:
      return 0;
  }
}

}  // namespace kiv::os
