#include "kiv-core/ids.h"

#include <sys/random.h>

#include <cstdio>

#include "crypto/siphash.h"

namespace kiv::core {
namespace {

struct ThreadKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;

  ThreadKeys() {
    std::uint64_t keys[2] = {0, 0};
    auto* bytes = reinterpret_cast<unsigned char*>(keys);
    std::size_t filled = 0;
    while (filled < sizeof keys) {
      ssize_t n = getrandom(bytes + filled, sizeof keys - filled, 0);
      if (n <= 0) break;  // interrupted or unavailable: the clock still varies the hash
      filled += static_cast<std::size_t>(n);
    }
    k0 = keys[0];
    k1 = keys[1];
  }
};

}  // namespace

std::uint64_t random_u64() {
  thread_local ThreadKeys keys;
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  unsigned __int128 count = nanoseconds > 0 ? static_cast<unsigned __int128>(nanoseconds) : 0;
  unsigned char bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(count >> (8 * i));
  return crypto::siphash13({keys.k0++, keys.k1},
                           std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string new_note_id() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::uint64_t value = random_u64();
  std::string id;
  for (int i = 0; i < 6; ++i) {
    id += kDigits[value % 36];
    value /= 36;
  }
  return id;
}

std::string timestamp_text(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  auto ms = time_point_cast<milliseconds>(time);
  if (ms.time_since_epoch().count() < 0) ms = sys_time<milliseconds>{};
  auto days = floor<std::chrono::days>(ms);
  year_month_day date{days};
  hh_mm_ss clock{ms - days};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

std::string now_timestamp() {
  return timestamp_text(std::chrono::system_clock::now());
}

}  // namespace kiv::core
