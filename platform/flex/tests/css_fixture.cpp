/*
 * Turns a small subset of HTML with inline CSS into Style values and a flat list of nodes for
 * layout tests. parse_fixture scans for div tags and tracks nesting with a stack, and gives each
 * style attribute to parse_inline_style. That splits it into declarations, and Parser::apply picks
 * the helper that reads each value into the Style. The small value readers return nullopt for text
 * they cannot read, and Parser turns this into a message. One error string is shared all the way
 * down and fail keeps its first message; the rest of that style is still read, but the fixture
 * scan stops after the node.
 */
#include "css_fixture.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace kiv::flex::test {
namespace {

// Only narrows the view, so the result still points into the caller's text. The casts matter
// because isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits on whitespace at parenthesis depth 0, keeping [..] groups, '/' and
// quoted strings as their own tokens.
std::vector<std::string> tokens(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  // While a parenthesis is open, spaces, commas and brackets are ordinary characters.
  // "minmax(10px, 1fr) auto" therefore gives two tokens, and callers split the inside of a
  // function with a second call.
  int depth = 0;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (depth == 0 && (c == '"' || c == '\'')) {
      flush();
      const std::size_t end = s.find(c, i + 1);
      // The quotes stay in the token, as areas checks for them before it strips them.
      out.emplace_back(s.substr(i, end - i + 1));
      i = end;
      continue;
    }
    if (depth == 0 && c == '[') {
      flush();
      const std::size_t end = s.find(']', i);
      // The brackets stay too; track_list tells line names from tracks by the leading one.
      out.emplace_back(s.substr(i, end - i + 1));
      i = end;
      continue;
    }
    if (c == '(') ++depth;
    // Lowered before the separator test, yet the closing parenthesis still reaches cur because it
    // is no separator itself.
    if (c == ')') --depth;
    if (depth == 0 && (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == ',')) {
      flush();
      // A comma is a token of its own like '/', which lets track and track_list check that it
      // follows the first argument.
      if (c == '/' || c == ',') out.emplace_back(1, c);
      continue;
    }
    cur += c;
  }
  flush();
  return out;
}

