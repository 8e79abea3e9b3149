#pragma once
// Small UTF-8 helpers the worker needs for engine texts and clean-up.

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::transcribe {

// Copies an engine C string (null reads as empty), replacing each invalid
// UTF-8 sequence with U+FFFD.
std::string utf8_lossy(const char* text);
std::string utf8_lossy(std::string_view bytes);

// Decodes the scalar at `pos` of valid UTF-8 and advances `pos` past it.
char32_t next_scalar(std::string_view text, std::size_t& pos);

// Number of Unicode scalar values in valid UTF-8.
std::size_t scalar_count(std::string_view text);

// Unicode White_Space.
bool is_white_space(char32_t c);

// Empty or only white space.
bool is_blank(std::string_view text);

}  // namespace kiv::transcribe
