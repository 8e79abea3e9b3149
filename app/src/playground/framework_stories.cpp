#include "kiv-app/framework_stories.h"

#include <algorithm>
#include <array>
#include <cmath>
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

constexpr float kLongListRowHeight = 24;
// The row a ring follows on screen as the list scrolls, without a commit.
constexpr std::size_t kFollowedRow = 5;

// Where the long list stands, as its viewport last told: against its end,
// its scroll offset and the height it was painted at.
struct ListEnd {
  bool at_end = false;
  bool far_from_end = true;
  float offset = 0;
  float painted_height = 0;
  std::array<float, 4> painted{};  // the list viewport's painted rectangle
  // Where the followed row was painted last; the ring is drawn there.
  std::shared_ptr<oskel::LiveSignal> followed_row = oskel::LiveSignal::make();
};

// "Rows 0–24 of 10000", over the list's bottom right corner: the rows the
// viewport shows, from its offset and the height it was painted at; its
// shadow shows once the list has moved.
Element range_tag(const ListEnd& end, float scale) {
  const auto first = static_cast<std::size_t>(std::max(0.0f, end.offset) / kLongListRowHeight);
  const auto shown = static_cast<std::size_t>(
      std::ceil(std::max(0.0f, end.painted_height / scale) / kLongListRowHeight));
  const std::size_t last = std::min(kLongListRows, first + std::max<std::size_t>(shown, 1)) - 1;
  Element tag =
      Element()
          .key("long-list-header")
          .absolute(std::nullopt, std::nullopt, 16, 8)
          .padding(6)
          .corner_radius(6)
          .background(Color{0.93f, 0.94f, 0.96f, 1})
          .child(oskel::text_element("Rows " + std::to_string(first) + "\u2013" +
                                     std::to_string(last) + " of " + std::to_string(kLongListRows))
                     .key("long-list-range")
                     .color(Color{0.1f, 0.1f, 0.12f, 1}));
  if (end.offset <= 0) return tag;
  return std::move(tag).shadow(
      oskel::BoxShadow{.x = 0, .y = 2, .blur = 6, .spread = 0, .color = Color{0, 0, 0, 0.25f}});
}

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
  Element view(oskel::StoryLiveState& live, oskel::Cx& cx) override {
    const ListEnd& end = *static_cast<const ListEnd*>(live.get());
    // Paint reads and live rectangles come in pixels.
    const float scale = cx.scale > 0 ? cx.scale : 1.0f;
    oskel::VirtualRowSource rows;
    rows.count = kLongListRows;
    rows.key = [](std::size_t i) { return "row" + std::to_string(i); };
    // The stage is drawn on the default light theme: its wash keeps a
    // selection of the rows visible.
    const oskel::Color wash =
        kiv::ui::selection_wash(kiv::ui::palette_by_theme_name("paper", "amber", false, 50));
    rows.build = [wash, followed = end.followed_row](std::size_t i) {
      Element row = Element()
                        .height(kLongListRowHeight)
                        .fill_width()
                        .padding(4)
                        .child(oskel::text_element("Row " + std::to_string(i))
                                   .key("text")
                                   .selectable()
                                   .selection_color(wash));
      if (i != kFollowedRow) return row;
      return std::move(row).live_rect(followed);
    };
    rows.version = 1;
    Element list = Element()
                       .key("long-list")
                       .fill()
                       .column()
                       .scroll()
                       .on_scroll_end<ListEnd>([](ListEnd& e, bool at_end) { e.at_end = at_end; })
                       .on_scroll_away<ListEnd>([](ListEnd& e, bool far) { e.far_from_end = far; })
                       .on_scroll<ListEnd>(
                           [](ListEnd& e, const std::array<float, 4>& at) { e.offset = at[1]; })
                       .on_paint_read<ListEnd>([](ListEnd& e, oskel::HandlerContext&,
                                                  const std::array<float, 4>& painted) {
                         e.painted = painted;
                         e.painted_height = painted[3];
                       })
                       .child(Element()
                                  .key("rows")
                                  .column()
                                  .fill_width()
                                  .growth(oskel::GrowthSpec{})
                                  .virtual_rows(24, std::move(rows))
                                  .selection_root());
    const auto first = static_cast<std::size_t>(std::max(0.0f, end.offset) / kLongListRowHeight);
    const bool followed_shown =
        first <= kFollowedRow && end.painted_height > 0 &&
        (kFollowedRow - first) * kLongListRowHeight < end.painted_height / scale;
    Element stage = Element()
                        .key("long-list-stage")
                        .fill()
                        .child(std::move(list))
                        .push_child(end_tag(end))
                        .child(range_tag(end, scale));
    const oskel::LiveValue row = end.followed_row->load();
    if (!followed_shown || !(row.v[2] > 0)) return stage;
    // A ring where the followed row was painted, placed from the list's own
    // painted corner: it moves with the row as the list scrolls.
    const float left = (row.v[0] - end.painted[0]) / scale;
    const float top = (row.v[1] - end.painted[1]) / scale;
    return std::move(stage).child(Element()
                                      .key("long-list-follow")
                                      .absolute(left, top, std::nullopt, std::nullopt)
                                      .size(row.v[2] / scale, row.v[3] / scale)
                                      .border(Color{0.9f, 0.3f, 0.2f, 1}, 2));
  }
};

}  // namespace

std::vector<oskel::PlaygroundStory> framework_stories() {
  return {oskel::object_story("Framework/Buttons", std::make_shared<ButtonsStory>()),
          oskel::object_story("Framework/Long list", std::make_shared<LongListStory>())};
}

}  // namespace kiv::app
