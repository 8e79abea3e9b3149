/*
 * Turns a --crop request into the pixel rectangle to cut from a snapshot. The request picks the
 * elements that may match: the stage subtree for a playground, or the whole list otherwise. The
 * chosen element's rect then goes through element_crop_rect with the scale and frame size. Hidden
 * elements never match, and the first match in list order wins.
 */
#include "oskel-tooling/snapshot_crop.h"

#include "oskel-playground/playground_keys.h"

namespace oskel {

namespace {

bool names(const TraceElement& e, std::string_view name) {
  return (e.key && *e.key == name) || e.path == name;
}

// Walks from the element itself up its parents, so the stage element counts as inside. Indices
// must fall at each step, which bounds the walk by the list length; a parent index that does not
// fall ends it with false.
bool inside_stage(std::span<const TraceElement> elements, std::size_t index) {
  for (std::optional<std::uint32_t> at = static_cast<std::uint32_t>(index); at;) {
    if (*at >= elements.size()) return false;
    const TraceElement& e = elements[*at];
    if (e.key && is_stage_key(*e.key)) return true;
    // Parents come earlier in the list; anything else would loop.
    if (e.parent && *e.parent >= *at) return false;
    at = e.parent;
  }
  return false;
}

kiv::Error crop_error(std::string_view key, std::string_view why) {
  return kiv::Error{kiv::ErrorKind::invalid_input,
                    "--crop " + std::string(key) + ": " + std::string(why)};
}

}  // namespace

// A matching element outside the stage is passed over and the search goes on, so a key used both
// in the window and on the stage resolves to the one on the stage.
std::optional<std::size_t> find_stage_element(std::span<const TraceElement> elements,
                                              std::string_view name) {
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (!elements[i].hidden && names(elements[i], name) && inside_stage(elements, i)) return i;
  return std::nullopt;
}

// An empty optional means the whole frame, and an error means a named element could not be
// cropped. Without a key, only the playground stage narrows the frame.
kiv::Result<std::optional<PixelRect>> choose_snapshot_crop(std::span<const TraceElement> elements,
                                                           const SnapshotCropAsk& ask, float scale,
                                                           std::uint32_t frame_width,
                                                           std::uint32_t frame_height) {
  auto rect_of = [&](const TraceElement& e) {
    return element_crop_rect({e.rect[0], e.rect[1], e.rect[2], e.rect[3]}, scale, frame_width,
                             frame_height);
  };
  const bool stage_only = ask.playground && !ask.whole_window;
  if (stage_only && !ask.crop_key) {
    // The story's stage alone; a playground without one, or with an empty
    // one, still gets its snapshot: the whole frame.
    for (const TraceElement& e : elements)
      if (!e.hidden && e.key && is_stage_key(*e.key)) return rect_of(e);
    return std::nullopt;
  }
  if (!ask.crop_key) return std::nullopt;
  const std::string& key = *ask.crop_key;
  std::optional<std::size_t> found;
  if (stage_only) {
    found = find_stage_element(elements, key);
    if (!found)
      return std::unexpected(crop_error(key,
                                        "no element on the playground's stage has that key or "
                                        "path; --whole-window searches the whole window"));
  } else {
    for (std::size_t i = 0; i < elements.size() && !found; ++i)
      if (!elements[i].hidden && names(elements[i], key)) found = i;
    if (!found) return std::unexpected(crop_error(key, "no element has that key or path"));
  }
  // A named element with no visible pixels is an error here, while the unnamed stage above falls
  // back to the whole frame.
  const auto rect = rect_of(elements[*found]);
  if (!rect) return std::unexpected(crop_error(key, "the element is empty or outside the frame"));
  return rect;
}

}  // namespace oskel
