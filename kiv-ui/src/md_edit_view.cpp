/*
 * Turns parsed Markdown spans into the style runs, strikes and links an edit field draws. In
 * source mode every mark stays visible; in live mode marks that can be hidden collapse unless the
 * selection touches their construct. `ViewBuilder` first notes which lines are struck, then styles
 * the spans, and adds the links last, because their labels depend on which marks were hidden.
 * Positions are byte offsets into the text the spans were parsed from, so text and spans must
 * belong together.
 */
#include "kiv-ui/md_edit_view.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "kiv-ui/md_spans.h"
#include "kiv-ui/md_style_cache.h"

namespace kiv::ui {
namespace {

// A font size small enough that a hidden mark takes no room on the line.
constexpr float kHiddenSize = 0.01f;

// The start of the line holding `at`, searched no further back than
// `floor`: below it nothing asks (floor itself stands for any start there).
std::size_t line_start_of(std::string_view text, std::size_t at, std::size_t floor = 0) {
  // Clamping the floor to `at` keeps the length below from wrapping around. In "ab\ncd" with `at`
  // 4 the newline is at 2, so the line starts at 3.
  floor = std::min(floor, at);
  const std::size_t before = text.substr(floor, at - floor).rfind('\n');
  return before == std::string_view::npos ? floor : floor + before + 1;
}

// Likewise the end of the line, searched no further than `ceiling`.
std::size_t line_end_of(std::string_view text, std::size_t at, std::size_t ceiling) {
  ceiling = std::min(ceiling, text.size());
  // A position at or past the ceiling is its own answer, as there is nothing left to search.
  if (at >= ceiling) return at;
  const std::size_t next = text.substr(0, ceiling).find('\n', at);
  return next == std::string_view::npos ? ceiling : next;
}

oskel::StyleRun run_over(const MdSpan& span) {
  oskel::StyleRun run;
  run.start = static_cast<std::uint32_t>(span.start);
  run.end = static_cast<std::uint32_t>(span.end);
  return run;
}

// Builds one view and is then spent, since `build` moves the result out. It holds references to
// the spans, palette and options, so these must outlive it.
class ViewBuilder {
 public:
  ViewBuilder(std::string_view text, const std::vector<MdSpan>& spans, const Palette& palette,
              const MdViewOptions& options)
      : m_text(text), m_spans(spans), m_palette(palette), m_options(options) {
    if (options.selection_known) selection_lines();
    m_dim_alpha = palette.dark ? 0.5f : 0.55f;
  }

  MdView build(const std::vector<MdLink>& links) {
    // Struck lines are gathered in a pass of their own because `hide` looks them up, and a line's
    // mark may come before the span that strikes it.
    for (const MdSpan& span : m_spans)
      if (span.kind == SpanKind::finished_task || span.kind == SpanKind::strikethrough)
        m_struck_lines.push_back(line_start_of(m_text, span.start));
    for (const MdSpan& span : m_spans) {
      if (m_options.source_mode)
        source_span(span);
      else
        live_span(span);
    }
    // Spans need not come in text order, but `add_link` walks the hidden ranges from left to
    // right.
    std::ranges::sort(m_hidden);
    m_view.links.reserve(links.size());
    for (const MdLink& link : links) add_link(link);
    return std::move(m_view);
  }

 private:
  void add(oskel::StyleRun run) { m_view.runs.push_back(std::move(run)); }
  void strike(const MdSpan& span, std::optional<oskel::Color> color) {
    m_view.strikes.push_back(
        {static_cast<std::uint32_t>(span.start), static_cast<std::uint32_t>(span.end), color});
  }

