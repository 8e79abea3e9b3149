/*
 * Resolves a story name and a variant name to an entry, and stores the variant chosen for it. A
 * name is matched among the listed entries only, and the position found is mapped back to an index
 * into `entries`. The state changes only once a variant has been found.
 */
#include "oskel-tooling/playground_select.h"

#include <vector>

#include "oskel-playground/side_texts.h"
#include "oskel-tooling/playground_run.h"

namespace oskel {

namespace {

std::vector<std::string> listed_names(const PlaygroundState& state) {
  std::vector<std::string> names;
  for (const std::size_t i : state.listed) names.push_back(state.entries[i].name);
  return names;
}

}  // namespace

std::optional<std::size_t> find_listed_entry(const PlaygroundState& state, std::string_view name) {
  const auto found = find_story(listed_names(state), name);
  if (!found) return std::nullopt;
  // With listed = {2, 5}, a match at position 1 is entry 5.
  return state.listed[*found];
}

kiv::Result<std::optional<std::size_t>> select_story_variant(
    PlaygroundState& state, const std::optional<std::string>& name,
    const std::optional<std::string>& variant) {
  std::size_t entry = state.current;
  if (name) {
    const auto found = find_listed_entry(state, *name);
    if (!found) {
      std::string names;
      for (const std::string& listed : listed_names(state))
        names += (names.empty() ? "" : ", ") + listed;
      return kiv::fail(kiv::ErrorKind::invalid_input,
                       "no story " + *name + " in the playground; it has: " + names);
    }
    entry = *found;
  }
  // A name alone is still checked above, but it selects nothing and gives an empty value.
  if (!variant) return std::nullopt;
  if (entry >= state.entries.size())
    return kiv::fail(kiv::ErrorKind::invalid_input, "the playground has no entry");
  auto chosen = find_variant(state.entries[entry], *variant);
  if (!chosen) return std::unexpected(std::move(chosen).error());
  state.entries[entry].selected_variant = *chosen;
  return entry;
}

}  // namespace oskel
