#pragma once
// A hub fixture whose tree is painted, so that pointer routing finds what
// the user would see, and helpers to read back the queued records.

#include <string>
#include <vector>

#include "hub_fixture.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pointer_routing.h"

namespace oskel {

struct PointerFixture : HubFixture {
  void show(std::function<Element(Cx&)> view) {
    commit(std::move(view));
    build_paint(core());
  }
  void at(double t) { core().frame.fallback_frame_time = t; }
  void click(float x, float y) {
    pointer_press(core(), x, y);
    pointer_release_entry(core(), x, y);
  }

  // The pending records as short texts ("press b", "drag Up b 1"), taken.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const InputRecord& r : core().pending_input) out.push_back(describe(r));
    core().pending_input.clear();
    return out;
  }

  // The same without the hover target's records, which a press makes too
  // when no paint has seen the pointer there yet.
  std::vector<std::string> take_actions() {
    std::vector<std::string> out = take();
    std::erase_if(out, [](const std::string& s) { return s.starts_with("hover "); });
    return out;
  }

  static std::string describe(const InputRecord& r) {
    if (const auto* p = std::get_if<input::Press>(&r.payload)) return "press " + p->key;
    if (const auto* p = std::get_if<input::DoublePress>(&r.payload)) return "double " + p->key;
    if (const auto* p = std::get_if<input::Link>(&r.payload))
      return "link " + p->key + " " + std::to_string(p->link);
    if (const auto* p = std::get_if<input::Drag>(&r.payload)) {
      static constexpr const char* kPhase[] = {"Down", "Move", "Up"};
      return std::string("drag ") + kPhase[static_cast<int>(p->data.phase)] + " " + p->key + " " +
             std::to_string(p->data.ended_without_release);
    }
    if (const auto* p = std::get_if<input::HoverChange>(&r.payload))
      return std::string(p->hovered ? "enter " : "leave ") + p->key;
    if (const auto* p = std::get_if<input::Hover>(&r.payload)) return "hover " + p->key;
    if (const auto* p = std::get_if<input::DragStart>(&r.payload)) return "drag-start " + p->key;
    if (const auto* p = std::get_if<input::DragEnd>(&r.payload))
      return "drag-end " + p->key + " " + std::to_string(static_cast<int>(p->outcome));
    if (std::holds_alternative<input::ClearFocus>(r.payload)) return "clear-focus";
    if (const auto* p = std::get_if<input::FocusKey>(&r.payload)) return "focus " + p->key;
    if (const auto* p = std::get_if<input::PointerFocus>(&r.payload))
      return "pointer-focus " + p->key.value_or("-");
    if (const auto* p = std::get_if<input::SecondaryPress>(&r.payload))
      return "secondary " + p->key;
    if (const auto* p = std::get_if<input::LinkSecondary>(&r.payload))
      return "link-secondary " + p->key + " " + std::to_string(p->link);
    if (const auto* p = std::get_if<input::PointerMove>(&r.payload)) return "move " + p->key;
    return "kind " + std::to_string(static_cast<int>(r.kind()));
  }
};

}  // namespace oskel