  // The lines the selection spans, as far as any always-shown mark reaches:
  // a long line is not searched for its ends beyond them.
  void selection_lines() {
    // Clamping both ends to the text, and the end to no less than the start, keeps a selection
    // beyond the text or reversed from giving bad ranges.
    const std::size_t from = std::min(m_options.selection_start, m_text.size());
    const std::size_t to = std::min(std::max(m_options.selection_end, from), m_text.size());
    std::size_t lowest = from, highest = to;
    for (const MdSpan& span : m_spans) {
      if (span.kind != SpanKind::mark) continue;
      lowest = std::min(lowest, span.start);
      highest = std::max(highest, span.end);
    }
    // Stopping at `lowest` and `highest` cannot change what `inside_selection_lines` answers, as
    // no always-shown mark lies outside them.
    m_selection_lines_start = line_start_of(m_text, from, lowest);
    m_selection_lines_end = line_end_of(m_text, to, highest);
  }

  // Both ends count: for a construct [4, 9) a caret at 4 or at 9 already reveals the marks. With
  // no known selection nothing is revealed.
  bool touches_construct(const MdSpan& mark) const {
    return m_options.selection_known && m_options.selection_end >= mark.construct_start &&
           mark.construct_end >= m_options.selection_start;
  }
  // The mark must lie wholly within the selected lines; one that runs on past them stays dim.
  bool inside_selection_lines(const MdSpan& mark) const {
    return m_options.selection_known && mark.start >= m_selection_lines_start &&
           mark.end <= m_selection_lines_end;
  }

  void live_span(const MdSpan& span) {
    oskel::StyleRun run = run_over(span);
    switch (span.kind) {
      case SpanKind::mark:
        run.color = with_alpha(m_palette.muted, inside_selection_lines(span) ? 1.0f : m_dim_alpha);
        break;
      case SpanKind::hideable_mark:
        if (touches_construct(span)) {
          run.color = with_alpha(m_palette.muted, 1.0f);
          break;
        }
        // `hide` adds its own runs, so this returns instead of adding the plain one as well.
        hide(span);
        return;
      case SpanKind::heading:
        heading(run, span.heading_level);
        break;
      case SpanKind::code:
        run.monospace = true;
        run.background = m_palette.fill;
        run.background_radius = 2.0f;
        break;
      default:
        shared_style(run, span);
        break;
    }
    add(std::move(run));
  }

  void source_span(const MdSpan& span) {
    oskel::StyleRun run = run_over(span);
    switch (span.kind) {
      case SpanKind::heading:
        run.color = m_palette.text;
        run.weight = 600.0f;
        // Headings keep the body size here; only live mode enlarges them.
        run.size = m_options.base_font_size;
        break;
      case SpanKind::code:
        run.color = m_palette.text;
        break;
      case SpanKind::strong:
      case SpanKind::emphasis:
      case SpanKind::quote:
      case SpanKind::finished_task:
      case SpanKind::strikethrough:
      case SpanKind::link:
      case SpanKind::highlight:
        shared_style(run, span);
        break;
      // Marks of both kinds land here and take the accent. None is hidden, so links in source mode
      // keep their full range without a replaced label.
      default:
        run.color = m_palette.accent;
        break;
    }
    add(std::move(run));
  }

  // The kinds both modes style alike.
  void shared_style(oskel::StyleRun& run, const MdSpan& span) {
    switch (span.kind) {
      case SpanKind::strong:
        run.weight = 600.0f;
        return;
      case SpanKind::emphasis:
        run.italic = true;
        return;
      case SpanKind::quote:
        run.color = m_palette.muted;
        return;
      case SpanKind::finished_task:
        run.color = with_alpha(m_palette.muted, 0.7f);
        // The strike takes the text's faded colour, whereas plain strikethrough below leaves the
        // colour unset.
        strike(span, run.color);
        return;
      case SpanKind::strikethrough:
        strike(span, std::nullopt);
        return;
      case SpanKind::link:
        run.color = m_palette.accent;
        run.underline = with_alpha(m_palette.accent, 0.4f);
        return;
      case SpanKind::highlight:
        run.background = with_alpha(m_palette.accent, m_palette.dark ? 0.28f : 0.22f);
        run.background_radius = 1.0f;
        return;
      default:
        return;
    }
  }

