/*
 * Renders a window's current state as one JSON document. The core is the element list from
 * collect_trace_elements, extended with the links and marks inside texts, and each entry becomes
 * an object with video state joined in by path. Window facts, commit warnings, the front popup
 * menu, a pending file dialog, the title and a drawn tooltip are set around it. Numbers that might
 * not be finite mostly pass through small helpers that turn them into null. Everything is read
 * from a const window.
 */
#include "oskel-tooling/tree_dump.h"

#include <cmath>
#include <map>
#include <variant>

#include "oskel-platform/file_dialog.h"
#include "oskel-platform/video_player.h"
#include "oskel-tooling/trace_elements.h"
#include "oskel/color_hex.h"
#include "oskel/key_chord.h"

namespace oskel {

using kiv::json::Json;

// JSON has no NaN or infinity, so those become null. Otherwise 1.2345 with two decimals gives
// 1.23.
Json json_decimals(double value, int decimals) {
  if (!std::isfinite(value)) return nullptr;
  const double factor = std::pow(10.0, decimals);
  return std::round(value * factor) / factor;
}

// Rounds in float arithmetic and widens afterwards, so the result keeps float precision: 0.1f with
// three decimals stays about 0.1000000015, where json_decimals would give 0.1. Swapping one for
// the other changes the dumped digits.
Json json_decimals_f32(float value, int decimals) {
  if (!std::isfinite(value)) return nullptr;
  const float factor = std::pow(10.0f, static_cast<float>(decimals));
  return static_cast<double>(std::round(value * factor) / factor);
}

namespace {

// Keeps full precision, unlike the rounding helpers; used for times and the loop phase.
Json finite_or_null(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

Json rect_json(const std::array<float, 4>& rect) {
  Json out = Json::array();
  for (float v : rect) out.push_back(json_decimals(v, 2));
  return out;
}

// The frame may be null when none has arrived, which makes the size null. A duration of zero or
// less is written as null as well, and an error text appears only in the failed state.
Json media_state_json(const VideoSnapshot& media, const VideoFrame* frame) {
  Json o = Json::object();
  o["kind"] = media.kind;
  o["state"] = media.state;
  o["time"] = json_decimals(media.position, 3);
  o["duration"] = media.duration > 0 ? json_decimals(media.duration, 3) : Json(nullptr);
  o["size"] = frame ? Json::array({frame->width, frame->height}) : Json(nullptr);
  o["rate"] = std::isfinite(media.rate) ? Json(static_cast<double>(media.rate)) : Json(nullptr);
  o["looping"] = media.looping;
  o["muted"] = false;
  if (media.state == "failed" && media.error) o["error"] = *media.error;
  return o;
}

// The players of the elements that show one, by element path.
std::map<std::string, Json> media_map(const WindowRuntimeCore& runtime) {
  std::map<std::string, Json> out;
  for (const RetainedNode& node : runtime.tree.nodes) {
    const ElementExtras* extras = node.appearance.extras ? &*node.appearance.extras : nullptr;
    // If two nodes share a path, the first one that has a player supplies the entry.
    if (!extras || !extras->video || out.contains(node.path)) continue;
    const std::shared_ptr<const VideoFrame> frame = native_surface_latest(*extras->video);
    const std::shared_ptr<VideoPlayer> player = video_player_of(*extras->video);
    if (!player) continue;
    out.emplace(node.path, media_state_json(video_snapshot(*player), frame.get()));
  }
  return out;
}

// The first group of members is present for each element, with null for a missing loop phase. The
// later ones appear only when set or true, so a reader must take an absent member as unset or
// false.
Json element_json(const TraceElement& e) {
  Json o = Json::object();
  o["path"] = e.path;
  o["role"] = e.role;
  o["rect"] = rect_json(e.rect);
  o["opacity"] = json_decimals_f32(e.opacity, 3);
  o["scale"] = json_decimals_f32(e.scale, 4);
  o["blur"] = json_decimals(e.blur, 2);
  o["focusable"] = e.focusable;
  o["focused"] = e.focused;
  o["focusVisible"] = e.focus_visible;
  o["inert"] = e.inert;
  o["loopPhase"] = e.loop_phase ? finite_or_null(*e.loop_phase) : Json(nullptr);
  o["fill"] = color_hex(e.fill);
  if (e.key) o["key"] = *e.key;
  if (e.label) o["label"] = *e.label;
  if (e.text) o["text"] = *e.text;
  // Elements keep their names to themselves; a named mark is known by it.
  if (e.role == "mark" && e.name) o["name"] = *e.name;
  if (e.link_target) o["linkTarget"] = *e.link_target;
  if (e.icon) o["icon"] = *e.icon;
  if (e.color) o["color"] = color_hex(*e.color);
  if (e.help) o["help"] = *e.help;
  if (e.selected) o["selected"] = *e.selected;
  if (e.level) o["level"] = *e.level;
  if (e.expanded) o["expanded"] = *e.expanded;
  if (e.item_selected) o["itemSelected"] = true;
  if (e.secure) o["secure"] = true;
  // A resting element gets no target. One drawn at x 112 and heading for 100 does; differences up
  // to 0.01 are ignored, which is the step the rects are rounded to.
  bool target_differs = false;
  for (int i = 0; i < 4; ++i)
    if (std::fabs(e.target[i] - e.rect[i]) > 0.01f) target_differs = true;
  if (target_differs) o["target"] = rect_json(e.target);
  if (e.moving) o["moving"] = true;
  if (e.exiting) o["exiting"] = true;
  // The threshold is finer than the rounding, so a level of 0.004 is still written, as 0.
  if (e.hover > 0.001f) o["hover"] = json_decimals(e.hover, 2);
  if (e.press > 0.001f) o["press"] = json_decimals(e.press, 2);
  if (e.drag_out) o["dragOut"] = true;
  return o;
}

// The members present tell the kinds apart: an item has "id", a submenu has "submenu" and "menu",
// and whatever remains is a separator.
Json popup_item_json(const PopupMenuItem& item) {
  Json o = Json::object();
  if (const auto* plain = std::get_if<PopupMenuItem::Item>(&item.value)) {
    o["id"] = plain->id;
    o["title"] = plain->title;
    o["enabled"] = plain->enabled;
    o["checked"] = plain->checked;
    if (plain->key) o["keyEquivalent"] = format_key_chord(*plain->key);
    if (plain->symbol) o["symbol"] = *plain->symbol;
  } else if (const auto* sub = std::get_if<PopupMenuItem::Submenu>(&item.value)) {
    o["submenu"] = sub->title;
    // Recurses through popup_menu_json for nested menus; a submenu without a menu gives an empty
    // object, with no "items" member.
    o["menu"] = sub->menu ? popup_menu_json(*sub->menu) : Json::object();
  } else {
    o["separator"] = true;
  }
  return o;
}

}  // namespace

Json popup_menu_json(const PopupMenu& menu) {
  Json o = Json::object();
  Json items = Json::array();
  for (const PopupMenuItem& item : menu.items) items.push_back(popup_item_json(item));
  o["items"] = std::move(items);
  if (menu.selected) o["selected"] = *menu.selected;
  return o;
}

Json dump_element_tree(const RuntimeFramesBase& window, double seconds) {
  const WindowRuntimeCore& runtime = window.core();
  Json doc = Json::object();
  // Two clocks: the caller's time here, and below it the window's own frame clock, the one
  // collect_trace_elements uses for its descriptions.
  doc["t"] = finite_or_null(seconds);
  doc["anim_t"] = finite_or_null(frame_clock_now(runtime));
  doc["viewport"] = Json::array({static_cast<double>(runtime.window.viewport_size[0]),
                                 static_cast<double>(runtime.window.viewport_size[1])});
  doc["scale"] = static_cast<double>(runtime.window.device_scale);
  doc["dark_system"] = window.appearance() == WindowAppearance::dark;
  doc["reduced_motion"] = runtime.window.reduce_motion;
  doc["time_scale"] = static_cast<double>(runtime.moves.time_scale);
  doc["animating"] = window.wants_another_frame();
  Json elements = Json::array();
  // Gathered once before the loop and looked up by path. The parts of a text carry a suffix in
  // their path, so they do not pick up the video of their owner.
  const std::map<std::string, Json> media = media_map(runtime);
  std::vector<TraceElement> listed = collect_trace_elements(runtime);
  // Has to follow the collecting call, since each part is copied from its text's entry. All parts
  // thus come after all ordinary elements.
  append_text_part_elements(runtime, listed);
  for (const TraceElement& e : listed) {
    Json element = element_json(e);
    if (const auto it = media.find(e.path); it != media.end()) element["video"] = it->second;
    elements.push_back(std::move(element));
  }
  doc["elements"] = std::move(elements);
  Json warnings = Json::array();
  if (runtime.tree.commit_warnings)
    for (const std::string& w : *runtime.tree.commit_warnings) warnings.push_back(w);
  doc["warnings"] = std::move(warnings);
  const auto& popups = runtime.hub.popups;
  // Only the front request is written out in full; the rest show up as a number, so three requests
  // give "queued" 2.
  if (!popups.requests.empty()) {
    const PopupMenuRequest& front = popups.requests.front();
    Json menu = popup_menu_json(front.menu);
    menu["open"] = popups.popup_open;
    // The anchor is either a point, written as x and y, or the key of an element.
    if (const auto* point = std::get_if<std::array<float, 2>>(&front.anchor))
      menu["anchor"] = {{"x", static_cast<double>((*point)[0])},
                        {"y", static_cast<double>((*point)[1])}};
    else
      menu["anchor"] = {{"key", std::get<std::string>(front.anchor)}};
    menu["queued"] = static_cast<std::uint64_t>(popups.requests.size() - 1);
    doc["popupMenu"] = std::move(menu);
  }
  if (runtime.hub.pending_dialog)
    doc["fileDialog"] = file_dialog_request_json(*runtime.hub.pending_dialog);
  if (runtime.window.window_title) doc["title"] = *runtime.window.window_title;
  if (const auto& bubble = runtime.input_help.drawn) {
    Json tooltip = Json::object();
    tooltip["text"] = bubble->text;
    tooltip["rect"] = rect_json(bubble->rect);
    doc["tooltip"] = std::move(tooltip);
  }
  return doc;
}

// Adds "placed" only when the caller supplies it; a missing member differs from one that is
// present but null.
Json window_tree_dump(const RuntimeFramesBase& window, double seconds,
                      const std::optional<Json>& placed) {
  Json doc = dump_element_tree(window, seconds);
  if (placed) doc["placed"] = *placed;
  return doc;
}

}  // namespace oskel
