#include "blake3_lanes.h"

#include <bit>
#include <cstring>
#include <utility>

#include "blake3_constants.h"

namespace kiv::crypto::blake3_detail {
namespace {

static_assert(std::endian::native == std::endian::little,
              "message words are loaded with memcpy; a big-endian host needs byte swaps");

// Vector extensions (GCC's, which clang shares): the same source compiles to SSE2 for 4 lanes and,
// inside a function built for AVX2, to AVX2 for 8 lanes.
typedef std::uint32_t Lanes4 __attribute__((vector_size(16)));
typedef std::uint32_t Lanes8 __attribute__((vector_size(32)));

// Vectors are passed by reference only: passing 256-bit vectors by value from
// code not built for AVX would change the calling convention.
template <class V>
[[gnu::always_inline]] inline void xor_rotate(V& target, const V& other, int bits) {
  const V mixed = target ^ other;
  target = (mixed >> bits) | (mixed << (32 - bits));
}

// Rotations by whole bytes are byte shuffles, cheaper than two shifts and an or.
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

template <int Bytes, class V>
[[gnu::always_inline]] inline void xor_rotate_bytes(V& target, const V& other) {
  using B = typename ByteView<V>::Type;
  B mixed = reinterpret_cast<B>(target ^ other);
  rotate_word_bytes<Bytes>(mixed, std::make_index_sequence<sizeof(V)>{});
  target = reinterpret_cast<V>(mixed);
}

template <class V>
[[gnu::always_inline]] inline void mix(V* s, int a, int b, int c, int d, const V& x, const V& y) {
  s[a] = s[a] + s[b] + x;
  xor_rotate_bytes<2>(s[d], s[a]);
  s[c] = s[c] + s[d];
  xor_rotate(s[b], s[c], 12);
  s[a] = s[a] + s[b] + y;
  xor_rotate_bytes<1>(s[d], s[a]);
  s[c] = s[c] + s[d];
  xor_rotate(s[b], s[c], 7);
}

// The 16 message words of one block of every lane, word-major: m[i][lane].
// Each lane's block is loaded whole and the matrix transposed with shuffles,
// instead of gathering 16 × lanes words one at a time.
[[gnu::always_inline]] inline void load_block(const std::uint8_t* input, int block,
                                              Lanes4 (&m)[16]) {
  for (int quarter = 0; quarter < 4; ++quarter) {
    Lanes4 x[4];
    for (int lane = 0; lane < 4; ++lane)
      std::memcpy(&x[lane], input + lane * 1024 + block * 64 + quarter * 16, 16);
    const Lanes4 a0 = __builtin_shufflevector(x[0], x[1], 0, 4, 1, 5);
    const Lanes4 a1 = __builtin_shufflevector(x[0], x[1], 2, 6, 3, 7);
    const Lanes4 a2 = __builtin_shufflevector(x[2], x[3], 0, 4, 1, 5);
    const Lanes4 a3 = __builtin_shufflevector(x[2], x[3], 2, 6, 3, 7);
    m[quarter * 4 + 0] = __builtin_shufflevector(a0, a2, 0, 1, 4, 5);
    m[quarter * 4 + 1] = __builtin_shufflevector(a0, a2, 2, 3, 6, 7);
    m[quarter * 4 + 2] = __builtin_shufflevector(a1, a3, 0, 1, 4, 5);
    m[quarter * 4 + 3] = __builtin_shufflevector(a1, a3, 2, 3, 6, 7);
  }
}

[[gnu::always_inline]] inline void load_block(const std::uint8_t* input, int block,
                                              Lanes8 (&m)[16]) {
  for (int half = 0; half < 2; ++half) {
    Lanes8 x[8];
    for (int lane = 0; lane < 8; ++lane)
      std::memcpy(&x[lane], input + lane * 1024 + block * 64 + half * 32, 32);
    Lanes8 a[8], b[8];
    for (int pair = 0; pair < 8; pair += 2) {
      a[pair] = __builtin_shufflevector(x[pair], x[pair + 1], 0, 8, 1, 9, 4, 12, 5, 13);
      a[pair + 1] = __builtin_shufflevector(x[pair], x[pair + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int group = 0; group < 8; group += 4) {
      for (int k = 0; k < 2; ++k) {
        b[group + 2 * k] =
            __builtin_shufflevector(a[group + k], a[group + k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        b[group + 2 * k + 1] =
            __builtin_shufflevector(a[group + k], a[group + k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
      }
    }
    for (int word = 0; word < 4; ++word) {
      m[half * 8 + word] = __builtin_shufflevector(b[word], b[word + 4], 0, 1, 2, 3, 8, 9, 10, 11);
      m[half * 8 + word + 4] =
          __builtin_shufflevector(b[word], b[word + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
  }
}

template <class V, std::size_t N>
[[gnu::always_inline]] inline void hash_lanes(const std::uint8_t* input, std::uint64_t counter,
                                              ChainingValue* out) {
  V cv[8];
  for (int i = 0; i < 8; ++i)
    for (std::size_t lane = 0; lane < N; ++lane) cv[i][lane] = kIv[i];
  V counter_low, counter_high;
  for (std::size_t lane = 0; lane < N; ++lane) {
    counter_low[lane] = static_cast<std::uint32_t>(counter + lane);
    counter_high[lane] = static_cast<std::uint32_t>((counter + lane) >> 32);
  }

  for (int block = 0; block < 16; ++block) {
    V m[16];
    load_block(input, block, m);
    const std::uint32_t flags = (block == 0 ? kChunkStart : 0) | (block == 15 ? kChunkEnd : 0);
    V s[16];
    for (int i = 0; i < 8; ++i) s[i] = cv[i];
    for (int i = 0; i < 4; ++i) s[8 + i] = V{} + kIv[i];
    s[12] = counter_low;
    s[13] = counter_high;
    s[14] = V{} + 64u;
    s[15] = V{} + flags;
#pragma GCC unroll 7
    for (const auto& r : kSchedule) {
      mix(s, 0, 4, 8, 12, m[r[0]], m[r[1]]);
      mix(s, 1, 5, 9, 13, m[r[2]], m[r[3]]);
      mix(s, 2, 6, 10, 14, m[r[4]], m[r[5]]);
      mix(s, 3, 7, 11, 15, m[r[6]], m[r[7]]);
      mix(s, 0, 5, 10, 15, m[r[8]], m[r[9]]);
      mix(s, 1, 6, 11, 12, m[r[10]], m[r[11]]);
      mix(s, 2, 7, 8, 13, m[r[12]], m[r[13]]);
      mix(s, 3, 4, 9, 14, m[r[14]], m[r[15]]);
    }
    for (int i = 0; i < 8; ++i) cv[i] = s[i] ^ s[i + 8];
  }
  for (std::size_t lane = 0; lane < N; ++lane)
    for (int i = 0; i < 8; ++i) out[lane][i] = cv[i][lane];
}

void hash_4(const std::uint8_t* input, std::uint64_t counter, ChainingValue* out) {
  hash_lanes<Lanes4, 4>(input, counter, out);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void hash_8(const std::uint8_t* input, std::uint64_t counter,
                                    ChainingValue* out) {
  hash_lanes<Lanes8, 8>(input, counter, out);
}
#endif

}  // namespace

std::size_t widest_lane_count() {
#if defined(__x86_64__)
  static const std::size_t lanes = __builtin_cpu_supports("avx2") ? 8 : kNarrowLanes;
  return lanes;
#else
  return kNarrowLanes;
#endif
}

void hash_chunks(const std::uint8_t* input, std::uint64_t counter, std::size_t lanes,
                 ChainingValue* out) {
#if defined(__x86_64__)
  if (lanes == 8) return hash_8(input, counter, out);
#endif
  hash_4(input, counter, out);
}

}  // namespace kiv::crypto::blake3_detail