  void heading(oskel::StyleRun& run, std::uint8_t level) const {
    const float base = m_options.base_font_size;
    run.weight = level == 1 ? 650.0f : 600.0f;
    // The factors are relative to a base of 13, which gives 21 and 15 for the first two levels;
    // deeper levels keep the base size and differ by weight alone.
    if (level == 1)
      run.size = base * 21.0f / 13.0f;
    else if (level == 2)
      run.size = base * 15.0f / 13.0f;
    else
      run.size = base;
  }

  // Where the brackets and the target of a link are hidden, the reader
  // sees only its text: that text stands for the link where it is exported.
  void add_link(const MdLink& link) {
    oskel::TextSpan span{link.target, std::nullopt, "link", static_cast<std::uint32_t>(link.start),
                         static_cast<std::uint32_t>(link.end)};
    std::string shown;
    bool cut = false;
    std::size_t at = link.start;
    for (const auto& [from, to] : m_hidden) {
      // Ranges that end at or before `at` are already covered, so overlapping or repeated marks
      // drop their text just once.
      if (to <= at || from >= link.end) continue;
      if (from > at) shown += m_text.substr(at, from - at);
      at = std::min(to, link.end);
      cut = true;
    }
    if (!cut) {
      m_view.links.push_back(std::move(span));
      return;
    }
    // For "[a](b)" with [0, 1) and [2, 6) hidden, the loop collects "a" and leaves `at` at 6, so
    // no tail is added here.
    if (at < link.end) shown += m_text.substr(at, link.end - at);
    span.label = std::move(shown);
    m_view.links.push_back(std::move(span));
  }

  // A struck line keeps the width of its first mark character so the strike
  // line starts where the visible text does, not under a collapsed mark.
  void hide(const MdSpan& span) {
    // The whole mark is recorded, even when its first character keeps its width below, so link
    // labels leave all of it out.
    m_hidden.emplace_back(span.start, span.end);
    std::size_t hidden_from = span.start;
    if (std::ranges::find(m_struck_lines, span.start) != m_struck_lines.end()) {
      // Steps over one whole UTF-8 character, and at least one byte. A mark [0, 6) starting with
      // "-" gives a transparent full-size run [0, 1) and a collapsed run [1, 6).
      hidden_from += std::max<std::size_t>(1, decode_utf8_step(m_text.substr(span.start)).length);
      oskel::StyleRun kept = run_over(span);
      kept.end = static_cast<std::uint32_t>(std::min(hidden_from, span.end));
      kept.color = oskel::kTransparent;
      add(std::move(kept));
    }
    // A mark of a single character is fully covered by the kept run, which leaves nothing to
    // collapse.
    if (hidden_from >= span.end) return;
    oskel::StyleRun run = run_over(span);
    run.start = static_cast<std::uint32_t>(hidden_from);
    run.size = kHiddenSize;
    run.color = oskel::kTransparent;
    add(std::move(run));
  }

  std::string_view m_text;
  const std::vector<MdSpan>& m_spans;
  const Palette& m_palette;
  const MdViewOptions& m_options;
  std::size_t m_selection_lines_start = 0;
  std::size_t m_selection_lines_end = 0;
  float m_dim_alpha = 0.55f;
  std::vector<std::size_t> m_struck_lines;
  std::vector<std::pair<std::size_t, std::size_t>> m_hidden;  // [start, end) of hidden marks
  MdView m_view;
};

}  // namespace

MdView md_edit_view(std::string_view text, const std::vector<MdSpan>& spans,
                    const std::vector<MdLink>& links, const Palette& palette,
                    const MdViewOptions& options) {
  return ViewBuilder(text, spans, palette, options).build(links);
}

MdView md_edit_view(std::string_view text, const Palette& palette, const MdViewOptions& options) {
  // A temporary cache parses the whole text on every call; a caller that already keeps spans and
  // links should pass them to the overload above.
  MdStyleCache styled;
  styled.update(text, std::nullopt);
  return md_edit_view(text, styled.spans(), styled.links(), palette, options);
}

}  // namespace kiv::ui
