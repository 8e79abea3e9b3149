#include "blake3_lanes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "blake3_constants.h"

namespace kiv::crypto::blake3_detail {
namespace {

static_assert(std::endian::native == std::endian::little,
              "message words are loaded with memcpy; a big-endian host needs byte swaps");

// Vector extensions (GCC's, which clang shares): the same source compiles to
// SSE2 for 4 lanes and, inside functions built for AVX2 or AVX-512, to those
// instruction sets for 8 and 16 lanes.
typedef std::uint32_t Lanes4 __attribute__((vector_size(16)));
typedef std::uint32_t Lanes8 __attribute__((vector_size(32)));
typedef std::uint32_t Lanes16 __attribute__((vector_size(64)));

// Vectors are passed by reference only: passing wide vectors by value from
// code not built for them would change the calling convention.
template <class V>
[[gnu::always_inline]] inline void xor_rotate(V& target, const V& other, int bits) {
  const V mixed = target ^ other;
  target = (mixed >> bits) | (mixed << (32 - bits));
}

// Without AVX-512's rotate instruction, rotations by whole bytes are byte
// shuffles, cheaper than two shifts and an or.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint8_t Bytes32 __attribute__((vector_size(32)));
template <class V>
struct ByteView;
template <>
struct ByteView<Lanes4> {
  using Type = Bytes16;
};
template <>
struct ByteView<Lanes8> {
  using Type = Bytes32;
};

// Byte i of each word takes byte (i + Bytes) % 4 of the same word: a right
// rotation by 8 × Bytes bits on a little-endian host.
template <int Bytes, class B, std::size_t... I>
[[gnu::always_inline]] inline void rotate_word_bytes(B& bytes, std::index_sequence<I...>) {
  bytes =
      __builtin_shufflevector(bytes, bytes, static_cast<int>((I & ~3u) | ((I + Bytes) & 3u))...);
}

template <bool ByteShuffles, int Bytes, class V>
[[gnu::always_inline]] inline void xor_rotate_bytes(V& target, const V& other) {
  if constexpr (ByteShuffles) {
    using B = typename ByteView<V>::Type;
    B mixed = reinterpret_cast<B>(target ^ other);
    rotate_word_bytes<Bytes>(mixed, std::make_index_sequence<sizeof(V)>{});
    target = reinterpret_cast<V>(mixed);
  } else {
    xor_rotate(target, other, 8 * Bytes);
  }
}

template <bool ByteShuffles, class V>
[[gnu::always_inline]] inline void mix(V* s, int a, int b, int c, int d, const V& x, const V& y) {
  s[a] = s[a] + s[b] + x;
  xor_rotate_bytes<ByteShuffles, 2>(s[d], s[a]);
  s[c] = s[c] + s[d];
  xor_rotate(s[b], s[c], 12);
  s[a] = s[a] + s[b] + y;
  xor_rotate_bytes<ByteShuffles, 1>(s[d], s[a]);
  s[c] = s[c] + s[d];
  xor_rotate(s[b], s[c], 7);
}

// One step of an N × N transpose: rows a and b (S apart) swap the S-wide
// blocks off the diagonal. After the steps S = N/2 … 1 row j holds column j.
template <int S, int N, class V, std::size_t... I>
[[gnu::always_inline]] inline void swap_blocks(V& a, V& b, std::index_sequence<I...>) {
  const V low = __builtin_shufflevector(a, b, static_cast<int>((I & S) ? N + I - S : I)...);
  const V high = __builtin_shufflevector(a, b, static_cast<int>((I & S) ? N + I : I + S)...);
  a = low;
  b = high;
}

template <int S, int N, class V>
[[gnu::always_inline]] inline void transpose(V (&rows)[N]) {
#pragma GCC unroll 16
  for (int i = 0; i < N; ++i) {
    if ((i & S) == 0) swap_blocks<S, N>(rows[i], rows[i + S], std::make_index_sequence<N>{});
  }
  if constexpr (S > 1) transpose<S / 2>(rows);
}

// The 16 message words of one block of every lane, word-major: m[i][lane].
// Each lane's block is loaded whole and the matrix transposed with shuffles,
// instead of gathering 16 × lanes words one at a time.
template <class V, int N>
[[gnu::always_inline]] inline void load_block(const std::uint8_t* const* inputs, std::size_t offset,
                                              V (&m)[16]) {
#pragma GCC unroll 4
  for (int part = 0; part < 16 / N; ++part) {
    V rows[N];
#pragma GCC unroll 16
    for (int lane = 0; lane < N; ++lane)
      std::memcpy(&rows[lane], inputs[lane] + offset + part * N * 4, sizeof(V));
    transpose<N / 2>(rows);
#pragma GCC unroll 16
    for (int word = 0; word < N; ++word) m[part * N + word] = rows[word];
  }
}

// `inputs` holds N pointers; only the first `taken` results are written.
template <class V, int N, bool ByteShuffles>
[[gnu::always_inline]] inline void hash_lanes(const std::uint8_t* const* inputs,
                                              const ManyInputs& job, ChainingValue* out,
                                              std::size_t taken) {
  V cv[8];
  for (int i = 0; i < 8; ++i) cv[i] = V{} + kIv[i];
  V counter_low, counter_high;
  for (int lane = 0; lane < N; ++lane) {
    const std::uint64_t counter = job.counter + (job.counter_per_input ? lane : 0);
    counter_low[lane] = static_cast<std::uint32_t>(counter);
    counter_high[lane] = static_cast<std::uint32_t>(counter >> 32);
  }

  for (std::size_t block = 0; block < job.blocks; ++block) {
    V m[16];
    load_block<V, N>(inputs, block * kBlockLength, m);
    const std::uint32_t flags = job.flags | (block == 0 ? job.flags_start : 0) |
                                (block + 1 == job.blocks ? job.flags_end : 0);
    V s[16];
    for (int i = 0; i < 8; ++i) s[i] = cv[i];
    for (int i = 0; i < 4; ++i) s[8 + i] = V{} + kIv[i];
    s[12] = counter_low;
    s[13] = counter_high;
    s[14] = V{} + static_cast<std::uint32_t>(kBlockLength);
    s[15] = V{} + flags;
#pragma GCC unroll 7
    for (const auto& r : kSchedule) {
      mix<ByteShuffles>(s, 0, 4, 8, 12, m[r[0]], m[r[1]]);
      mix<ByteShuffles>(s, 1, 5, 9, 13, m[r[2]], m[r[3]]);
      mix<ByteShuffles>(s, 2, 6, 10, 14, m[r[4]], m[r[5]]);
      mix<ByteShuffles>(s, 3, 7, 11, 15, m[r[6]], m[r[7]]);
      mix<ByteShuffles>(s, 0, 5, 10, 15, m[r[8]], m[r[9]]);
      mix<ByteShuffles>(s, 1, 6, 11, 12, m[r[10]], m[r[11]]);
      mix<ByteShuffles>(s, 2, 7, 8, 13, m[r[12]], m[r[13]]);
      mix<ByteShuffles>(s, 3, 4, 9, 14, m[r[14]], m[r[15]]);
    }
    for (int i = 0; i < 8; ++i) cv[i] = s[i] ^ s[i + 8];
  }
  for (std::size_t lane = 0; lane < taken; ++lane)
    for (int i = 0; i < 8; ++i) out[lane][i] = cv[i][lane];
}

void hash_portable(const std::uint8_t* const* inputs, const ManyInputs& job, ChainingValue* out,
                   std::size_t taken) {
  for (std::size_t lane = 0; lane < taken; ++lane) {
    const std::uint64_t counter = job.counter + (job.counter_per_input ? lane : 0);
    ChainingValue cv = kIv;
    for (std::size_t block = 0; block < job.blocks; ++block) {
      const std::uint32_t flags = job.flags | (block == 0 ? job.flags_start : 0) |
                                  (block + 1 == job.blocks ? job.flags_end : 0);
      cv = compress_chaining_value(cv, inputs[lane] + block * kBlockLength, counter, kBlockLength,
                                   flags);
    }
    out[lane] = cv;
  }
}

void hash_sse2_4(const std::uint8_t* const* inputs, const ManyInputs& job, ChainingValue* out,
                 std::size_t taken) {
  // SSE2 has no byte shuffle; shifts it is.
  hash_lanes<Lanes4, 4, false>(inputs, job, out, taken);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void hash_avx2_4(const std::uint8_t* const* inputs, const ManyInputs& job,
                                         ChainingValue* out, std::size_t taken) {
  hash_lanes<Lanes4, 4, true>(inputs, job, out, taken);
}

[[gnu::target("avx2")]] void hash_avx2_8(const std::uint8_t* const* inputs, const ManyInputs& job,
                                         ChainingValue* out, std::size_t taken) {
  hash_lanes<Lanes8, 8, true>(inputs, job, out, taken);
}

// AVX-512 rotates words in one instruction, so every rotation is written as shifts.
[[gnu::target("avx512f,avx512vl")]] void hash_avx512_4(const std::uint8_t* const* inputs,
                                                       const ManyInputs& job, ChainingValue* out,
                                                       std::size_t taken) {
  hash_lanes<Lanes4, 4, false>(inputs, job, out, taken);
}

[[gnu::target("avx512f,avx512vl")]] void hash_avx512_8(const std::uint8_t* const* inputs,
                                                       const ManyInputs& job, ChainingValue* out,
                                                       std::size_t taken) {
  hash_lanes<Lanes8, 8, false>(inputs, job, out, taken);
}

[[gnu::target("avx512f,avx512vl")]] void hash_avx512_16(const std::uint8_t* const* inputs,
                                                        const ManyInputs& job, ChainingValue* out,
                                                        std::size_t taken) {
  hash_lanes<Lanes16, 16, false>(inputs, job, out, taken);
}
#endif

using Kernel = void (*)(const std::uint8_t* const*, const ManyInputs&, ChainingValue*, std::size_t);

struct Group {
  Kernel kernel;
  std::size_t lanes;
};

// The kernel for the next `left` inputs: the narrowest of the path's widths
// that takes them all, else its widest.
Group next_group(LanePath path, std::size_t left) {
  switch (path) {
    case LanePath::portable:
      return {hash_portable, left};
    case LanePath::sse2:
      return {hash_sse2_4, 4};
#if defined(__x86_64__)
    case LanePath::avx2:
      return left > 4 ? Group{hash_avx2_8, 8} : Group{hash_avx2_4, 4};
    case LanePath::avx512:
      if (left > 8) return {hash_avx512_16, 16};
      return left > 4 ? Group{hash_avx512_8, 8} : Group{hash_avx512_4, 4};
#else
    case LanePath::avx2:
    case LanePath::avx512:
      break;
#endif
  }
  return {hash_portable, left};
}

LanePath detect_widest() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
    return LanePath::avx512;
  if (__builtin_cpu_supports("avx2")) return LanePath::avx2;
  return LanePath::sse2;
#else
  return LanePath::portable;
#endif
}

}  // namespace

LanePath widest_lane_path() {
  static const LanePath widest = detect_widest();
  return widest;
}

bool lane_path_supported(LanePath path) {
#if defined(__x86_64__)
  return path <= widest_lane_path();
#else
  return path == LanePath::portable;
#endif
}

void hash_many(LanePath path, const ManyInputs& job, ChainingValue* out) {
  std::size_t done = 0;
  while (done < job.count) {
    const std::size_t left = job.count - done;
    const Group group = next_group(path, left);
    const std::size_t taken = std::min(group.lanes, left);
    // Lanes past the last input repeat it; their results are dropped.
    const std::uint8_t* inputs[kMaxLanes];
    const std::uint8_t* const* lane_inputs = job.inputs + done;
    if (group.lanes > left) {
      for (std::size_t lane = 0; lane < group.lanes; ++lane)
        inputs[lane] = job.inputs[done + std::min(lane, left - 1)];
      lane_inputs = inputs;
    }
    ManyInputs part = job;
    part.counter = job.counter + (job.counter_per_input ? done : 0);
    group.kernel(lane_inputs, part, out + done, taken);
    done += taken;
  }
}

}  // namespace kiv::crypto::blake3_detail
