// Hash throughput over buffers the size of images and model pieces. BLAKE3
// keys every image request on the UI thread, so its bytes per second matter;
// SHA-256 (OpenSSL) runs beside it as the yardstick for the ratio.

#include <benchmark/benchmark.h>

#include <vector>

#include "crypto/blake3.h"
#include "crypto/sha256.h"
#include "crypto/siphash.h"

namespace {

std::vector<std::uint8_t> make_input(std::size_t size) {
  std::vector<std::uint8_t> input(size);
  for (std::size_t i = 0; i < size; ++i) input[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return input;
}

void blake3_hash(benchmark::State& state) {
  const auto input = make_input(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kiv::crypto::blake3(input));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(blake3_hash)->Arg(1024)->Arg(64 << 10)->Arg(4 << 20);

void sha256_hash(benchmark::State& state) {
  const auto input = make_input(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kiv::crypto::sha256(input));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sha256_hash)->Arg(1024)->Arg(64 << 10)->Arg(4 << 20);

void siphash13_short(benchmark::State& state) {
  const auto input = make_input(16);  // a 128-bit time stamp, as ids hash
  for (auto _ : state) benchmark::DoNotOptimize(kiv::crypto::siphash13({1, 2}, input));
}
BENCHMARK(siphash13_short);

}  // namespace
