#pragma once
// The clean-up white-space set (the JavaScript set) written as the inside of
// a character class, for the patterns of the clean-up rules.

#define KIV_CLEANUP_WHITESPACE                                                         \
  "\\t\\n\\x0B\\x0C\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}" \
  "\\x{205F}\\x{3000}\\x{FEFF}"
