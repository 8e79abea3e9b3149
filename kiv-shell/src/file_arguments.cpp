#include "kiv-shell/file_arguments.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "base/utf8.h"

namespace kiv::shell {

namespace {

bool has_markdown_extension(const std::string& argument) {
  const std::string_view path(argument);
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return false;
  const std::size_t dot = name.rfind('.');
  // No dot, or the name's only dot is its first byte (".md"): no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return false;
  std::string lower(extension);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  constexpr std::array<std::string_view, 3> kMarkdown = {"md", "mdown", "markdown"};
  return std::ranges::find(kMarkdown, lower) != kMarkdown.end();
}

}  // namespace

std::vector<std::filesystem::path> file_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::filesystem::path> files;
  for (const std::string& argument : arguments) {
    if (argument.starts_with('-') || argument.find("://") != std::string::npos) continue;
    struct stat status {};
    if (argument.empty() || ::stat(argument.c_str(), &status) != 0) continue;
    if (!S_ISREG(status.st_mode)) continue;
    if (!has_markdown_extension(argument)) continue;
    files.emplace_back(argument);
  }
  return files;
}

}  // namespace kiv::shell
