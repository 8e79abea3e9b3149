#include "oskel-runtime/virtual_row_text.h"

#include "commit/element_path.h"
#include "oskel-layout/layout_style.h"
#include "oskel-text/text_transform.h"
#include "oskel/element.h"

namespace oskel {
namespace {

struct RowWalk {
  const std::string& list_path;
  const std::string& row_key;
  uint64_t row_index;
  std::vector<VirtualRowText>& out;
  std::vector<VirtualRowHandler>* handlers = nullptr;
  uint64_t ordinal = 0;
};

// A selection reads the row's texts as they would be shown: a case
// transform is applied to a copy, so the row's own element stays as built
// and its offsets agree with the ones the realised row gives.
Rc<ElementText> shown_form(const Rc<ElementText>& text) {
  if (text->transform == TextTransform::None || text->source) return text;
  Rc<ElementText> copy = make_rc<ElementText>(*text);
  merge_span_boundaries(element_text_make_mut(copy));
  return copy;
}

bool lays_out_in_a_row(const Element& e) {
  const kiv::flex::Style engine = layout_style_expand(e.style);
  return engine.display == kiv::flex::Display::flex &&
         (engine.flex_direction == kiv::flex::FlexDirection::row ||
          engine.flex_direction == kiv::flex::FlexDirection::row_reverse);
}

void walk(RowWalk& w, const Element& e, const std::string& in_row, const std::string& path,
          const std::optional<std::string>& root) {
  const size_t entry = w.out.size();
  // A disabled element cannot be selected, nor can anything inside it.
  if (e.props && e.props->disabled) return;
  if (w.handlers && e.props && e.props->on_copy) w.handlers->push_back({path, e.props->on_copy});
  const bool selectable = e.text && e.text->selectable && !e.text->secure && !e.edit_binding;
  if (selectable) {
    VirtualRowText r;
    r.text = shown_form(e.text);
    r.list_path = w.list_path;
    r.row_key = w.row_key;
    r.in_row_path = in_row;
    r.path = path;
    r.element_key = e.key_text;
    r.root_path = root;
    r.row_index = w.row_index;
    r.ordinal = w.ordinal++;
    w.out.push_back(std::move(r));
  }
  // Texts below a selection root belong to it.
  const std::optional<std::string>& below =
      e.props && e.props->selection_root ? std::optional<std::string>(path) : root;
  const bool in_a_row = lays_out_in_a_row(e);
  uint64_t index = 0;
  auto child = [&](const Element& c) {
    const size_t before = w.out.size();
    walk(w, c, child_path(in_row, c.key_text, index), child_path(path, c.key_text, index), below);
    // In a line, a child's first text goes on after a text the line already
    // holds; the line's first text starts a line of its own, after an icon
    // or under a heading alike.
    if (in_a_row && before > entry && w.out.size() > before) w.out[before].same_line = true;
    ++index;
  };
  if (e.shared_children)
    for (const Element& c : *e.shared_children) child(c);
  for (const Element& c : e.children) child(c);
}

}  // namespace

void append_row_texts(const Element& row, const std::string& list_path, const std::string& row_key,
                      uint64_t row_index, const std::optional<std::string>& root_path,
                      std::vector<VirtualRowText>& out) {
  RowWalk w{list_path, row_key, row_index, out};
  walk(w, row, std::string(), child_path(list_path, row_key, 0), root_path);
}

void append_row_records(const Element& row, const std::string& list_path,
                        const std::string& row_key, uint64_t row_index,
                        const std::optional<std::string>& root_path, bool inert,
                        std::vector<VirtualRowText>& texts,
                        std::vector<VirtualRowHandler>& handlers) {
  if (inert) return;
  RowWalk w{list_path, row_key, row_index, texts, &handlers};
  walk(w, row, std::string(), child_path(list_path, row_key, 0), root_path);
}

}  // namespace oskel
