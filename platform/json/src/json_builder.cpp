#include "json_builder.h"

#include <utility>

namespace kiv::json::detail {
namespace {

// Objects up to this size are searched in order; past it, through a hash.
constexpr std::size_t kScanLimit = 16;

// The object's members as the plain vector they are (ordered_map hides the
// vector's indexing and appends behind its linear key search).
Json::object_t::Container& members_of(Json& object) {
  return object.get_ref<Json::object_t&>();
}

}  // namespace

std::optional<std::size_t> JsonBuilder::member_index(Frame& frame) {
  auto& members = members_of(*frame.container);
  if (members.size() <= kScanLimit) {
    for (std::size_t i = 0; i < members.size(); ++i)
      if (members[i].first == frame.key) return i;
    return std::nullopt;
  }
  if (frame.index.empty())
    for (std::size_t i = 0; i < members.size(); ++i) frame.index.emplace(members[i].first, i);
  auto [found, added] = frame.index.try_emplace(frame.key, members.size());
  if (added) return std::nullopt;
  return found->second;
}

void JsonBuilder::note_repeat() {
  RepeatedKey repeat;
  for (std::size_t i = 0; i + 1 < m_stack.size(); ++i) {
    const Frame& frame = m_stack[i];
    repeat.path.push_back(frame.container->is_array() ? std::to_string(frame.container->size() - 1)
                                                      : frame.key);
  }
  repeat.path.push_back(m_stack.back().key);
  m_repeated.push_back(std::move(repeat));
}

Json* JsonBuilder::place(Json&& value) {
  if (m_stack.empty()) {
    m_root = std::move(value);
    return &m_root;
  }
  Frame& frame = m_stack.back();
  if (frame.container->is_array()) {
    auto& items = frame.container->get_ref<Json::array_t&>();
    items.push_back(std::move(value));
    return &items.back();
  }
  auto& members = members_of(*frame.container);
  if (std::optional<std::size_t> at = member_index(frame)) {
    // The later value wins, in the first one's place, as nlohmann has it.
    note_repeat();
    members[*at].second = std::move(value);
    return &members[*at].second;
  }
  // The key is known to be new: skip ordered_map's own linear search.
  members.emplace_back(frame.key, std::move(value));
  return &members.back().second;
}

bool JsonBuilder::open(Json&& container) {
  if (m_stack.size() >= static_cast<std::size_t>(kMaxDepth)) {
    m_too_deep = true;
    return false;
  }
  Json* placed = place(std::move(container));
  m_stack.push_back(Frame{placed, {}, {}});
  return true;
}

}  // namespace kiv::json::detail
