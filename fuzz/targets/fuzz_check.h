#pragma once
// A property a fuzz target checks: when it fails, the input is a finding, so
// the target stops with the reason and libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kiv::fuzz {

inline void check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace kiv::fuzz
