#pragma once
// Randomness from the kernel (getrandom), for keys, ids, UUIDs and
// temporary file names.

#include <cstdint>
#include <span>
#include <string>

namespace kiv::crypto {

// Fills the buffer from the kernel's random source, blocking only until the
// source is seeded at boot. getrandom cannot fail once seeded, so there is no
// error to return; should the kernel lack it, the program stops with a
// diagnostic rather than hand out predictable values.
void fill_random(std::span<std::uint8_t> out);

std::uint64_t random_u64_from_system();

// A 64-bit value that differs on every call, cheap enough for every file
// name: the current time in nanoseconds, hashed with SipHash-1-3 under keys
// drawn once per thread from the kernel, the first key incremented on every
// use. Not for secrets.
std::uint64_t random_u64();

// A version-4 UUID in canonical text: 36 characters, lower-case hexadecimal
// digits in groups 8-4-4-4-12 joined by hyphens, version digit 4, variant bits 10.
std::string random_uuid_v4();

}  // namespace kiv::crypto
