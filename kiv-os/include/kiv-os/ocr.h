#pragma once
// Outside programs run for information (`pactl`, `tesseract`): one routine
// runs a command, keeps its standard output and kills it at a time limit,
// so a hanging tool never blocks the program; OCR reads the installed
// tesseract languages and recognises images within one 120 s budget.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kiv::os {

struct CommandOutput {
  bool success = false;     // ended by itself with exit code 0
  std::string stdout_text;  // empty when it was not valid UTF-8
};

// Standard error is discarded, standard input is the null device. None when
// the program cannot start or runs past `timeout` (it is then killed).
std::optional<CommandOutput> run_with_timeout(const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              std::chrono::nanoseconds timeout);

inline constexpr std::chrono::seconds kOcrBudget{120};

// "eng+deu" from the output of `tesseract --list-langs`: the heading line,
// empty lines, "osd" and lines with a space left out; "eng" when none is left.
std::string tesseract_languages(const std::string& list_output);

// {"texts":[…]}: one recognised text (or null) per image, in order. None
// without images or without a tesseract program at that path.
std::optional<std::string> ocr_images(const std::filesystem::path& tesseract,
                                      const std::vector<std::filesystem::path>& images);

}  // namespace kiv::os
