#pragma once
// Unicode character properties that text rules are written in terms of.

namespace kiv::unicode {

bool is_white_space(char32_t c);   // the White_Space property
bool is_alphabetic(char32_t c);    // the Alphabetic property
bool is_alphanumeric(char32_t c);  // Alphabetic, or a numeric category (Nd, Nl, No)

}  // namespace kiv::unicode
