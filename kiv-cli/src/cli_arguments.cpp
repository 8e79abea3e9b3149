/*
 * Decides whether the arguments ask for a command or for the application, and splits a command's
 * arguments into options and words. is_command_line looks at the first argument alone, while
 * parse_cli_arguments walks through them all. Whether the command exists and has the right number
 * of operands is left to the caller. Errors are returned with a message and nothing is printed.
 */
#include "kiv-cli/cli_arguments.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace kiv::cli {
namespace {

constexpr std::string_view kVaultFlag = "--vault";
constexpr std::string_view kDueFlag = "--due";

bool is_vault_flag(std::string_view argument) {
  // The prefix includes the "=", so a longer word such as "--vaults" is not taken for the flag.
  return argument == kVaultFlag || argument.starts_with("--vault=");
}

// Letters, digits and dashes, starting with a letter: what a command looks
// like, and what no file or link the application opens does.
bool is_plain_word(std::string_view argument) {
  // The cast is needed because isalpha is undefined for negative values, which a plain char can
  // have for bytes outside ASCII.
  if (argument.empty() || !std::isalpha(static_cast<unsigned char>(argument.front()))) return false;
  return std::ranges::all_of(argument, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

bool exists(const std::string& path) {
  struct stat status {};
  // stat follows symbolic links, so a link to nothing counts as missing, as does a path that can't
  // be examined.
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

bool is_command_line(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  const std::string& first = arguments.front();
  if (is_vault_flag(first)) return true;
  // A file of that name in the working folder is opened, as before.
  return is_plain_word(first) && !exists(first);
}

Result<CliInvocation> parse_cli_arguments(const std::vector<std::string>& arguments) {
  CliInvocation invocation;
  // Everything that is not an option, in order. The first one becomes the command at the end, so
  // options may stand before it or after it.
  std::vector<std::string> words;
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options && argument == "--") {
      // From here on each argument is a word, even "--due" or a second "--".
      options = false;
      continue;
    }
    const bool vault = options && is_vault_flag(argument);
    const bool due = options && (argument == kDueFlag || argument.starts_with("--due="));
    if (!vault && !due) {
      words.push_back(argument);
      continue;
    }
    const std::string_view flag = vault ? kVaultFlag : kDueFlag;
    std::string value;
    // A longer argument can only be the "=" form, so the value starts one past the flag. In
    // "--due=+2h" the flag has 5 characters and the value begins at index 6.
    if (argument.size() > flag.size()) {
      value = argument.substr(flag.size() + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as it is, even if it looks like an option, and moving the index
      // keeps it from being read twice.
      value = arguments[++i];
    } else {
      return fail(ErrorKind::invalid_input, std::string(flag) + " needs a value");
    }
    if (vault) {
      if (value.empty()) return fail(ErrorKind::invalid_input, "--vault needs a folder");
      invocation.vault = std::filesystem::path(value);
    } else {
      // An empty time is let through, unlike an empty folder, and is refused by the add command. A
      // repeated option replaces the earlier value.
      invocation.due = std::move(value);
    }
  }
  // Options alone, such as a vault without a command, end here; the lines below rely on at least
  // one word.
  if (words.empty()) return fail(ErrorKind::invalid_input, "no command (kiv --help lists them)");
  invocation.command = std::move(words.front());
  invocation.operands.assign(std::make_move_iterator(words.begin() + 1),
                             std::make_move_iterator(words.end()));
  return invocation;
}

std::string_view cli_usage() {
  // The adjacent literals form one string that lives as long as the program, so returning a view
  // of it is fine.
  return "usage: kiv <command> [arguments]     (no command: the app)\n"
         "  list                        the inbox, one note a line: id, tab, title\n"
         "  search <query>              every note whose text matches, the same way\n"
         "  add \"text\" [--due <when>]   a new note; prints its id (\"-\" reads standard input)\n"
         "  done <id>                   marks a note done\n"
         "  archive <id>                moves a note to the archive\n"
         "  unarchive <id>              brings it back to the inbox\n"
         "  tag <id> <tag>              adds a tag\n"
         "  untag <id> <tag>            removes a tag\n"
         "  section <id> [name]         files a note into a section (no name: the inbox)\n"
         "  append <id> \"text\"          adds a paragraph at the end (\"-\" reads standard "
         "input)\n"
         "  due <id> [when]             sets a reminder and prints it (no <when>: clears it)\n"
         "  path <id>                   prints the note's file\n"
         "  prompt <id> [id...]         prints what sending these notes to an agent hands it\n"
         "  vault                       prints the vault folder\n"
         "  mcp                         a Model Context Protocol server on standard input and "
         "output\n"
         "  <id> is a note's id, its file name, or the start of its id.\n"
         "  <when> is +30m, +2h, +3d, +1w, tomorrow, 2026-11-20, \"2026-11-20 14:30\" (local "
         "time)\n"
         "  or an ISO 8601 time. --vault <dir> or KIV_VAULT picks the vault; otherwise the\n"
         "  settings' vault path, then ~/Documents/Kiv.\n";
}

}  // namespace kiv::cli
