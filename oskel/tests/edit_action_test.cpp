/*
 * Checks two questions asked of an edit model through tables of cases: which mark a command key
 * stands for, and whether a paragraph can be added after the last line. Most rows change one
 * condition of an accepted case, so a failure points at the rule that broke, and the row's text is
 * printed with it.
 */
#include "oskel/edit_action.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(EditCommandMarkKind, OnlyPlainControlLettersInRichFields) {
  auto command = [](char32_t c, bool shift = false, bool alt = false) {
    EditAction action;
    action.key = EditKey::command;
    action.character = c;
    // Both flags are set for every command built here; shift and alt are the ones that vary.
    action.command = action.control = true;
    action.shift = shift;
    action.alt = alt;
    return action;
  };
  const struct {
    const char* what;
    EditAction action;
    bool rich, secure;
    // No value means no restriction. A value is a bit mask of mark kinds: 1u << 1 lets em through
    // and refuses strong.
    std::optional<uint16_t> allowed;
    std::optional<MarkKind> kind;
  } cases[] = {
      {"b is strong", command(U'b'), true, false, std::nullopt, MarkKind::strong},
      {"i is em", command(U'i'), true, false, std::nullopt, MarkKind::em},
      {"u is underline", command(U'u'), true, false, std::nullopt, MarkKind::underline},
      {"other letters", command(U'k'), true, false, std::nullopt, std::nullopt},
      {"with shift", command(U'b', true), true, false, std::nullopt, std::nullopt},
      {"with alt", command(U'b', false, true), true, false, std::nullopt, std::nullopt},
      {"plain field", command(U'b'), false, false, std::nullopt, std::nullopt},
      {"secure field", command(U'b'), true, true, std::nullopt, std::nullopt},
      {"kind not allowed", command(U'b'), true, false, uint16_t{1u << 1}, std::nullopt},
      {"kind allowed", command(U'i'), true, false, uint16_t{1u << 1}, MarkKind::em},
      {"typed text", EditAction{EditKey::insert, "b"}, true, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EditModel model = edit_model_from_str("text");
    model.rich = c.rich;
    model.secure = c.secure;
    model.allowed_marks = c.allowed;
    EXPECT_EQ(edit_command_mark_kind(model, c.action), c.kind) << c.what;
  }
}

TEST(EditAppendParagraph, OnlyAtTheEndOfATrailingQuoteOrCodeBlock) {
  const struct {
    const char* what;
    LineKind last;
    // Offsets count from the start of the text, and "a\nbc" ends at 4. Anchor 2 with caret 4 is
    // refused although the caret is at the end, because the two differ.
    uint64_t anchor, caret;
    // Modes 0 and 2 are accepted in the rows below, and 1 is the single-line case.
    uint8_t line_mode;
    bool secure, composing, can;
  } cases[] = {
      {"quote at the end", LineKind::quote, 4, 4, 0, false, false, true},
      {"code at the end", LineKind::code, 4, 4, 2, false, false, true},
      {"paragraph", LineKind::paragraph, 4, 4, 0, false, false, false},
      {"bullet", LineKind::bullet, 4, 4, 0, false, false, false},
      {"caret before the end", LineKind::quote, 3, 3, 0, false, false, false},
      {"a selection", LineKind::quote, 2, 4, 0, false, false, false},
      {"single line", LineKind::quote, 4, 4, 1, false, false, false},
      {"secure", LineKind::quote, 4, 4, 0, true, false, false},
      {"composing", LineKind::quote, 4, 4, 0, false, true, false},
  };
  for (const auto& c : cases) {
    EditModel model = edit_model_from_str("a\nbc");
    // One entry per line of the text, so the kind under test belongs to "bc".
    model.line_kinds = {line_entry(LineKind::paragraph), line_entry(c.last)};
    model.anchor = c.anchor;
    model.caret = c.caret;
    model.line_mode = c.line_mode;
    model.secure = c.secure;
    // An unfinished composition is enough to refuse, even with the caret at the end of a quote.
    if (c.composing) model.composition = EditComposition{"x", std::nullopt};
    EXPECT_EQ(edit_can_append_paragraph(model), c.can) << c.what;
  }
}

}  // namespace
}  // namespace oskel
