#include "oskel-runtime/cache_candidates.h"

#include <bit>

namespace oskel {

EnvHash& EnvHash::byte(uint8_t b) {
  m_state = (std::rotl(m_state, 5) ^ b) * 0x100000001b3ull;
  return *this;
}

EnvHash& EnvHash::word(uint64_t w) {
  for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(w >> (8 * i)));
  return *this;
}

EnvHash& EnvHash::real(float v) {
  return word(std::bit_cast<uint32_t>(v));
}

EnvHash& EnvHash::text(std::string_view s) {
  for (const char c : s) byte(static_cast<uint8_t>(c));
  return byte(7);
}

EnvHash& EnvHash::optional_text(const std::optional<std::string_view>& s) {
  if (!s) return byte(0xff).byte(0);
  return byte(1).text(*s);
}

CandidateResult cache_candidates(std::span<const CandidateInput> nodes) {
  const size_t n = nodes.size();
  CandidateResult out;
  out.candidate.assign(n, 0);
  out.changing.assign(n, 0);
  out.subtree_hash.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const auto& p = nodes[i].parent;
    out.candidate[i] = nodes[i].cache_root || (p && *p < i && out.candidate[*p]);
  }
  // Children follow their parents, so a reverse walk sees every descendant
  // before its ancestors.
  for (size_t k = n; k-- > 0;) {
    const CandidateInput& node = nodes[k];
    out.subtree_hash[k] += node.content_hash;
    if (node.changing || node.escape) out.changing[k] = 1;
    if (node.parent && *node.parent < k) {
      out.subtree_hash[*node.parent] += out.subtree_hash[k];
      if (out.changing[k]) out.changing[*node.parent] = 1;
    }
  }
  return out;
}

}  // namespace oskel
