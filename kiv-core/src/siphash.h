#pragma once
// SipHash with a chosen number of compression and finalisation rounds:
// 1-3 for our random values, 2-4 to check the code against published vectors.

#include <cstddef>
#include <cstdint>

namespace kiv::core::detail {

std::uint64_t siphash(int compression_rounds, int finalisation_rounds, std::uint64_t k0,
                      std::uint64_t k1, const unsigned char* data, std::size_t length);

}  // namespace kiv::core::detail
