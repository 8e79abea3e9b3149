/*
 * Feeds dictated text to the spoken command pass and compares the whole result, so spacing, line
 * breaks and untouched text count as much as the inserted marks.
 */
#include "kiv-speech/spoken_commands.h"

#include <gtest/gtest.h>

namespace kiv::speech {
namespace {

TEST(SpokenCommands, Cases) {
  struct Case {
    const char* input;
    const char* output;
  };
  // Context decides whether a word is a command. "comma" stays a word after "the" or "your", at
  // the start of the text, and after a full stop or line break. "quote" needs a later closing word
  // with text between them. Punctuation right after a command is absorbed, so "comma." gives one
  // comma, and a repeated "comma comma" does too.
  const Case cases[] = {
      {"", ""},
      {"hello new line world", "hello\nworld"},
      {"first point. new paragraph. second", "first point.\n\nsecond"},
      {"buy milk comma eggs comma and bread", "buy milk, eggs, and bread"},
      {"wait comma. then go", "wait, then go"},
      {"the comma is missing", "the comma is missing"},
      {"a colon", "a colon"},
      {"Comma at the start", "Comma at the start"},
      {"done. Comma here", "done. Comma here"},
      {"he said open quote hi close quote and left", "he said \"hi\" and left"},
      {"she said quote I will be late unquote again", "she said \"I will be late\" again"},
      {"quote unquote", "quote unquote"},
      {"quote, unquote", "quote, unquote"},
      {"new\nline hello", "\nhello"},
      {"newline commas recomma", "newline commas recomma"},
      {"hi New Line there COMMA yes", "hi\nthere, yes"},
      {"yes comma comma no", "yes, no"},
      {"list\ncomma here", "list\ncomma here"},
      {"new line hello", "\nhello"},
      {"quote hello comma unquote", "\"hello\""},
      {"keep  two   spaces\nand lines", "keep  two   spaces\nand lines"},
      {"items semicolon eggs colon milk", "items; eggs: milk"},
      {"end comma", "end,"},
      {"say quote hi", "say quote hi"},  // no unquote: plain text
      {"ok comma\nnext", "ok,\nnext"},
      {"it's comma fine", "it's, fine"},
      {"line break here", "\nhere"},
      {"(open quote x close quote)", "(\"x\")"},
      {"café comma crème", "café, crème"},
      {"your comma", "your comma"},
  };
  for (const Case& c : cases) EXPECT_EQ(apply_spoken_commands(c.input), c.output) << c.input;
}

}  // namespace
}  // namespace kiv::speech
