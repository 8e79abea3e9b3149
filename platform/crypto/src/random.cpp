/*
 * Supplies random bytes, 64-bit numbers and UUIDs. Buffers and UUIDs are filled straight from the
 * system source, while random_u64 asks it only for a per-thread key and then hashes the clock
 * under that key.
 */
#include "crypto/random.h"

#include <sys/random.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "crypto/bytes.h"
#include "crypto/siphash.h"

namespace kiv::crypto {

void fill_random(std::span<std::uint8_t> out) {
  // getrandom may fill only part of the span, so the loop goes on with the rest; an empty span
  // makes no call.
  while (!out.empty()) {
    const ssize_t got = ::getrandom(out.data(), out.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      log_line(kKivLogPrefix, std::string("no system random source: ") + std::strerror(errno));
      // Ending the process means no caller goes on with unfilled bytes.
      std::abort();
    }
    out = out.subspan(static_cast<std::size_t>(got));
  }
}

std::uint64_t random_u64_from_system() {
  std::uint8_t bytes[8];
  fill_random(bytes);
  std::uint64_t value = 0;
  for (std::uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

std::uint64_t random_u64() {
  thread_local const SipHashKey kKey = [] {
    SipHashKey key;
    key.k0 = random_u64_from_system();
    key.k1 = random_u64_from_system();
    return key;
  }();
  thread_local std::uint64_t uses = 0;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A clock before the epoch counts as 0.
  const unsigned __int128 count = nanoseconds > 0 ? static_cast<unsigned __int128>(nanoseconds) : 0;
  unsigned char bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(count >> (8 * i));
  // `uses` shifts the key on each call, so two calls on one thread that read the same nanosecond
  // still hash under different keys.
  return siphash13({kKey.k0 + uses++, kKey.k1},
                   std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string random_uuid_v4() {
  std::uint8_t bytes[16];
  fill_random(bytes);
  // Keeps the low four bits: 0xFF becomes 0x4F.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10
  const std::string hex = to_hex(bytes);
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
         hex.substr(16, 4) + '-' + hex.substr(20);
}

}  // namespace kiv::crypto
