#pragma once
// Which nodes may be painted through a cache layer this frame, and the hash
// of window-wide state that every cache key includes, so that a change of
// hover, focus, scale or selection invalidates every cached layer at once.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace oskel {

// A 64-bit multiplicative hash: per byte rotate left 5, xor, multiply; texts
// are closed by mixing in 7 so that ("ab", "c") and ("a", "bc") differ.
class EnvHash {
 public:
  EnvHash& byte(uint8_t b);
  EnvHash& word(uint64_t w);  // eight bytes, lowest first
  EnvHash& real(float v);     // its bits
  EnvHash& text(std::string_view s);
  EnvHash& optional_text(const std::optional<std::string_view>& s);  // a marker for none
  // Order-independent parts (scroll states, keyed tables) are summed by the
  // caller from `EnvHash` values of each entry and mixed in as one word.
  uint64_t value() const { return m_state; }

 private:
  uint64_t m_state = 0xcbf29ce484222325ull;
};

// Per node, in list order (a parent precedes its children).
struct CandidateInput {
  std::optional<uint32_t> parent;
  bool cache_root = false;
  bool changing = false;  // moves or changes without a commit this frame
  bool escape = false;    // paints outside its ancestors' layers
  uint64_t content_hash = 0;
};

struct CandidateResult {
  std::vector<uint8_t> candidate;      // 1: under (or at) a cache root
  std::vector<uint8_t> changing;       // 1: it or a descendant changes; painted directly
  std::vector<uint64_t> subtree_hash;  // own hash plus every descendant's (a sum)
};

// A node is a candidate when it is a cache root or its parent is one. A
// node whose subtree holds a changing or escaping node is marked changing,
// and each node's hash covers its whole subtree.
CandidateResult cache_candidates(std::span<const CandidateInput> nodes);

}  // namespace oskel
