#include "oskel/icon_set.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "icon_drawings.h"

namespace oskel {
namespace {

// Drawings some windows show stroked a little heavier; the name carries the width.
struct Heavier {
  std::string_view base;
  std::string_view width;
};
constexpr std::array<Heavier, 11> kHeavier{{{"lucide-app-window", "2.2"},
                                            {"lucide-check", "2.4"},
                                            {"lucide-folder-open", "2.2"},
                                            {"lucide-keyboard", "2.2"},
                                            {"lucide-mic", "2.2"},
                                            {"lucide-moon", "2.2"},
                                            {"lucide-palette", "2.2"},
                                            {"lucide-shield", "2.2"},
                                            {"lucide-sliders-horizontal", "2.2"},
                                            {"lucide-sun", "2.2"},
                                            {"lucide-x", "2.2"}}};

std::string stroked_markup(std::span<const std::string_view> elements, std::string_view width) {
  std::string out;
  for (std::string_view e : elements) {
    out += '<';
    out += e;
    out += R"( fill="none" stroke="currentColor" stroke-width=")";
    out += width;
    out += R"(" stroke-linecap="round" stroke-linejoin="round"/>)";
  }
  return out;
}

struct IconSet {
  std::vector<std::string> names;
  std::vector<std::string> markups;
  std::vector<Icon> icons;  // sorted by name; views into the two lists above
};

IconSet build_set() {
  IconSet set;
  const size_t count = icon_drawings().size() + kHeavier.size();
  set.names.reserve(count);
  set.markups.reserve(count);
  for (const IconDrawing& d : icon_drawings()) {
    set.names.emplace_back(d.name);
    set.markups.push_back(stroked_markup(d.elements, "2"));
  }
  for (const Heavier& h : kHeavier) {
    const auto it = std::ranges::find(icon_drawings(), h.base, &IconDrawing::name);
    set.names.push_back(std::string(h.base) + "-" + std::string(h.width));
    set.markups.push_back(stroked_markup(it->elements, h.width));
  }
  set.icons.reserve(count);
  for (size_t i = 0; i < count; ++i) set.icons.push_back({set.names[i], set.markups[i], 24});
  std::ranges::sort(set.icons, {}, &Icon::name);
  return set;
}

const IconSet& icon_set() {
  static const IconSet set = build_set();
  return set;
}

}  // namespace

std::span<const Icon> builtin_icons() {
  return icon_set().icons;
}

const Icon* find_icon(std::string_view name) {
  const std::vector<Icon>& icons = icon_set().icons;
  const auto it = std::ranges::lower_bound(icons, name, {}, &Icon::name);
  return it != icons.end() && it->name == name ? &*it : nullptr;
}

}  // namespace oskel