// The whole text has to be a number: "1.5" is read, while "1.5px", " 2" and empty text give
// nullopt. from_chars ignores the locale, so the decimal point is always a dot.
std::optional<float> number(std::string_view s) {
  float v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Strips the unit and reads the rest, so "12.5px" with "px" gives 12.5, and a bare "px" gives
// nullopt as nothing is left to read.
std::optional<float> number_with(std::string_view s, std::string_view unit) {
  if (!s.ends_with(unit)) return std::nullopt;
  return number(s.substr(0, s.size() - unit.size()));
}

// Zero is the one length allowed without a unit; "12" is refused. Percentages are stored as
// fractions, so "50%" becomes 0.5.
std::optional<Length> length(std::string_view s) {
  if (s == "auto") return Length::automatic();
  if (s == "0") return Length::pt(0);
  if (auto v = number_with(s, "px")) return Length::pt(*v);
  if (auto v = number_with(s, "%")) return Length::percent(*v / 100);
  return std::nullopt;
}

// The keyword auto is taken before length is asked, so what length returns here is in points or
// percent. "2fr" keeps the factor 2, and "25%" is carried over as 0.25.
std::optional<TrackBreadth> breadth(std::string_view s) {
  using K = TrackBreadth::Kind;
  if (s == "auto") return TrackBreadth{K::auto_, 0};
  if (s == "min-content") return TrackBreadth{K::min_content, 0};
  if (s == "max-content") return TrackBreadth{K::max_content, 0};
  if (auto v = number_with(s, "fr")) return TrackBreadth{K::fr, *v};
  if (auto l = length(s)) {
    if (l->unit == Unit::points) return TrackBreadth{K::points, l->value};
    if (l->unit == Unit::percent) return TrackBreadth{K::percent, l->value};
  }
  return std::nullopt;
}

std::optional<TrackSize> track(std::string_view s) {
  if (s.starts_with("minmax(") && s.ends_with(")")) {
    // Skips the 7 characters of "minmax(" and drops the final parenthesis: "minmax(10px,1fr)" has
    // 16 characters, and the 8 in between split into "10px", "," and "1fr".
    const auto args = tokens(s.substr(7, s.size() - 8));
    if (args.size() != 3 || args[1] != ",") return std::nullopt;
    auto lo = breadth(args[0]);
    auto hi = breadth(args[2]);
    // CSS grid permits a flexible size as the maximum only, so fr as the minimum is refused.
    if (!lo || !hi || lo->kind == TrackBreadth::Kind::fr) return std::nullopt;
    return TrackSize{*lo, *hi};
  }
  auto b = breadth(s);
  if (!b) return std::nullopt;
  // A flexible breadth cannot be its own minimum, so it goes through TrackSize::fr; any other
  // breadth serves as both minimum and maximum.
  if (b->kind == TrackBreadth::Kind::fr) return TrackSize::fr(b->value);
  return TrackSize{*b, *b};
}

// Expects the brackets to be present and cuts one character off each end: "[a b]" gives a and b,
// and "[]" gives no names.
std::vector<std::string> names_of(std::string_view group) {
  std::vector<std::string> out;
  for (const std::string& t : tokens(group.substr(1, group.size() - 2))) out.push_back(t);
  return out;
}

// Holds references only, so both the Style and the error string must outlive it. Each declaration
// writes straight into the Style, and a later one overrides an earlier one.
struct Parser {
  Style& s;
  std::string& error;

  void fail(std::string_view what, std::string_view value) {
    // A later failure is dropped, so the message names the first value that could not be read.
    if (error.empty()) error = std::string(what) + ": cannot read '" + std::string(value) + "'";
  }

  // On failure the caller gets a default Length to assign; the recorded error is what marks the
  // style as bad.
  Length len(std::string_view prop, std::string_view v) {
    if (auto l = length(v)) return *l;
    fail(prop, v);
    return {};
  }

  // 1 to 4 values: top, right, bottom, left as CSS spreads them.
  void sides(std::string_view prop, std::string_view v, Rect<Length>& r) {
    auto t = tokens(v);
    std::vector<Length> l;
    for (const auto& x : t) {
      // Lets "border: 1px solid" through as the single length 1px. Other words, such as a colour,
      // are reported by len.
      if (x == "solid") continue;
      l.push_back(len(prop, x));
    }
    if (l.empty() || l.size() > 4) return fail(prop, v);
    // A missing side copies its counterpart: "1px 2px 3px" gives top 1, right 2, bottom 3 and left
    // 2, and a single value reaches all four.
    const Length top = l[0], right = l.size() > 1 ? l[1] : top, bottom = l.size() > 2 ? l[2] : top,
                 left = l.size() > 3 ? l[3] : right;
    // Rect lists its sides as left, right, top, bottom, which is not the CSS order.
    r = {left, right, top, bottom};
  }

  // The modifier and keyword may come in either order, as in "safe center". On nullopt the error
  // is already recorded, so callers just leave the old value in place.
  std::optional<Alignment> align(std::string_view prop, std::string_view v) {
    static constexpr std::pair<std::string_view, AlignKeyword> kWords[] = {
        {"normal", AlignKeyword::normal},
        {"stretch", AlignKeyword::stretch},
        {"start", AlignKeyword::start},
        {"end", AlignKeyword::end},
        {"self-start", AlignKeyword::self_start},
        {"self-end", AlignKeyword::self_end},
        {"flex-start", AlignKeyword::flex_start},
        {"flex-end", AlignKeyword::flex_end},
        {"center", AlignKeyword::center},
        {"baseline", AlignKeyword::baseline},
        {"space-between", AlignKeyword::space_between},
        {"space-around", AlignKeyword::space_around},
        {"space-evenly", AlignKeyword::space_evenly}};
    Alignment a;
    for (const std::string& t : tokens(v)) {
      if (t == "safe")
        a.modifier = AlignModifier::safe;
      else if (t == "unsafe")
        a.modifier = AlignModifier::unsafe;
      else {
        bool found = false;
        for (auto [w, k] : kWords)
          if (t == w) {
            a.keyword = k;
            found = true;
          }
        if (!found) {
          fail(prop, v);
          return std::nullopt;
        }
      }
    }
    return a;
  }

  // Fills two parallel results: the tracks, and the names by line, where names[k] belongs to the
  // line before track k counted from 0. "[a] 10px [b] 1fr" gives two tracks and the names {a},
  // {b}.
  void track_list(std::string_view prop, std::string_view v, std::vector<TrackListEntry>& list,
                  std::vector<std::vector<std::string>>& names) {
    // A repeated declaration replaces the earlier list instead of adding to it, and "none" leaves
    // both lists empty.
    list.clear();
    names.clear();
    if (v == "none") return;
    std::size_t lines = 0;  // explicit lines seen so far, for naming
    auto name_line = [&](std::vector<std::string> n) {
      // Grows the list just far enough to reach the current line, with empty entries for unnamed
      // lines before it. Two groups in a row add to the same line.
      if (names.size() <= lines) names.resize(lines + 1);
      for (auto& x : n) names[lines].push_back(std::move(x));
    };
    for (const std::string& t : tokens(v)) {
      if (t.starts_with("[")) {
        name_line(names_of(t));
        continue;
      }
      if (t.starts_with("repeat(") && t.ends_with(")")) {
        // The inside of "repeat(2, 1fr 10px)" splits into "2", ",", "1fr" and "10px", so tracks
        // and names start at index 2 and at least three tokens are needed.
        const auto args = tokens(std::string_view(t).substr(7, t.size() - 8));
        if (args.size() < 3 || args[1] != ",") return fail(prop, v);
        TrackListEntry e;
        if (args[0] == "auto-fill" || args[0] == "auto-fit") {
          e.repetition = args[0] == "auto-fill" ? Repetition::auto_fill : Repetition::auto_fit;
        } else {
          const auto n = number(args[0]);
          if (!n) return fail(prop, v);
          e.repeat = static_cast<std::uint16_t>(*n);
        }
        for (std::size_t i = 2; i < args.size(); ++i) {
          if (args[i].starts_with("[")) {
            // Names inside a repetition belong to the entry and count from its own first line.
            // "repeat(2, [a] 1fr [b])" stores {a} before the track and {b} after it.
            if (e.line_names.size() <= e.tracks.size()) e.line_names.resize(e.tracks.size() + 1);
            for (auto& x : names_of(args[i])) e.line_names[e.tracks.size()].push_back(std::move(x));
            continue;
          }
          auto tr = track(args[i]);
          if (!tr) return fail(prop, v);
          e.tracks.push_back(*tr);
        }
        // Names after the repetition must land behind all its tracks: "repeat(3, 10px 20px)" moves
        // the line on by 6.
        lines += e.repeat * e.tracks.size();
        list.push_back(std::move(e));
        continue;
      }
      auto tr = track(t);
      if (!tr) return fail(prop, v);
      list.push_back(TrackListEntry::single(*tr));
      ++lines;
    }
    // Trailing empty entries carry no names.
    while (!names.empty() && names.back().empty()) names.pop_back();
  }

  // Each quoted string is a row and each word in it a cell. Rows and columns are counted as grid
  // lines from 1, with the end line one past the last cell.
  void areas(std::string_view v) {
    s.grid_template_areas.clear();
    std::uint16_t row = 1;
    for (const std::string& t : tokens(v)) {
      if (t.size() < 2 || (t[0] != '"' && t[0] != '\'')) return fail("grid-template-areas", v);
      std::uint16_t col = 1;
      for (const std::string& cell : tokens(std::string_view(t).substr(1, t.size() - 2))) {
        // A dot is an unnamed cell: it makes no area but still advances the column.
        if (cell != ".") {
          GridTemplateArea* found = nullptr;
          for (auto& a : s.grid_template_areas)
            if (a.name == cell) found = &a;
          if (!found) {
            s.grid_template_areas.push_back({cell, row, static_cast<std::uint16_t>(row + 1), col,
                                             static_cast<std::uint16_t>(col + 1)});
          } else {
            // Cells are visited row by row, so the last one seen is the lower right corner and
            // sets the ends. For "a a b" above "a a b", a starts as rows 1 to 2 and columns 1 to 2
            // and finishes as 1 to 3 in both. Areas are taken to be rectangles.
            found->row_end = static_cast<std::uint16_t>(row + 1);
            found->column_end = static_cast<std::uint16_t>(col + 1);
          }
        }
        ++col;
      }
      ++row;
    }
  }

  std::optional<GridPlacement> placement(std::string_view prop, const std::vector<std::string>& t) {
    // The comma operator records the error and then yields nullopt, since fail itself returns
    // nothing.
    if (t.empty()) return fail(prop, ""), std::nullopt;
    if (t.size() == 1 && t[0] == "auto") return GridPlacement{};
    if (t[0] == "span" && t.size() == 2) {
      if (auto n = number(t[1])) return GridPlacement::span(static_cast<std::int16_t>(*n));
      return GridPlacement::named(t[1]);  // span by name is not used
    }
    // A single token is a line number if it reads as one, so "-1" becomes line -1, and otherwise a
    // name.
    if (t.size() == 1) {
      if (auto n = number(t[0])) return GridPlacement::line(static_cast<std::int16_t>(*n));
      return GridPlacement::named(t[0]);
    }
    if (t.size() == 2) {
      // A name followed by a number picks an occurrence of that line name, as in "b 2"; the order
      // "2 b" is refused.
      if (auto n = number(t[1])) return GridPlacement::named(t[0], static_cast<std::int16_t>(*n));
    }
    fail(prop, t[0]);
    return std::nullopt;
  }

  // "a / b" (or just "a": the end is auto, or the same name for an area).
  void grid_line(std::string_view prop, std::string_view v, Line<GridPlacement>& line) {
    auto t = tokens(v);
    std::vector<std::string> first, second;
    bool slash = false;
    for (auto& x : t) {
      if (x == "/")
        slash = true;
      else
        (slash ? second : first).push_back(x);
    }
    auto a = placement(prop, first);
    // An unreadable start leaves both ends of the line as they were.
    if (!a) return;
    line.start = *a;
    if (slash) {
      if (auto b = placement(prop, second)) line.end = *b;
    } else {
      // "head" puts the same name at both ends and so spans the area, while "2" or "head 2" leaves
      // the end automatic.
      line.end = a->kind == GridPlacement::Kind::named && first.size() == 1 ? *a : GridPlacement{};
    }
  }

  void apply(std::string_view prop, std::string_view v) {
    if (prop == "display") {
      if (v == "flex")
        s.display = Display::flex;
      else if (v == "block")
        s.display = Display::block;
      else if (v == "grid")
        s.display = Display::grid;
      else if (v == "flow-root")
        s.display = Display::flow_root;
      else if (v == "none")
        s.display = Display::none;
      else
        fail(prop, v);
    } else if (prop == "position") {
      if (v == "static")
        s.position = Position::static_;
      else if (v == "relative")
        s.position = Position::relative;
      else if (v == "absolute")
        s.position = Position::absolute;
      else
        fail(prop, v);
    } else if (prop == "box-sizing") {
      s.box_sizing = v == "content-box" ? BoxSizing::content_box : BoxSizing::border_box;
    } else if (prop == "overflow" || prop == "overflow-x" || prop == "overflow-y") {
      Overflow o = Overflow::visible;
      if (v == "hidden")
        o = Overflow::hidden;
      else if (v == "clip")
        o = Overflow::clip;
      else if (v == "scroll")
        o = Overflow::scroll;
      else if (v != "visible")
        fail(prop, v);
      // Plain "overflow" passes both tests and sets both axes; "overflow-x" passes only this one
      // and "overflow-y" only the next.
      if (prop != "overflow-y") s.overflow.x = o;
      if (prop != "overflow-x") s.overflow.y = o;
    } else if (prop == "width")
      s.size.width = len(prop, v);
    else if (prop == "height")
      s.size.height = len(prop, v);
    else if (prop == "min-width")
      s.min_size.width = len(prop, v);
    else if (prop == "min-height")
      s.min_size.height = len(prop, v);
    else if (prop == "max-width")
      s.max_size.width = v == "none" ? Length::automatic() : len(prop, v);
    else if (prop == "max-height")
      s.max_size.height = v == "none" ? Length::automatic() : len(prop, v);
    else if (prop == "margin")
      sides(prop, v, s.margin);
    else if (prop == "margin-left")
      s.margin.left = len(prop, v);
    else if (prop == "margin-right")
      s.margin.right = len(prop, v);
    else if (prop == "margin-top")
      s.margin.top = len(prop, v);
    else if (prop == "margin-bottom")
      s.margin.bottom = len(prop, v);
    else if (prop == "padding")
      sides(prop, v, s.padding);
    else if (prop == "padding-left")
      s.padding.left = len(prop, v);
    else if (prop == "padding-right")
      s.padding.right = len(prop, v);
    else if (prop == "padding-top")
      s.padding.top = len(prop, v);
    else if (prop == "padding-bottom")
      s.padding.bottom = len(prop, v);
    else if (prop == "border-width" || prop == "border")
      sides(prop, v, s.border);
    else if (prop == "border-left-width")
      s.border.left = len(prop, v);
    else if (prop == "border-right-width")
      s.border.right = len(prop, v);
    else if (prop == "border-top-width")
      s.border.top = len(prop, v);
    else if (prop == "border-bottom-width")
      s.border.bottom = len(prop, v);
    else if (prop == "inset")
      sides(prop, v, s.inset);
    else if (prop == "left")
      s.inset.left = len(prop, v);
    else if (prop == "right")
      s.inset.right = len(prop, v);
    else if (prop == "top")
      s.inset.top = len(prop, v);
    else if (prop == "bottom")
      s.inset.bottom = len(prop, v);
    else if (prop == "flex-direction") {
      if (v == "row")
        s.flex_direction = FlexDirection::row;
      else if (v == "column")
        s.flex_direction = FlexDirection::column;
      else if (v == "row-reverse")
        s.flex_direction = FlexDirection::row_reverse;
      else if (v == "column-reverse")
        s.flex_direction = FlexDirection::column_reverse;
      else
        fail(prop, v);
    } else if (prop == "flex-wrap") {
      if (v == "nowrap")
        s.flex_wrap = FlexWrap::no_wrap;
      else if (v == "wrap")
        s.flex_wrap = FlexWrap::wrap;
      else if (v == "wrap-reverse")
        s.flex_wrap = FlexWrap::wrap_reverse;
      else
        fail(prop, v);
    } else if (prop == "flex-grow") {
      if (auto n = number(v))
        s.flex_grow = *n;
      else
        fail(prop, v);
    } else if (prop == "flex-shrink") {
      if (auto n = number(v))
        s.flex_shrink = *n;
      else
        fail(prop, v);
    } else if (prop == "flex-basis")
      s.flex_basis = len(prop, v);
    else if (prop == "flex") {
      auto t = tokens(v);
      if (v == "none")
        s.flex_grow = 0, s.flex_shrink = 0, s.flex_basis = Length::automatic();
      else if (v == "auto")
        s.flex_grow = 1, s.flex_shrink = 1, s.flex_basis = Length::automatic();
      else {
        // grow [shrink] [basis]; a missing basis is 0%
        s.flex_shrink = 1;
        // Set before the tokens are read, so "flex: 2" ends up with grow 2, shrink 1 and a basis
        // of 0%.
        s.flex_basis = Length::percent(0);
        std::size_t i = 0;
        // A token is used up only if it is a plain number. In "1 0 20px" the first two become grow
        // and shrink, and "20px" is left for the basis.
        if (i < t.size() && number(t[i])) s.flex_grow = *number(t[i++]);
        if (i < t.size() && number(t[i])) s.flex_shrink = *number(t[i++]);
        if (i < t.size()) s.flex_basis = len(prop, t[i++]);
        // Tokens left over after the basis mean the value had too many parts.
        if (i != t.size()) fail(prop, v);
      }
    } else if (prop == "align-items") {
      if (auto a = align(prop, v)) s.align_items = *a;
    } else if (prop == "align-self") {
      // Resetting the optional removes the item's own choice, so the container's align_items
      // applies again.
      if (v == "auto")
        s.align_self.reset();
      else if (auto a = align(prop, v))
        s.align_self = *a;
    } else if (prop == "align-content") {
      if (auto a = align(prop, v)) s.align_content = *a;
    } else if (prop == "justify-content") {
      if (auto a = align(prop, v)) s.justify_content = *a;
    } else if (prop == "justify-items") {
      if (auto a = align(prop, v)) s.justify_items = *a;
    } else if (prop == "justify-self") {
      if (v == "auto")
        s.justify_self.reset();
      else if (auto a = align(prop, v))
        s.justify_self = *a;
    } else if (prop == "gap") {
      auto t = tokens(v);
      if (t.empty() || t.size() > 2) return fail(prop, v);
      // CSS names the row gap first, and that is the vertical one: "10px 20px" gives height 10 and
      // width 20. One value serves for both.
      s.gap.height = len(prop, t[0]);
      s.gap.width = len(prop, t.size() > 1 ? t[1] : t[0]);
    } else if (prop == "row-gap")
      s.gap.height = len(prop, v);
    else if (prop == "column-gap")
      s.gap.width = len(prop, v);
    else if (prop == "aspect-ratio") {
      // The slash is its own token, so "16/9" and "16 / 9" both give three tokens and a ratio of
      // about 1.78.
      auto t = tokens(v);
      if (t.size() == 1 && number(t[0]))
        s.aspect_ratio = number(t[0]);
      else if (t.size() == 3 && t[1] == "/" && number(t[0]) && number(t[2]))
        s.aspect_ratio = *number(t[0]) / *number(t[2]);
      else
        fail(prop, v);
    } else if (prop == "grid-template-columns")
      track_list(prop, v, s.grid_template_columns, s.grid_template_column_names);
    else if (prop == "grid-template-rows")
      track_list(prop, v, s.grid_template_rows, s.grid_template_row_names);
    else if (prop == "grid-template-areas")
      areas(v);
    else if (prop == "grid-auto-rows" || prop == "grid-auto-columns") {
      auto& list = prop == "grid-auto-rows" ? s.grid_auto_rows : s.grid_auto_columns;
      // Emptied first, so the new value replaces earlier tracks. An unreadable track is reported
      // while the others are still added.
      list.clear();
      for (const std::string& t : tokens(v)) {
        if (auto tr = track(t))
          list.push_back(*tr);
        else
          fail(prop, v);
      }
    } else if (prop == "grid-auto-flow") {
      // Looks for the words anywhere in the value, so their order does not matter and "dense"
      // alone means row_dense.
      const bool dense = v.find("dense") != std::string_view::npos;
      const bool column = v.find("column") != std::string_view::npos;
      s.grid_auto_flow = column ? (dense ? GridAutoFlow::column_dense : GridAutoFlow::column)
                                : (dense ? GridAutoFlow::row_dense : GridAutoFlow::row);
    } else if (prop == "grid-row")
      grid_line(prop, v, s.grid_row);
    else if (prop == "grid-column")
      grid_line(prop, v, s.grid_column);
    else if (prop == "grid-row-start") {
      // Only this one end is assigned, so it can be combined with an end set by another
      // declaration.
      if (auto p = placement(prop, tokens(v))) s.grid_row.start = *p;
    } else if (prop == "grid-row-end") {
      if (auto p = placement(prop, tokens(v))) s.grid_row.end = *p;
    } else if (prop == "grid-column-start") {
      if (auto p = placement(prop, tokens(v))) s.grid_column.start = *p;
    } else if (prop == "grid-column-end") {
      if (auto p = placement(prop, tokens(v))) s.grid_column.end = *p;
    } else if (prop == "grid-area") {
      auto t = tokens(v);
      if (t.size() == 1) {
        // A lone name goes to all four lines, so "grid-area: head" fills the area of that name.
        s.grid_row = {GridPlacement::named(t[0]), GridPlacement::named(t[0])};
        s.grid_column = s.grid_row;
      } else {
        std::vector<std::vector<std::string>> parts(1);
        for (auto& x : t) {
          if (x == "/")
            parts.emplace_back();
          else
            parts.back().push_back(x);
        }
        // The slash form needs all four parts; two or three are reported as an error.
        if (parts.size() != 4) return fail(prop, v);
        // The CSS order is row start, column start, row end, column end. "1 / 2 / 3 / 4" thus
        // covers rows 1 to 3 and columns 2 to 4.
        auto rs = placement(prop, parts[0]), cs = placement(prop, parts[1]),
             re = placement(prop, parts[2]), ce = placement(prop, parts[3]);
        // Assigned only when all four could be read, so a bad part does not leave half a
        // placement.
        if (rs && cs && re && ce) {
          s.grid_row = {*rs, *re};
          s.grid_column = {*cs, *ce};
        }
      }
    } else if (prop == "background" || prop == "background-color" || prop == "color") {
      // paint only
    } else {
      // An unknown property is an error, so a fixture cannot quietly depend on something the
      // parser ignores.
      fail(prop, v);
    }
  }
};

}  // namespace

