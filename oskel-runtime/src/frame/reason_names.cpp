// The names of commit reasons and wake reasons, in bit order.

#include <array>
#include <string_view>
#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/wake_reasons.h"

namespace oskel {

namespace {

// Bit i selects names[i], and set bits from N upward are ignored. With the commit names, bits 5
// (binary 101) gives "poll, layout", and 0 gives an empty string.
template <size_t N>
std::string join_bits(uint16_t bits, const std::array<std::string_view, N>& names) {
  std::string out;
  for (size_t i = 0; i < N; ++i) {
    if ((bits & (1u << i)) == 0) continue;
    if (!out.empty()) out += ", ";
    out += names[i];
  }
  return out;
}

// The position in the array is the bit number, so inserting a name in the middle renames the
// reasons after it.
constexpr std::array<std::string_view, 10> kCommitReasonNames = {
    "poll",     "input",  "layout",  "read",  "dirty",
    "relayout", "settle", "virtual", "route", "instant"};

constexpr std::array<std::string_view, 10> kWakeReasonNames = {
    "tracks",       "growth", "scroll",      "reveal", "loop",
    "scale-settle", "video",  "text-flight", "live",   "virtual-fill"};

}  // namespace

std::string commit_reason_names(CommitWhy why) {
  return join_bits(why.bits, kCommitReasonNames);
}

// Gives separate strings instead of one joined text: bits 9 yields "tracks" and "reveal".
std::vector<std::string> wake_reason_names(WakeReasons reasons) {
  std::vector<std::string> names;
  for (size_t i = 0; i < kWakeReasonNames.size(); ++i)
    if (reasons.bits & (1u << i)) names.emplace_back(kWakeReasonNames[i]);
  return names;
}

}  // namespace oskel
