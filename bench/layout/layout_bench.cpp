// Lays out a note list (a column of lists, each a column of rows holding an
// icon, a wrapping title text and a meta text) and a board of note cards. The tree answers the
// engine from flat node records with compact styles and per-node caches, the way the window's
// layout store does. Cold clears every cache first; warm repeats an unchanged layout; one-leaf
// changes one title and lays out again.
//
// GridCold lays out a board of note cards in grids that fit as many 160 pt
// columns as the width allows, in the engine's own tree.
//
// Wall-clock times on a shared machine are noisy; instruction counts are not:
//   valgrind --tool=callgrind --toggle-collect='kiv::flex::compute_root_layout(*'
//     bench_layout --benchmark_filter=BM_LayoutCold/10000 --benchmark_min_time=2
// (one command line)
// and divide the collected count by the calls of compute_root_layout
// (`calls=` under its cfn line) for the instructions of one layout.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "flex/layout.h"
#include "flex/tree.h"
#include "oskel-layout/layout_style.h"
#include "oskel-layout/node_cache.h"

namespace {

namespace fx = kiv::flex;

struct Node {
  oskel::LayoutStyle style;
  oskel::NodeCache cache;
  fx::Layout layout;
  std::uint32_t parent = 0xFFFFFFFF;
  std::uint32_t first_child = 0;
  std::uint32_t child_count = 0;
  int text_chars = -1;  // measured leaf when >= 0
};

class NoteTree final : public fx::LayoutTree {
 public:
  std::vector<Node> nodes;
  std::vector<std::uint32_t> children;

  std::uint32_t child_count(fx::NodeId n) const override { return nodes[n].child_count; }
  fx::NodeId child(fx::NodeId n, std::uint32_t i) const override {
    return children[nodes[n].first_child + i];
  }
  const fx::Style& style(fx::NodeId n, fx::Style& scratch) const override {
    return oskel::layout_style_read(nodes[n].style, scratch);
  }
  fx::Display display(fx::NodeId n) const override {
    return oskel::layout_style_display(nodes[n].style);
  }
  std::optional<fx::LayoutOutput> cache_get(fx::NodeId n, const fx::LayoutInput& in) override {
    return oskel::node_cache_get(nodes[n].cache, in);
  }
  void cache_store(fx::NodeId n, const fx::LayoutInput& in, const fx::LayoutOutput& out) override {
    oskel::node_cache_store(nodes[n].cache, in, out);
  }
  void cache_clear(fx::NodeId n) override { oskel::node_cache_clear(nodes[n].cache); }
  void set_unrounded_layout(fx::NodeId n, const fx::Layout& l) override { nodes[n].layout = l; }
  bool is_measured(fx::NodeId n) const override { return nodes[n].text_chars >= 0; }
  // Text at 7 pt a character breaking anywhere, 16 pt lines.
  fx::Measured measure(fx::NodeId n, fx::OptSize known,
                       fx::Size<fx::AvailableSpace> avail) override {
    const float natural = 7.0f * static_cast<float>(nodes[n].text_chars);
    float width = natural;
    if (known.width)
      width = *known.width;
    else if (avail.width.is_definite())
      width = std::min(natural, avail.width.value);
    else if (avail.width.kind == fx::AvailableSpace::Kind::min_content)
      width = 7.0f;
    const float per_line = std::max(7.0f, width);
    const float lines = std::max(1.0f, std::ceil(natural / per_line));
    return {{width, known.height.value_or(16.0f * lines)}, 12.0f};
  }

  std::uint32_t add(oskel::LayoutStyle style, std::vector<std::uint32_t> kids = {},
                    int chars = -1) {
    Node node;
    node.style = std::move(style);
    node.first_child = static_cast<std::uint32_t>(children.size());
    node.child_count = static_cast<std::uint32_t>(kids.size());
    node.text_chars = chars;
    const auto id = static_cast<std::uint32_t>(nodes.size());
    for (std::uint32_t k : kids) {
      children.push_back(k);
      nodes[k].parent = id;
    }
    nodes.push_back(std::move(node));
    return id;
  }

