/*
 * Carries out one command: run_cli parses the arguments, finds the command in a table, checks the
 * operand count and --due, chooses the vault folder and calls the command's function. That
 * function receives a Run with the invocation, streams and folder, opens the vault itself if it
 * needs one, and returns the exit status. Work on notes is left to the note functions; the code
 * here turns their results into text and a status. Results go to the output stream and complaints
 * to the error stream.
 */
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <span>

#include "base/pipe_write.h"
#include "kiv-cli/cli.h"
#include "kiv-cli/cli_arguments.h"
#include "kiv-cli/mcp_server.h"
#include "kiv-cli/note_commands.h"
#include "kiv-core/format.h"
#include "kiv-core/reminder_when.h"

namespace kiv::cli {
namespace {

constexpr int kFailed = 1;
constexpr int kMisused = 2;

// Refers to the invocation owned by run_cli and must not outlive it. The folder stays empty until
// the command line has passed its checks.
struct Run {
  const CliInvocation& invocation;
  CliStreams streams;
  std::filesystem::path folder;

  void print(std::string_view text) const { (void)write_all(streams.out, text); }
  // Hands the status back so that a caller can report and return in one statement.
  int complain(std::string_view message, int status) const {
    (void)write_all(streams.err, "kiv: " + std::string(message) + "\n");
    return status;
  }
  const std::vector<std::string>& operands() const { return invocation.operands; }
  // The operands from `first` on, joined by blanks ("add buy milk").
  std::string text_from(std::size_t first) const {
    // Stays empty when there are no operands from that position on, which the section and due
    // commands use to mean "none".
    std::string text;
    for (std::size_t i = first; i < operands().size(); ++i) {
      if (i > first) text += ' ';
      text += operands()[i];
    }
    return text;
  }
};

// Reads until the end of the input, which read reports as 0. A call interrupted by a signal is
// repeated and not taken for a failure.
Result<std::string> read_all(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(ErrorKind::io, "can't read standard input");
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The operands from `first` on, or standard input for a lone "-".
Result<std::string> given_text(const Run& run, std::size_t first) {
  // The dash must be the last operand: "append 12 -" reads the input, while "append 12 - x" adds
  // the text "- x".
  if (run.operands().size() == first + 1 && run.operands()[first] == "-")
    return read_all(run.streams.in);
  return run.text_from(first);
}

// Has three results: empty text succeeds without a time, readable text succeeds with one, and
// unreadable text fails. Relative times such as +2h count from the clock read here.
Result<std::optional<core::Instant>> when_of(std::string_view text) {
  if (text.empty()) return std::optional<core::Instant>();
  auto now =
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  auto at = core::parse_when(text, now);
  if (!at)
    return fail(ErrorKind::invalid_input, "can't read the time \"" + std::string(text) + "\"");
  return at;
}

int print_lines(const Run& run, const Result<std::vector<core::NoteRef>>& notes) {
  if (!notes) return run.complain(notes.error().message, kFailed);
  std::string text;
  // All lines are collected and written in one call; an empty list gives no lines and still status
  // 0.
  for (const core::NoteRef& note : *notes) text += note_line(*note) + "\n";
  run.print(text);
  return 0;
}

// A change to one note; prints nothing, as the change is on disk.
int edited(const Run& run, const Result<core::NoteRecord>& record) {
  if (!record) return run.complain(record.error().message, kFailed);
  return 0;
}

// Only add and mcp pass true, so the other commands report a missing vault instead of making one.
Result<core::Vault> vault_of(const Run& run, bool create = false) {
  return open_vault_at(run.folder, create);
}

// Declares "opened" and "vault" in the calling function and returns from that function with status
// 1 when opening fails, which a helper function couldn't do. "vault" refers into "opened", so both
// last until the command ends. __VA_OPT__ adds the comma only when the create argument is given.
#define KIV_CLI_VAULT(run, ...)                                        \
  auto opened = vault_of(run __VA_OPT__(, ) __VA_ARGS__);              \
  if (!opened) return (run).complain(opened.error().message, kFailed); \
  const core::Vault& vault = *opened

int list_command(const Run& run) {
  KIV_CLI_VAULT(run);
  return print_lines(run, listed_notes(vault, false));
}

int search_command(const Run& run) {
  KIV_CLI_VAULT(run);
  return print_lines(run, searched_notes(vault, run.text_from(0)));
}

int add_command(const Run& run) {
  // Text and time are settled before the vault is opened, because opening may create it and a bad
  // argument should not leave a new folder behind.
  auto text = given_text(run, 0);
  if (!text) return run.complain(text.error().message, kFailed);
  auto due = when_of(run.invocation.due.value_or(""));
  if (!due) return run.complain(due.error().message, kMisused);
  // A missing --due and an empty one look the same to when_of, so "--due=" has to be caught here.
  if (run.invocation.due && run.invocation.due->empty())
    return run.complain("--due needs a time", kMisused);
  KIV_CLI_VAULT(run, true);
  auto created = add_note(vault, AddedNote{.text = *text, .source = "cli", .due = *due});
  if (!created) return run.complain(created.error().message, kFailed);
  run.print(created->note.id + "\n");
  return 0;
}

int done_command(const Run& run) {
  KIV_CLI_VAULT(run);
  // Operand 0 exists because the table demands at least one; the other commands that use an index
  // rely on their minimum in the same way.
  return edited(run, set_done(vault, run.operands()[0], true));
}

int archive_command(const Run& run) {
  KIV_CLI_VAULT(run);
  return edited(run, set_archived(vault, run.operands()[0], true));
}

int unarchive_command(const Run& run) {
  KIV_CLI_VAULT(run);
  return edited(run, set_archived(vault, run.operands()[0], false));
}

int tag_command(const Run& run) {
  KIV_CLI_VAULT(run);
  // Tags are added one by one. The first failure ends the command with its status, and the tags
  // added before it stay.
  for (std::size_t i = 1; i < run.operands().size(); ++i)
    if (int status = edited(run, add_tag(vault, run.operands()[0], run.operands()[i])))
      return status;
  return 0;
}

int untag_command(const Run& run) {
  KIV_CLI_VAULT(run);
  // As with tag, removals made before a failure are kept.
  for (std::size_t i = 1; i < run.operands().size(); ++i)
    if (int status = edited(run, remove_tag(vault, run.operands()[0], run.operands()[i])))
      return status;
  return 0;
}

int section_command(const Run& run) {
  KIV_CLI_VAULT(run);
  // The name is joined from the remaining operands, so "section 12 Big ideas" files under "Big
  // ideas" without quotes.
  return edited(run, file_into_section(vault, run.operands()[0], run.text_from(1)));
}

int append_command(const Run& run) {
  // The text starts at operand 1, as operand 0 names the note.
  auto text = given_text(run, 1);
  if (!text) return run.complain(text.error().message, kFailed);
  KIV_CLI_VAULT(run);
  return edited(run, append_text(vault, run.operands()[0], *text));
}

int due_command(const Run& run) {
  // Joining lets a date and a clock time typed without quotes become one text again. With no time
  // the result is empty, which clears the reminder.
  auto due = when_of(run.text_from(1));
  if (!due) return run.complain(due.error().message, kMisused);
  KIV_CLI_VAULT(run);
  auto record = set_due(vault, run.operands()[0], *due);
  if (!record) return run.complain(record.error().message, kFailed);
  // After clearing there is no time left, so nothing is printed.
  if (!record->note.due.empty()) run.print(record->note.due + "\n");
  return 0;
}

int path_command(const Run& run) {
  KIV_CLI_VAULT(run);
  auto record = core::find_note(vault, run.operands()[0]);
  if (!record) return run.complain(record.error().message, kFailed);
  run.print(note_path(vault, *record).string() + "\n");
  return 0;
}

int prompt_command(const Run& run) {
  KIV_CLI_VAULT(run);
  // One unknown reference fails the whole call, so a prompt with missing notes is never printed.
  auto notes = found_notes(vault, run.operands());
  if (!notes) return run.complain(notes.error().message, kFailed);
  run.print(core::agent_prompt_text(*notes) + "\n");
  return 0;
}

int vault_command(const Run& run) {
  // The vault is not opened, so this works for a folder that doesn't exist yet. With an error code
  // absolute doesn't throw, and the folder is then printed as given.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(run.folder, error);
  run.print((error ? run.folder : absolute).string() + "\n");
  return 0;
}

int mcp_command(const Run& run) {
  KIV_CLI_VAULT(run, true);
  // The output stream now carries the protocol's messages, so the command must print nothing of
  // its own there.
  return run_mcp_server(vault, run.streams.in, run.streams.out);
}

int help_command(const Run& run) {
  run.print(cli_usage());
  return 0;
}

// The function is called only after the operand count was checked against these limits, so it can
// use operands below the minimum without asking.
struct Command {
  std::string_view name;
  std::size_t min_operands;
  std::size_t max_operands;   // kAny: no limit
  std::string_view operands;  // for the complaint about a wrong count
  int (*run)(const Run&);
};

// Converting -1 gives the largest size_t, so no count can exceed it.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// section and due accept the id alone because leaving out the rest has a meaning; tag and append
// need a second operand. The operand texts start with a blank as they are put straight after the
// name.
constexpr Command kCommands[] = {
    {"list", 0, 0, "", list_command},
    {"search", 1, kAny, " <query>", search_command},
    {"add", 1, kAny, " \"text\" [--due <when>]", add_command},
    {"done", 1, 1, " <id>", done_command},
    {"archive", 1, 1, " <id>", archive_command},
    {"unarchive", 1, 1, " <id>", unarchive_command},
    {"tag", 2, kAny, " <id> <tag>", tag_command},
    {"untag", 2, kAny, " <id> <tag>", untag_command},
    {"section", 1, kAny, " <id> [name]", section_command},
    {"append", 2, kAny, " <id> \"text\"", append_command},
    {"due", 1, kAny, " <id> [when]", due_command},
    {"path", 1, 1, " <id>", path_command},
    {"prompt", 1, kAny, " <id> [id...]", prompt_command},
    {"vault", 0, 0, "", vault_command},
    {"mcp", 0, 0, "", mcp_command},
    {"help", 0, kAny, "", help_command},
};

}  // namespace

int run_cli(const std::vector<std::string>& arguments, CliStreams streams) {
  auto invocation = parse_cli_arguments(arguments);
  if (!invocation) {
    (void)write_all(streams.err, "kiv: " + invocation.error().message + "\n");
    return kMisused;
  }
  // Made before the folder is known, because the complaints below already need the streams.
  Run run{*invocation, streams, {}};
  const Command* command = nullptr;
  // The names in the table differ, so at most one entry matches and the loop needs no break.
  for (const Command& candidate : kCommands)
    if (candidate.name == invocation->command) command = &candidate;
  if (!command)
    return run.complain(
        "unknown command \"" + invocation->command + "\" (kiv --help lists the commands)",
        kMisused);
  const std::size_t count = invocation->operands.size();
  // For "kiv done" the count is 0 and the minimum 1, so it prints "usage: kiv done <id>" and
  // returns 2.
  if (count < command->min_operands || count > command->max_operands)
    return run.complain("usage: kiv " + std::string(command->name) + std::string(command->operands),
                        kMisused);
  // The parser accepts --due with any command, so it is refused here and not silently ignored.
  if (invocation->due && command->name != "add")
    return run.complain("--due is for add; use kiv due <id> <when>", kMisused);
  run.folder = vault_folder(invocation->vault);
  // The command line was right but there is nowhere to work, hence status 1 and not 2.
  if (run.folder.empty()) return run.complain("no vault folder (set KIV_VAULT)", kFailed);
  return command->run(run);
}

}  // namespace kiv::cli
