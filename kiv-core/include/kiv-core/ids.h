#pragma once
// Note ids and timestamp texts.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::core {

// Six characters of 0-9 a-z: the six lowest base-36 digits of
// crypto::random_u64(),
// least significant first. Uniqueness is the vault's job.
std::string new_note_id();

// "2026-03-14T09:26:53.589Z": UTC, proleptic Gregorian, milliseconds; times
// before 1970 print as 1970-01-01T00:00:00.000Z. Sorts by time as text.
std::string timestamp_text(std::chrono::system_clock::time_point time);
std::string now_timestamp();

}  // namespace kiv::core
