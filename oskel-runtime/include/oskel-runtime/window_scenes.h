#pragma once
// Scenes: named functions that put a window's application state into a
// prepared state, so the tooling can show a window as a scene. A scene name
// that matches none ends the program with status 2 and the list of names.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oskel {

template <class State>
struct SceneEntry {
  std::string name;
  std::function<State(State)> apply;
};

// "no scene X; scenes: a, b" (names in list order; nothing after "; scenes: "
// for an empty list).
std::string missing_scene_message(const std::vector<std::string_view>& names,
                                  std::string_view wanted);

// Without a name the state stays; otherwise the first entry whose name
// matches byte for byte changes it. No match: the message on standard
// error and exit status 2.
template <class State>
State scene_pick(const std::vector<SceneEntry<State>>& scenes, State state,
                 std::optional<std::string_view> name) {
  if (!name) return state;
  std::vector<std::string_view> names;
  for (const SceneEntry<State>& entry : scenes) {
    if (entry.name == *name) return entry.apply(std::move(state));
    names.push_back(entry.name);
  }
  const std::string message = missing_scene_message(names, *name);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(2);
}

}  // namespace oskel