// Reads declarations until the text is used up and goes on after a bad one. The error string
// should come in empty, because a message already there is kept over new ones.
Style parse_inline_style(std::string_view css, std::string& error) {
  Style s;
  // Divs are block boxes by default in HTML, so a fixture has to ask for flex or grid.
  s.display = Display::block;
  Parser p{s, error};
  while (!css.empty()) {
    const std::size_t semi = css.find(';');
    // When no semicolon is left, semi is npos and substr takes the rest, so the last declaration
    // needs none.
    std::string_view decl = css.substr(0, semi);
    css = semi == std::string_view::npos ? std::string_view{} : css.substr(semi + 1);
    decl = trim(decl);
    // Doubled or trailing semicolons leave empty pieces, which are no error.
    if (decl.empty()) continue;
    const std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) {
      p.fail("declaration", decl);
      continue;
    }
    p.apply(trim(decl.substr(0, colon)), trim(decl.substr(colon + 1)));
  }
  return s;
}

// Nodes are listed in document order, so a parent's index is always below those of its children.
// Text between tags is passed over.
FixtureTree parse_fixture(std::string_view html) {
  FixtureTree tree;
  // Indexes of the divs not yet closed, innermost last; the last one is the parent of the next
  // div.
  std::vector<int> open;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i).starts_with("<!--")) {
      const std::size_t end = html.find("-->", i);
      // Jumps past the whole comment so that tags inside it are not counted; an unfinished comment
      // ends the scan.
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    // The tag ends at the first '>', so attribute values must not contain that character.
    const std::size_t close = html.find('>', i);
    if (close == std::string_view::npos) {
      tree.error = "unclosed tag";
      return tree;
    }
    const std::string_view tag = html.substr(i, close - i + 1);
    i = close + 1;
    if (tag.starts_with("</div")) {
      if (open.empty()) {
        tree.error = "</div> without <div>";
        return tree;
      }
      open.pop_back();
      continue;
    }
    // Other tags are skipped entirely and do not count as parents.
    if (!tag.starts_with("<div")) continue;
    std::string_view css;
    if (const std::size_t at = tag.find("style="); at != std::string_view::npos) {
      // The attribute may use either quote and ends at the next one of the same kind. A
      // single-quoted style can thus hold the double-quoted rows of grid-template-areas.
      const char q = tag[at + 6];
      const std::size_t end = tag.find(q, at + 7);
      css = tag.substr(at + 7, end - at - 7);
    }
    FixtureNode node;
    node.style = parse_inline_style(css, tree.error);
    if (const std::size_t at = tag.find("data-words=\""); at != std::string_view::npos) {
      // The offset 12 is the length of the searched text with its opening quote, so the number
      // begins there.
      const std::size_t end = tag.find('"', at + 12);
      if (auto n = number(tag.substr(at + 12, end - at - 12)))
        node.words = static_cast<int>(*n);
      else
        tree.error = "data-words: not a number";
    }
    // Read before the node's own index is pushed, or it would become its own parent. A top-level
    // div gets -1.
    node.parent = open.empty() ? -1 : open.back();
    // The node is appended on the next line, so the current size is the index it will have.
    open.push_back(static_cast<int>(tree.nodes.size()));
    tree.nodes.push_back(std::move(node));
    // Covers errors from the style as well as from data-words. The failing node is already in the
    // list when the scan stops.
    if (!tree.error.empty()) return tree;
  }
  if (!open.empty()) tree.error = "unclosed <div>";
  return tree;
}

}  // namespace kiv::flex::test
