#include "kiv-app/framework_stories.h"

#include <memory>
#include <optional>
#include <string>

#include "kiv-ui/element_style.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/constructors.h"
#include "oskel/virtual_stack.h"

namespace kiv::app {

namespace {

using oskel::Color;
using oskel::Element;

constexpr std::size_t kLongListRows = 10'000;

struct PressLog {
  std::string text;
};

Element story_button(const char* key, const char* name, bool disabled) {
  Element button =
      Element()
          .key(key)
          .size(120, 32)
          .corner_radius(8)
          .background(disabled ? Color{0.85f, 0.85f, 0.85f, 1} : Color{0.2f, 0.45f, 0.9f, 1})
          .label(name)
          .focusable()
          .child(oskel::text_element(name).color(disabled ? Color{0.5f, 0.5f, 0.5f, 1}
                                                          : Color{1, 1, 1, 1}))
          .on_press<PressLog>([name](PressLog& log, oskel::HandlerContext& cx, oskel::Point) {
            if (!log.text.empty()) log.text += ' ';
            log.text += name;
            if (!cx.requests) return;
            oskel::ClipboardContent copy;
            copy.text = kiv::SecretString(log.text);
            cx.requests->clipboard_write = std::move(copy);
          });
  return disabled ? std::move(button).disabled() : std::move(button);
}

class ButtonsStory final : public oskel::Story {
 public:
  oskel::StoryLiveState make_state(oskel::StateRef, std::size_t) override {
    return std::make_shared<PressLog>();
  }
  oskel::StateRef handler_state(oskel::StoryLiveState& live) override {
    return oskel::state_ref(*static_cast<PressLog*>(live.get()));
  }
  Element view(oskel::StoryLiveState&, oskel::Cx&) override {
    return Element()
        .key("buttons")
        .row()
        .gap(16)
        .padding(16)
        .child(story_button("first", "First", false))
        .child(story_button("second", "Second", true))
        .child(story_button("third", "Third", false));
  }
  std::optional<oskel::StageSize> preferred_size() const override {
    return oskel::StageSize{440, 64};
  }
};

// Where the long list stands against its end, as its viewport last told.
struct ListEnd {
  bool at_end = false;
  bool far_from_end = true;
};

// The end of the list shows in a tag over its top right corner: "End of
// the list" there, "Near the end" within a screen of it.
std::optional<Element> end_tag(const ListEnd& end) {
  if (end.far_from_end && !end.at_end) return std::nullopt;
  return Element()
      .key("long-list-end")
      .absolute(std::nullopt, 8, 16, std::nullopt)
      .padding(6)
      .corner_radius(6)
      .background(Color{0.2f, 0.45f, 0.9f, 1})
      .child(oskel::text_element(end.at_end ? "End of the list" : "Near the end")
                 .color(Color{1, 1, 1, 1}));
}

class LongListStory final : public oskel::Story {
 public:
  oskel::StoryLiveState make_state(oskel::StateRef, std::size_t) override {
    return std::make_shared<ListEnd>();
  }
  oskel::StateRef handler_state(oskel::StoryLiveState& live) override {
    return oskel::state_ref(*static_cast<ListEnd*>(live.get()));
  }
  Element view(oskel::StoryLiveState& live, oskel::Cx&) override {
    const ListEnd& end = *static_cast<const ListEnd*>(live.get());
    oskel::VirtualRowSource rows;
    rows.count = kLongListRows;
    rows.key = [](std::size_t i) { return "row" + std::to_string(i); };
    // The stage is drawn on the default light theme: its wash keeps a
    // selection of the rows visible.
    const oskel::Color wash =
        kiv::ui::selection_wash(kiv::ui::palette_by_theme_name("paper", "amber", false, 50));
    rows.build = [wash](std::size_t i) {
      return Element().height(24).fill_width().padding(4).child(
          oskel::text_element("Row " + std::to_string(i))
              .key("text")
              .selectable()
              .selection_color(wash));
    };
    rows.version = 1;
    Element list = Element()
                       .key("long-list")
                       .fill()
                       .column()
                       .scroll()
                       .on_scroll_end<ListEnd>([](ListEnd& e, bool at_end) { e.at_end = at_end; })
                       .on_scroll_away<ListEnd>([](ListEnd& e, bool far) { e.far_from_end = far; })
                       .child(Element()
                                  .key("rows")
                                  .column()
                                  .fill_width()
                                  .growth(oskel::GrowthSpec{})
                                  .virtual_rows(24, std::move(rows))
                                  .selection_root());
    return Element().key("long-list-stage").fill().child(std::move(list)).push_child(end_tag(end));
  }
};

}  // namespace

std::vector<oskel::PlaygroundStory> framework_stories() {
  return {oskel::object_story("Framework/Buttons", std::make_shared<ButtonsStory>()),
          oskel::object_story("Framework/Long list", std::make_shared<LongListStory>())};
}

}  // namespace kiv::app
