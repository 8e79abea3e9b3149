/*
 * Shows a pop-up menu in a borderless window of its own and reports which item was picked. open
 * builds the window, surface and renderer; after that window_event drives everything, with pointer
 * and key input changing the highlight, opening or leaving submenus, or setting an answer.
 * Submenus don't get windows: the levels form a stack, the last one is shown, and fit_window must
 * run whenever that level changes because the window takes its size. The host never closes itself;
 * the owner polls answered or take_answer.
 */
#include "oskel-app/popup_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "oskel-app/runtime_frames.h"
#include "oskel-render/renderer.h"
#include "oskel-runtime/frame_render.h"
#include "oskel/constructors.h"
#include "oskel/controls.h"

namespace oskel {

namespace win = kiv::window;
namespace gpu = kiv::gpu;

namespace {

// The menu's rows are laid out on a canvas this large to learn their size.
constexpr float kMeasureCanvas = 4000;

// State behind menu_view. levels must never be empty, since the view and the input handlers read
// its back element unchecked.
struct MenuState {
  std::vector<PopupLevel> levels;  // the top level first, then open submenus
  float min_width = 0;
  bool dark = true;
};

// Rows are keyed by their index in the shown level. menu_view writes these keys and row_at looks
// them up, so both have to go through this function.
std::string row_key(std::size_t row) {
  return "row-" + std::to_string(row);
}

// Builds the element tree for the last level alone. fit_window finds the result by the key "menu",
// so that key must stay on the element whose size the window should take.
Element menu_view(Cx&, const MenuState& state, WindowAppearance) {
  const PopupLevel& level = state.levels.back();
  const Color text = state.dark ? Color{0.93f, 0.93f, 0.95f, 1} : Color{0.1f, 0.1f, 0.12f, 1};
  const Color faint = state.dark ? Color{0.5f, 0.5f, 0.55f, 1} : Color{0.6f, 0.6f, 0.64f, 1};
  const Color face = state.dark ? Color{0.13f, 0.13f, 0.16f, 1} : Color{0.98f, 0.98f, 0.99f, 1};
  const Color edge = state.dark ? Color{0.3f, 0.3f, 0.36f, 1} : Color{0.78f, 0.78f, 0.82f, 1};
  const Color accent{0.2f, 0.4f, 0.9f, 1};
  Element menu =
      Element().key("menu").column().padding(4).background(face).border(edge, 1).min_width(
          std::max(state.min_width, 140.0f));
  for (std::size_t row = 0; row < level.menu.items.size(); ++row) {
    const auto& value = level.menu.items[row].value;
    // A separator keeps its index and key like any other row, so row numbers always match
    // positions in items.
    if (std::holds_alternative<PopupMenuItem::Separator>(value)) {
      menu = std::move(menu).child(Element()
                                       .key(row_key(row))
                                       .padding_y(4)
                                       .child(Element().height(1).fill_width().background(edge)));
      continue;
    }
    // An empty highlight equals no row, so nothing is lit then.
    const bool lit = level.highlight == row;
    const auto* item = std::get_if<PopupMenuItem::Item>(&value);
    // Submenu rows have no enabled flag here and count as enabled.
    const bool enabled = !item || item->enabled;
    // The box is present even when unchecked, so all titles start at the same x.
    Element mark = Element().size(8, 8).radius(2);
    if (item && item->checked) mark = std::move(mark).background(lit ? Color{1, 1, 1, 1} : text);
    const std::string& title = item ? item->title : std::get<PopupMenuItem::Submenu>(value).title;
    Element line = Element()
                       .key(row_key(row))
                       .row()
                       .height(26)
                       .padding_x(8)
                       .gap(8)
                       .radius(4)
                       .align_items(AlignKeyword::center)
                       .child(std::move(mark))
                       .child(text_element(title).single_line().grow(1).color(
                           lit ? Color{1, 1, 1, 1} : (enabled ? text : faint)));
    if (item && item->key)
      line = std::move(line).child(
          text_element(shortcut_label(*item->key)).color(lit ? Color{1, 1, 1, 1} : faint));
    if (!item)
      line = std::move(line).child(text_element(">").color(lit ? Color{1, 1, 1, 1} : faint));
    if (lit) line = std::move(line).background(accent);
    menu = std::move(menu).child(std::move(line));
  }
  // Content-sized: the window takes the menu's size.
  return Element().key("root").fill().row().align_items(AlignKeyword::start).child(std::move(menu));
}

// Linear search that skips taken nodes. The pointer leads into the core's tree, so it shouldn't be
// kept past the next frame tick.
const RetainedNode* keyed_node(const WindowRuntimeCore& core, const std::string& key) {
  for (const RetainedNode& node : core.tree.nodes)
    if (!node.taken && node.key == key) return &node;
  return nullptr;
}

}  // namespace

// Separators, disabled items and rows past the end can't be chosen. Key movement, hovering and
// activation all share this rule.
bool popup_row_choosable(const PopupMenu& menu, std::size_t row) {
  if (row >= menu.items.size()) return false;
  const auto& value = menu.items[row].value;
  if (const auto* item = std::get_if<PopupMenuItem::Item>(&value)) return item->enabled;
  return std::holds_alternative<PopupMenuItem::Submenu>(value);
}

// Steps to the next choosable row and wraps at the ends. With three rows of which row 1 is a
// separator, Down from 0 skips to 2, and Down from 2 returns to 0. Only the sign of step matters.
std::optional<std::size_t> popup_next_row(const PopupMenu& menu, std::optional<std::size_t> from,
                                          int step) {
  const std::size_t count = menu.items.size();
  if (count == 0) return std::nullopt;
  // Without a highlight, Down starts at the top and Up at the bottom.
  std::size_t at = from ? *from : (step > 0 ? count - 1 : 0);
  // As many tries as rows bring the search back to its start, so a lone choosable row finds itself
  // again and a menu without any ends with nothing.
  for (std::size_t tried = 0; tried < count; ++tried) {
    // Adding count before taking 1 keeps the unsigned index from wrapping below zero: from row 0
    // of 3, Up gives (0 + 3 - 1) % 3 = 2.
    at = step > 0 ? (at + 1) % count : (at + count - 1) % count;
    if (popup_row_choosable(menu, at)) return at;
  }
  return std::nullopt;
}

struct PopupHost::Parts {
  std::shared_ptr<GpuContext> gpu;
  std::shared_ptr<win::Window> window;
  std::shared_ptr<gpu::Surface> surface;
  gpu::SurfaceConfiguration config;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<RuntimeFrames<MenuState>> frames;
  float scale = 1;
  win::LogicalSize size;                         // the menu's, in logical points
  win::PhysicalPosition origin;                  // where the top level was placed
  win::PhysicalPosition screen_min, screen_max;  // the owner's monitor
  // The negative start counts as outside, so a press before any pointer movement dismisses the
  // menu.
  std::array<float, 2> pointer{-1, -1};          // logical, in the menu
  bool pressed_inside = false;
  // Two levels of optional tell three cases apart: empty means no answer yet, a value holding an
  // empty optional means cancelled, and a value holding a string is the id of the chosen item.
  std::optional<std::optional<std::string>> answer;
};

// Any failure returns before a host exists, and the parts made so far are released with the unique
// pointer. On success the window is already sized, placed and visible.
kiv::Result<std::unique_ptr<PopupHost>> PopupHost::open(win::EventLoop& loop,
                                                        const PopupOwner& owner, PopupMenu menu,
                                                        const PopupPlacement& placement) {
  if (!owner.window || !owner.gpu)
    return kiv::fail(kiv::ErrorKind::unsupported, "pop-up menus need a window to hang from");
  auto parts = std::make_unique<Parts>();
  parts->gpu = owner.gpu;
  // Scales below 1 are raised to 1. The value is read once here and used for all later conversions
  // between pixels and points.
  parts->scale = static_cast<float>(std::max(owner.window->scale_factor(), 1.0));

  MenuState state;
  state.levels.push_back({std::move(menu), std::nullopt});
  state.min_width = placement.min_width;
  state.dark = owner.dark;
  if (placement.highlight_id) {
    const auto& items = state.levels.front().menu.items;
    // The search doesn't stop at a match, so of several items with the same id the last is
    // highlighted. Submenus aren't searched.
    for (std::size_t row = 0; row < items.size(); ++row) {
      const auto* item = std::get_if<PopupMenuItem::Item>(&items[row].value);
      if (item && item->id == *placement.highlight_id) state.levels.front().highlight = row;
    }
  }
  parts->frames = make_runtime_frames<MenuState>("Inter", std::move(state), &menu_view);

  const auto inner = owner.window->inner_position().value_or(win::PhysicalPosition{});
  // The placement is in logical points from the owner's inner corner. With that corner at 100, a
  // placement of 20.5 and a scale of 2, the origin is 100 + 41 = 141.
  parts->origin = {inner.x + static_cast<int32_t>(std::lround(placement.x * parts->scale)),
                   inner.y + static_cast<int32_t>(std::lround(placement.y * parts->scale))};
  if (auto monitor = owner.window->current_monitor()) {
    parts->screen_min = monitor->position;
    parts->screen_max = {monitor->position.x + static_cast<int32_t>(monitor->size.width),
                         monitor->position.y + static_cast<int32_t>(monitor->size.height)};
  } else {
    parts->screen_max = {32767, 32767};
  }

  win::WindowAttributes attributes;
  attributes.title = "menu";
  attributes.popup = true;
  attributes.decorations = false;
  attributes.resizable = false;
  // The window stays hidden until fit_window has replaced the provisional 100 by 100 size, so the
  // menu doesn't appear at the wrong size first.
  attributes.visible = false;
  attributes.active = false;
  attributes.inner_size = win::LogicalSize{100, 100};
  attributes.position = parts->origin;
  // Wayland places the menu itself, at the point of its owner.
  if (loop.backend() == win::Backend::wayland) {
    // The anchor is given in the owner's logical points, so the computed desktop position is
    // dropped.
    attributes.position.reset();
    attributes.popup_parent = owner.window->id();
    attributes.popup_anchor = win::LogicalPosition{placement.x, placement.y};
  }
  auto created = loop.create_window(attributes);
  if (!created) return kiv::fail(created.error().kind, created.error().message);
  parts->window = std::move(*created);
  auto surface = make_window_surface(*parts->gpu->instance, *parts->window);
  if (!surface) return kiv::fail(surface.error().kind, surface.error().message);
  parts->surface = std::move(*surface);
  auto caps = parts->gpu->adapter->surface_capabilities(*parts->surface);
  if (!caps || caps->formats.empty() || !parts->gpu->adapter->can_present(*parts->surface))
    return kiv::fail(kiv::ErrorKind::unsupported, "the GPU adapter can't present to the menu");
  // The first format is the fallback; the loop replaces it with the first sRGB one, if there is
  // any.
  parts->config.format = caps->formats.front();
  for (gpu::TextureFormat format : caps->formats) {
    if (gpu::format_is_srgb(format)) {
      parts->config.format = format;
      break;
    }
  }
  parts->config.usage = gpu::TextureUsage::RenderAttachment;
  parts->config.alpha_mode = gpu::CompositeAlphaMode::Opaque;
  parts->renderer = Renderer::create(parts->gpu->device, parts->config.format, false);

  std::unique_ptr<PopupHost> host(new PopupHost(std::move(parts)));
  // This also configures the surface for the first time, so it has to come before the first draw.
  host->fit_window();
  host->m_parts->window->set_visible(true);
  host->m_parts->window->request_redraw();
  return host;
}

PopupHost::PopupHost(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}

PopupHost::~PopupHost() {
  // The surface goes before the window it was made from.
  if (m_parts) m_parts->surface.reset();
}

win::WindowId PopupHost::window_id() const {
  return m_parts->window->id();
}

// Hands the answer over once; afterwards answered is false again until a new answer is set.
std::optional<std::optional<std::string>> PopupHost::take_answer() {
  return std::exchange(m_parts->answer, std::nullopt);
}

bool PopupHost::answered() const {
  return m_parts->answer.has_value();
}

void PopupHost::cancel() {
  // The first answer stands, so a window destroyed after a choice doesn't turn that choice into a
  // cancellation. emplace is needed because assigning nullopt would clear the outer optional and
  // leave no answer at all.
  if (!m_parts->answer) m_parts->answer.emplace(std::nullopt);
}

// Lays the shown level out to learn its size, then sizes and places the
// window so that all of it is on the owner's monitor.
void PopupHost::fit_window() {
  Parts& p = *m_parts;
  // Measuring on the large canvas keeps the window's current size from squeezing the menu. The
  // tick has to follow, since it produces the rectangles read below.
  p.frames->window_resized(p.scale, kMeasureCanvas, kMeasureCanvas);
  p.frames->frame_tick(0, 0);
  const RetainedNode* menu = keyed_node(p.frames->core(), "menu");
  const float width = menu ? std::max(menu->window_rect[2] - menu->window_rect[0], 1.0f) : 100;
  const float height = menu ? std::max(menu->window_rect[3] - menu->window_rect[1], 1.0f) : 100;
  p.size = {width, height};
  // The runtime gets the real size back; the tick in draw then lays the menu out in it.
  p.frames->window_resized(p.scale, width, height);
  // Rounding up keeps the last partial pixel: a width of 140.5 at scale 1.25 is 175.625, so 176.
  const auto w = static_cast<int32_t>(std::ceil(width * p.scale));
  const auto h = static_cast<int32_t>(std::ceil(height * p.scale));
  // Works on a copy, so a shift made for one level doesn't carry over to the next one shown.
  win::PhysicalPosition at = p.origin;
  // An origin at 1800 with a menu 200 wide on a monitor ending at 1920 moves back to 1720. The
  // lower bound is applied last, so a menu larger than the monitor keeps its top left corner in
  // view.
  at.x = std::max(std::min(at.x, p.screen_max.x - w), p.screen_min.x);
  at.y = std::max(std::min(at.y, p.screen_max.y - h), p.screen_min.y);
  p.window->request_inner_size(
      win::PhysicalSize{static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
  p.window->set_outer_position(at);
  // The surface is configured to the same pixel size that was requested for the window.
  p.config.width = static_cast<uint32_t>(w);
  p.config.height = static_cast<uint32_t>(h);
  (void)p.surface->configure(p.gpu->device, p.config);
  p.window->request_redraw();
}

void PopupHost::draw() {
  Parts& p = *m_parts;
  p.frames->set_frame_instant(std::chrono::steady_clock::now());
  // The tick comes before the paint list is read, so a changed highlight or level shows in this
  // very frame.
  p.frames->frame_tick(0, 1.0 / 60);
  auto texture = p.surface->get_current_texture();
  if (!texture) {
    // Outdated after a resize: configure again and draw on the next turn.
    (void)p.surface->configure(p.gpu->device, p.config);
    p.window->request_redraw();
    return;
  }
  p.renderer->render_layers(p.frames->glyph_pages(), p.frames->paint_list().instances,
                            texture->texture->width(), texture->texture->height());
  auto encoder = p.gpu->device->create_command_encoder("menu");
  p.renderer->render_frame(*encoder, texture->texture->create_view(), p.frames->clear_color());
  p.renderer->submit_frame(std::move(encoder));
  note_held_layers(p.frames->core(), *p.renderer);
  p.window->pre_present_notify();
  if (!p.surface->present(*texture)) {
    (void)p.surface->configure(p.gpu->device, p.config);
    p.window->request_redraw();
  }
}

// Tests a logical point against the rectangles of the last layout. Separators and disabled rows
// are returned too, so callers have to check popup_row_choosable.
std::optional<std::size_t> PopupHost::row_at(float x, float y) const {
  const Parts& p = *m_parts;
  const PopupLevel& level = p.frames->state().levels.back();
  for (std::size_t row = 0; row < level.menu.items.size(); ++row) {
    const RetainedNode* node = keyed_node(p.frames->core(), row_key(row));
    if (!node) continue;
    const auto& r = node->window_rect;
    // The right and bottom edges are excluded, so a point on the border of two touching rows
    // belongs to just one.
    if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return row;
  }
  return std::nullopt;
}

void PopupHost::activate(std::size_t row) {
  Parts& p = *m_parts;
  auto& levels = p.frames->state().levels;
  const PopupMenu& menu = levels.back().menu;
  // Callers may pass any row, such as a separator under the pointer or a disabled item highlighted
  // by its id.
  if (!popup_row_choosable(menu, row)) return;
  const auto& value = menu.items[row].value;
  if (const auto* item = std::get_if<PopupMenuItem::Item>(&value)) {
    // Choosing only records the id; the window stays up until the owner acts on it.
    p.answer.emplace(item->id);
    return;
  }
  const auto& sub = std::get<PopupMenuItem::Submenu>(value);
  if (!sub.menu) return;
  // The submenu takes the window's place, beside the row that opened it.
  levels.back().highlight = row;
  // Copied before the push, because sub, value and menu all refer into levels, whose storage
  // push_back may move. None of them may be used after it.
  PopupMenu inner = *sub.menu;
  levels.push_back({std::move(inner), std::nullopt});
  // The submenu opens with its first choosable row highlighted, so Enter works straight away.
  levels.back().highlight = popup_next_row(levels.back().menu, std::nullopt, 1);
  p.frames->mark_dirty();
  fit_window();
}

void PopupHost::key(const win::KeyEvent& event) {
  if (!event.pressed || event.logical_key.kind != win::LogicalKey::Kind::named) return;
  Parts& p = *m_parts;
  auto& levels = p.frames->state().levels;
  // This reference dies when activate or pop_back changes the stack, so the cases below must not
  // touch it after such a call.
  PopupLevel& level = levels.back();
  switch (event.logical_key.named) {
    case win::NamedKey::ArrowDown:
    case win::NamedKey::ArrowUp:
      level.highlight =
          popup_next_row(level.menu, level.highlight,
                         event.logical_key.named == win::NamedKey::ArrowDown ? 1 : -1);
      p.frames->mark_dirty();
      p.window->request_redraw();
      break;
    case win::NamedKey::Enter:
    case win::NamedKey::Space:
    case win::NamedKey::ArrowRight:
      if (level.highlight) {
        const bool submenu = std::holds_alternative<PopupMenuItem::Submenu>(
            level.menu.items[*level.highlight].value);
        // Right only opens submenus; on a plain item it does nothing, while Enter and Space choose
        // it.
        if (submenu || event.logical_key.named != win::NamedKey::ArrowRight)
          activate(*level.highlight);
      }
      break;
    case win::NamedKey::ArrowLeft:
    case win::NamedKey::Backspace:
      // The top level is never popped, so Left and Backspace do nothing there and don't dismiss
      // the menu.
      if (levels.size() > 1) {
        levels.pop_back();
        p.frames->mark_dirty();
        // The window still has the submenu's size, so it is fitted again to the parent, whose
        // highlight marks the row that had opened it.
        fit_window();
      }
      break;
    case win::NamedKey::Escape:
      cancel();
      break;
    default:
      break;
  }
}

// Takes the event by mutable reference because typed text is wiped from it after the key is
// handled.
void PopupHost::window_event(win::WindowEventData& event) {
  Parts& p = *m_parts;
  if (auto* moved = std::get_if<win::CursorMoved>(&event)) {
    p.pointer = {static_cast<float>(moved->x) / p.scale, static_cast<float>(moved->y) / p.scale};
    const auto row = row_at(p.pointer[0], p.pointer[1]);
    PopupLevel& level = p.frames->state().levels.back();
    // Moving over a separator, a disabled row or the padding keeps the previous highlight, and a
    // redraw is asked for only when the highlight changes.
    if (row && popup_row_choosable(level.menu, *row) && level.highlight != row) {
      level.highlight = row;
      p.frames->mark_dirty();
      p.window->request_redraw();
    }
  } else if (auto* button = std::get_if<win::MouseInput>(&event)) {
    // Uses the position of the last move, as button events carry none, and the menu's logical size
    // rather than the window's pixels.
    const bool inside = p.pointer[0] >= 0 && p.pointer[1] >= 0 && p.pointer[0] < p.size.width &&
                        p.pointer[1] < p.size.height;
    if (button->pressed) {
      // The grab reports presses anywhere on the screen; outside the menu
      // they dismiss it.
      if (!inside) return cancel();
      // Any button sets this. The release clears it even when it falls outside the rows, so such a
      // press picks nothing and leaves nothing behind.
      p.pressed_inside = true;
    } else if (std::exchange(p.pressed_inside, false)) {
      // Only a press that began in the menu picks on release, so the
      // release of the press that opened the menu picks nothing.
      if (const auto row = row_at(p.pointer[0], p.pointer[1])) activate(*row);
    }
  } else if (auto* input = std::get_if<win::KeyboardInput>(&event)) {
    key(input->event);
    // The menu reads named keys only; typed text is not kept.
    if (input->event.text) input->event.text->assign(input->event.text->size(), '\0');
    input->event.text.reset();
  } else if (std::holds_alternative<win::RedrawRequested>(event)) {
    draw();
  } else if (std::holds_alternative<win::CloseRequested>(event) ||
             std::holds_alternative<win::Destroyed>(event)) {
    // Losing the window counts as dismissal, so an owner waiting for an answer still gets one.
    cancel();
  }
}

}  // namespace oskel