  void mark_dirty(std::uint32_t n) {
    for (; n != 0xFFFFFFFF; n = nodes[n].parent) {
      if (oskel::node_cache_is_empty(nodes[n].cache)) break;
      oskel::node_cache_clear(nodes[n].cache);
    }
  }
};

struct Built {
  NoteTree tree;
  std::uint32_t root = 0;
  std::uint32_t some_title = 0;
};

// About `nodes` nodes: lists of rows, four nodes a row.
Built build(int nodes) {
  Built b;
  NoteTree& t = b.tree;
  const int lists = 10;
  const int rows_per_list = std::max(1, (nodes - 1 - lists) / (4 * lists));
  oskel::LayoutStyle column;
  column.box = 1;  // column
  oskel::LayoutStyle row;
  oskel::layout_set_gap(row, 8);
  oskel::layout_set_padding(row, oskel::kPaddingLeft, 12);
  oskel::layout_set_padding(row, oskel::kPaddingRight, 12);
  oskel::layout_set_align_items(row, {fx::AlignKeyword::center, {}});
  oskel::LayoutStyle icon;
  oskel::layout_set_size(icon, oskel::kWidth, fx::Length::pt(16));
  oskel::layout_set_size(icon, oskel::kHeight, fx::Length::pt(16));
  oskel::LayoutStyle title;
  oskel::layout_set_flex_grow(title, 1);
  oskel::LayoutStyle meta;
  std::vector<std::uint32_t> list_ids;
  for (int l = 0; l < lists; ++l) {
    std::vector<std::uint32_t> rows;
    for (int r = 0; r < rows_per_list; ++r) {
      const std::uint32_t i = t.add(icon);
      const std::uint32_t ti = t.add(title, {}, 20 + (r * 7 + l) % 60);
      const std::uint32_t m = t.add(meta, {}, 5 + r % 4);
      rows.push_back(t.add(row, {i, ti, m}));
      if (l == lists / 2 && r == rows_per_list / 2) b.some_title = ti;
    }
    list_ids.push_back(t.add(column, rows));
  }
  b.root = t.add(column, list_ids);
  return b;
}

// About `nodes` nodes of note cards: a column of sections, each a wrapping
// row of cards; a card is a column of a title, a body text and a footer row
// with a date and a tag (six nodes a card).
Built build_cards(int nodes) {
  Built b;
  NoteTree& t = b.tree;
  const int sections = 20;
  const int cards_per_section = std::max(1, (nodes - 1 - sections) / (6 * sections));
  oskel::LayoutStyle column;
  column.box = 1;
  oskel::LayoutStyle section;
  section.box = 1 << 2;  // row, wrap
  oskel::layout_set_gap(section, 12);
  oskel::LayoutStyle card = column;
  oskel::layout_set_size(card, oskel::kWidth, fx::Length::pt(180));
  oskel::layout_set_padding(card, oskel::kPaddingTop, 8);
  oskel::layout_set_padding(card, oskel::kPaddingBottom, 8);
  oskel::layout_set_gap(card, 4);
  oskel::LayoutStyle footer;
  oskel::layout_set_justify_content(footer, {fx::AlignKeyword::space_between, {}});
  oskel::LayoutStyle text;
  std::vector<std::uint32_t> section_ids;
  for (int s = 0; s < sections; ++s) {
    std::vector<std::uint32_t> cards;
    for (int c = 0; c < cards_per_section; ++c) {
      const std::uint32_t title = t.add(text, {}, 10 + (c * 5 + s) % 30);
      const std::uint32_t body = t.add(text, {}, 40 + (c * 11 + s) % 120);
      const std::uint32_t date = t.add(text, {}, 10);
      const std::uint32_t tag = t.add(text, {}, 4 + c % 6);
      const std::uint32_t foot = t.add(footer, {date, tag});
      cards.push_back(t.add(card, {title, body, foot}));
      if (s == sections / 2 && c == cards_per_section / 2) b.some_title = body;
    }
    section_ids.push_back(t.add(section, cards));
  }
  b.root = t.add(column, section_ids);
  return b;
}

const fx::Size<fx::AvailableSpace> kWindow{fx::AvailableSpace::definite(420),
                                           fx::AvailableSpace::max_content()};

void BM_LayoutCold(benchmark::State& state) {
  Built b = build(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (Node& n : b.tree.nodes) oskel::node_cache_clear(n.cache);
    fx::compute_root_layout(b.tree, b.root, kWindow);
    benchmark::DoNotOptimize(b.tree.nodes[b.root].layout.height);
  }
  state.counters["nodes"] = static_cast<double>(b.tree.nodes.size());
}

void BM_LayoutWarm(benchmark::State& state) {
  Built b = build(static_cast<int>(state.range(0)));
  fx::compute_root_layout(b.tree, b.root, kWindow);
  for (auto _ : state) {
    fx::compute_root_layout(b.tree, b.root, kWindow);
    benchmark::DoNotOptimize(b.tree.nodes[b.root].layout.height);
  }
  state.counters["nodes"] = static_cast<double>(b.tree.nodes.size());
}

void BM_RelayoutOneLeaf(benchmark::State& state) {
  Built b = build(static_cast<int>(state.range(0)));
  fx::compute_root_layout(b.tree, b.root, kWindow);
  int flip = 0;
  for (auto _ : state) {
    b.tree.nodes[b.some_title].text_chars = (++flip & 1) ? 90 : 20;
    b.tree.mark_dirty(b.some_title);
    fx::compute_root_layout(b.tree, b.root, kWindow);
    benchmark::DoNotOptimize(b.tree.nodes[b.root].layout.height);
  }
  state.counters["nodes"] = static_cast<double>(b.tree.nodes.size());
}

void BM_CardsCold(benchmark::State& state) {
  Built b = build_cards(static_cast<int>(state.range(0)));
  const fx::Size<fx::AvailableSpace> wide{fx::AvailableSpace::definite(1200),
                                          fx::AvailableSpace::max_content()};
  for (auto _ : state) {
    for (Node& n : b.tree.nodes) oskel::node_cache_clear(n.cache);
    fx::compute_root_layout(b.tree, b.root, wide);
    benchmark::DoNotOptimize(b.tree.nodes[b.root].layout.height);
  }
  state.counters["nodes"] = static_cast<double>(b.tree.nodes.size());
}

void BM_CardsRelayoutOneLeaf(benchmark::State& state) {
  Built b = build_cards(static_cast<int>(state.range(0)));
  const fx::Size<fx::AvailableSpace> wide{fx::AvailableSpace::definite(1200),
                                          fx::AvailableSpace::max_content()};
  fx::compute_root_layout(b.tree, b.root, wide);
  int flip = 0;
  for (auto _ : state) {
    b.tree.nodes[b.some_title].text_chars = (++flip & 1) ? 200 : 40;
    b.tree.mark_dirty(b.some_title);
    fx::compute_root_layout(b.tree, b.root, wide);
    benchmark::DoNotOptimize(b.tree.nodes[b.root].layout.height);
  }
  state.counters["nodes"] = static_cast<double>(b.tree.nodes.size());
}

// About `nodes` nodes of note cards in grid sections: a column of sections,
// each a grid of auto-filled minmax(160pt, 1fr) columns with 12 pt gaps,
// holding cards as in build_cards (six nodes a card).
struct GridBoard {
  fx::Tree tree;
  fx::NodeId root = 0;
};

GridBoard build_grid_cards(int nodes) {
  GridBoard b;
  fx::Tree& t = b.tree;
  const int sections = 20;
  const int cards_per_section = std::max(1, (nodes - 1 - sections) / (6 * sections));
  fx::Style column;
  column.flex_direction = fx::FlexDirection::column;
  fx::Style section;
  section.display = fx::Display::grid;
  section.grid_template_columns = {fx::TrackListEntry::auto_fill({fx::TrackSize::minmax(
      {fx::TrackBreadth::Kind::points, 160}, {fx::TrackBreadth::Kind::fr, 1})})};
  section.gap = {fx::Length::pt(12), fx::Length::pt(12)};
  fx::Style card = column;
  card.padding.top = card.padding.bottom = fx::Length::pt(8);
  card.gap = {fx::Length::pt(4), fx::Length::pt(4)};
  fx::Style footer;
  footer.justify_content = {fx::AlignKeyword::space_between, {}};
  auto text = [&t](int chars) {
    return t.add_measured({}, [chars](fx::OptSize known, fx::Size<fx::AvailableSpace> avail) {
      const float natural = 7.0f * static_cast<float>(chars);
      float width = natural;
      if (known.width)
        width = *known.width;
      else if (avail.width.is_definite())
        width = std::min(natural, avail.width.value);
      else if (avail.width.kind == fx::AvailableSpace::Kind::min_content)
        width = 7.0f;
      const float lines = std::max(1.0f, std::ceil(natural / std::max(7.0f, width)));
      return fx::Measured{{width, known.height.value_or(16.0f * lines)}, 12.0f};
    });
  };
  std::vector<fx::NodeId> section_ids;
  for (int s = 0; s < sections; ++s) {
    std::vector<fx::NodeId> cards;
    for (int c = 0; c < cards_per_section; ++c) {
      const fx::NodeId title = text(10 + (c * 5 + s) % 30);
      const fx::NodeId body = text(40 + (c * 11 + s) % 120);
      const fx::NodeId foot = t.add(footer, {text(10), text(4 + c % 6)});
      cards.push_back(t.add(card, {title, body, foot}));
    }
    section_ids.push_back(t.add(section, std::move(cards)));
  }
  b.root = t.add(column, std::move(section_ids));
  return b;
}

void BM_GridCold(benchmark::State& state) {
  GridBoard b = build_grid_cards(static_cast<int>(state.range(0)));
  const fx::Size<fx::AvailableSpace> wide{fx::AvailableSpace::definite(1200),
                                          fx::AvailableSpace::max_content()};
  for (auto _ : state) {
    for (fx::NodeId n = 0; n < b.tree.size(); ++n) b.tree.cache_clear(n);
    b.tree.compute(b.root, wide);
    benchmark::DoNotOptimize(b.tree.layout(b.root).height);
  }
  state.counters["nodes"] = static_cast<double>(b.tree.size());
}

BENCHMARK(BM_GridCold)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardsCold)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardsRelayoutOneLeaf)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutCold)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutWarm)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayoutOneLeaf)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
