#pragma once
// Diagnostics: one line on standard error, starting with the part's prefix.
//
// Each line goes out in a single write, so lines from different threads never
// interleave; line breaks inside a message become spaces so one event stays
// one line. Secrets have no way in: the SecretString overload is deleted.

#include <string_view>

#include "base/secret_string.h"

namespace kiv {

inline constexpr std::string_view kKivLogPrefix = "kiv: ";
inline constexpr std::string_view kOskelLogPrefix = "oskel: ";
inline constexpr std::string_view kTranscribeLogPrefix = "kiv-transcribe: ";

// Writes prefix + message + "\n" to standard error.
void log_line(std::string_view prefix, std::string_view message);
void log_line(std::string_view prefix, const SecretString&) = delete;

// The same to any file descriptor (tests point it at a file).
void write_log_line(int fd, std::string_view prefix, std::string_view message);
void write_log_line(int fd, std::string_view prefix, const SecretString&) = delete;

}  // namespace kiv
