#pragma once
// Open-addressing map from a 64-bit key to a u32, with linear probing and
// backward-shift deletion: after the table has grown, inserting and erasing
// allocate nothing, which keeps track creation off the allocator.

#include <cstdint>
#include <optional>
#include <vector>

namespace oskel::detail {

inline constexpr std::uint64_t kHashMultiplier = 0x517CC1B727220A95ull;

template <class Key>
class FlatMap {
 public:
  // The caller hashes the key (the store's one-multiply hashes).
  std::optional<std::uint32_t> find(const Key& key, std::uint64_t hash) const {
    if (m_slots.empty()) return std::nullopt;
    for (std::size_t i = index_of(hash);; i = (i + 1) & mask()) {
      const Slot& s = m_slots[i];
      if (!s.used) return std::nullopt;
      if (s.key == key) return s.value;
    }
  }

  void insert_or_assign(const Key& key, std::uint64_t hash, std::uint32_t value) {
    if ((m_count + 1) * 4 > m_slots.size() * 3) grow();
    for (std::size_t i = index_of(hash);; i = (i + 1) & mask()) {
      Slot& s = m_slots[i];
      if (!s.used) {
        s = Slot{key, hash, value, true};
        ++m_count;
        return;
      }
      if (s.key == key) {
        s.value = value;
        return;
      }
    }
  }

  bool erase(const Key& key, std::uint64_t hash) {
    if (m_slots.empty()) return false;
    std::size_t i = index_of(hash);
    for (;; i = (i + 1) & mask()) {
      const Slot& s = m_slots[i];
      if (!s.used) return false;
      if (s.key == key) break;
    }
    // Shift later members of the probe run back over the hole.
    std::size_t hole = i;
    for (std::size_t j = (hole + 1) & mask();; j = (j + 1) & mask()) {
      Slot& s = m_slots[j];
      if (!s.used) break;
      const std::size_t home = index_of(s.hash);
      const bool movable = ((j - home) & mask()) >= ((j - hole) & mask());
      if (movable) {
        m_slots[hole] = s;
        hole = j;
      }
    }
    m_slots[hole].used = false;
    --m_count;
    return true;
  }

  std::size_t size() const { return m_count; }

  // Starts loading the slot a lookup of `hash` begins at, for a caller that
  // knows which keys it will look up next.
  void prefetch(std::uint64_t hash) const {
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[index_of(hash)]);
  }

  // Empties the map and keeps its table.
  void clear() {
    for (Slot& s : m_slots) s.used = false;
    m_count = 0;
  }

 private:
  struct Slot {
    Key key{};
    std::uint64_t hash = 0;
    std::uint32_t value = 0;
    bool used = false;
  };

  std::size_t mask() const { return m_slots.size() - 1; }
  std::size_t index_of(std::uint64_t hash) const { return (hash >> 7) & mask(); }

  void grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    m_count = 0;
    for (const Slot& s : old) {
      if (s.used) insert_or_assign(s.key, s.hash, s.value);
    }
  }

  std::vector<Slot> m_slots;
  std::size_t m_count = 0;
};

}  // namespace oskel::detail
