#include "kiv-os/ocr.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

#include "base/run_child_process.h"
#include "base/utf8.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::os {
namespace {

bool is_ascii_space(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::optional<CommandOutput> run_with_timeout(const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              std::chrono::nanoseconds timeout) {
  ChildCommand command;
  command.program = program;
  command.arguments = arguments;
  command.time_limit = std::chrono::ceil<std::chrono::milliseconds>(timeout);
  command.capture_stderr = false;
  command.inherit_stdin = true;
  ChildRun run = run_child_process(command);
  if (run.outcome != ChildOutcome::finished) return std::nullopt;
  CommandOutput output;
  output.success = run.status.success();
  if (is_valid_utf8(run.stdout_bytes)) output.stdout_text = std::move(run.stdout_bytes);
  return output;
}

std::string tesseract_languages(const std::string& list_output) {
  std::istringstream lines(list_output);
  std::string line;
  std::getline(lines, line);  // the heading
  std::string joined;
  while (std::getline(lines, line)) {
    const std::string_view language = unicode::trim(line, unicode::is_white_space);
    if (language.empty() || language == "osd" ||
        std::any_of(language.begin(), language.end(), [](char c) { return is_ascii_space(c); }))
      continue;
    if (!joined.empty()) joined += '+';
    joined += language;
  }
  return joined.empty() ? "eng" : joined;
}

std::optional<std::string> ocr_images(const std::filesystem::path& tesseract,
                                      const std::vector<std::filesystem::path>& images) {
  if (images.empty()) return std::nullopt;
  std::error_code error;
  if (!is_valid_utf8(tesseract.native()) || !std::filesystem::is_regular_file(tesseract, error))
    return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + kOcrBudget;
  auto list = run_with_timeout(tesseract, {"--list-langs"}, kOcrBudget);
  if (!list) return std::nullopt;
  const std::string languages = tesseract_languages(list->stdout_text);

  nlohmann::json texts = nlohmann::json::array();
  for (const std::filesystem::path& image : images) {
    if (!is_valid_utf8(image.native())) {
      texts.push_back(nullptr);
      continue;
    }
    const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                               std::chrono::steady_clock::duration::zero());
    auto read = run_with_timeout(tesseract, {image, "stdout", "-l", languages, "--psm", "3"}, left);
    if (!read || !read->success) {
      texts.push_back(nullptr);
      continue;
    }
    texts.push_back(std::string(unicode::trim(read->stdout_text, unicode::is_white_space)));
  }
  return nlohmann::json{{"texts", texts}}.dump();
}

}  // namespace kiv::os
